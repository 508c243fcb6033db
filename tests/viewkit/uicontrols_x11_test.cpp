/*
 * Drives a window of controls on a real X display with pointer input made by the X server, then
 * checks widgets, popups and screenshots. For each test the fixture builds the window from its
 * layout file, waits until it is exposed, activates it and lays it out; only then are positions
 * valid for aiming. Input goes over a second X connection, while Qt reads the resulting events on
 * its own, so each pointer or button step syncs the one and then runs the event loop for the
 * other.
 */
#include "qtexteditex.h"
#include "uibasewindow.h"
#include "uibuttoncontrol.h"
#include "uieditlabelcontrol.h"
#include "uihtmllabelcontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uimenu.h"
#include "uitexteditcontrol.h"
#include "uitooltip.h"
#include "uitooltipview.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "testpaths.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWaitMs = 3000;

// An unset variable means the temporary folder. mkpath() also succeeds when the folder is already
// there.
QString screenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

void saveScreen(const QRect& area, const QString& name)
{
    // Window 0 is the whole desktop, so menus and tooltips, which are windows of their own, get
    // into the picture too.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(screenshotPath(name), "PNG")) << name.toStdString();
}

// Input the X server makes itself, as a user's would be.
struct DisplayCloser {
    // unique_ptr calls this only for a non-null pointer, so a connection that failed to open is
    // not closed.
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using XInput = std::unique_ptr<Display, DisplayCloser>;

void settleInput(Display* x)
{
    // XSync sends the queued requests and waits until the server has handled them; False keeps
    // received events in the queue. The event loop then gives Qt time to read the input and react.
    XSync(x, False);
    testsupport::runEventsFor(80);
}

void pointerTo(Display* x, const QPoint& global)
{
    // Screen -1 stands for the screen the pointer is already on.
    XTestFakeMotionEvent(x, -1, global.x(), global.y(), 0);
    settleInput(x);
}

// A press stays down on the server until the matching release is sent, so callers pair the two
// even when the press has closed a menu.
void pressButton(Display* x, unsigned number, bool down)
{
    XTestFakeButtonEvent(x, number, down ? True : False, 0);
    settleInput(x);
}

void clickAt(Display* x, const QPoint& global, unsigned number = 1)
{
    pointerTo(x, global);
    pressButton(x, number, true);
    pressButton(x, number, false);
}

class ControlsWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString file =
            QString::fromStdString(testsupport::sourceDir()) + QStringLiteral("/tests/viewkit/data/controlswindow.xml");
        window = XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr));
        ASSERT_NE(window, nullptr);
        window->move(80, 60);
        window->show();
        ASSERT_TRUE(testsupport::waitFor([&] { return window->windowHandle()->isExposed(); }, kWaitMs));
        window->activateWindow();
        testsupport::runEventsFor(200);
        // Lays the controls out now, so the tests can read positions without waiting for a layout
        // request.
        window->rootContainter()->layout()->activate();
        // The input helpers use the connection unchecked, so a display that did not open has to
        // stop the test here.
        ASSERT_NE(input, nullptr);
    }
    // GoogleTest calls this even when an assertion in SetUp() failed. The window may be null then,
    // and deleting null does nothing.
    void TearDown() override
    {
        delete window;
    }

    // Gives null when no child has both this name and this type; most callers use the result
    // unchecked.
    template <typename T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QPoint globalOf(const UIControl* control, const QPointF& local) const
    {
        return control->mapToGlobal(local.toPoint());
    }
    QRect windowArea() const { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(-6, -6, 6, 6); }

    QPointer<UIBaseWindow> window;
    XInput input{XOpenDisplay(nullptr)};
};

} // namespace

TEST_F(ControlsWindowX11, EveryControlOfTheLayoutShowsWhole)
{
    find<UILineEditControl>("password")->realWidget()->setEchoMode(QLineEdit::Password);
    find<UILineEditControl>("password")->setText(QStringLiteral("secret"));
    find<UIEditLabelControl>("roomTitle")->setText(QStringLiteral("今晚一起来打游戏"));
    const QRectF inside(QPointF(0, 0), window->size());
    const char* names[] = {"title",   "plainLabel",     "linkLabel",  "htmlLabel",   "roomTitle",
                           "account", "password",       "okButton",   "boldButton",  "disabledButton",
                           "iconButton", "underButton", "selectButton", "notes",     "keywords"};
    for (const char* name : names) {
        auto* control = find<UIControl>(name);
        ASSERT_NE(control, nullptr) << name;
        // Scene coordinates are compared directly with the window's size, so the scene's origin
        // has to lie at the window's top left corner.
        const QRectF onWindow(control->mapToScene(QPointF(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(onWindow)) << name;
        EXPECT_GT(control->size().width(), 0) << name;
    }
    // The title fits its text; the long label is cut with an ellipsis.
    auto* title = find<UILabelControl>("title");
    EXPECT_EQ(title->shownText(), title->text());
    EXPECT_TRUE(find<UILabelControl>("plainLabel")->shownText().endsWith(QChar(0x2026)));
    // The text edits' editors lie exactly over their controls.
    for (const char* name : {"notes", "keywords"}) {
        auto* edit = find<UITextEditControl>(name);
        // Editors are told apart by creation order: notes first, keywords second. value() gives
        // null for an index past the end, so a missing editor fails the assertion below instead of
        // reading out of range.
        auto* editor = window->findChildren<QTextEditEx*>().value(QString::fromLatin1(name) == "notes" ? 0 : 1);
        ASSERT_NE(editor, nullptr);
        const QRect over(edit->mapToScene(QPointF(0, 0)).toPoint(), QSize(edit->width(), edit->height()));
        EXPECT_EQ(editor->geometry(), over) << name;
        EXPECT_TRUE(editor->isVisible()) << name;
    }
    window->update();
    testsupport::runEventsFor(300);
    saveScreen(windowArea(), QStringLiteral("controlswindow.png"));
}

TEST_F(ControlsWindowX11, RightClickOpensTheTranslatedEditMenu)
{
    auto* account = find<UILineEditControl>("account");
    clickAt(input.get(), globalOf(account, QPointF(60, 15)), 3);
    auto* menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
    // The menu may come up after the click has returned, so each poll asks for the active popup
    // again.
    ASSERT_TRUE(testsupport::waitFor([&] {
        menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }, kWaitMs));
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    // Cut, copy, paste and select all, in menu order with the separators left out.
    EXPECT_EQ(texts, (QStringList{"剪切", "复制", "粘贴", "全选"}));
    testsupport::runEventsFor(600);  // past the fade-in
    QAction* selectAll = menu->actionByName(QStringLiteral("inputSelectAll"));
    // actionGeometry() is relative to the menu; a popup's pos() is global, so the sum is where to
    // click on the screen.
    const QRect item = menu->actionGeometry(selectAll).translated(menu->pos());
    pointerTo(input.get(), item.center());
    saveScreen(windowArea().united(menu->geometry().adjusted(-6, -6, 6, 6)), QStringLiteral("contextmenu.png"));
    clickAt(input.get(), item.center());
    EXPECT_TRUE(testsupport::waitFor([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs));
    EXPECT_EQ(account->realWidget()->selectedText(), account->text());
}

TEST_F(ControlsWindowX11, TooltipShowsBelowTheRestingPointer)
{
    auto* ok = find<UIButtonControl>("okButton");
    toolTipInstance()->attachWidget(ok);
    // The first move brings the pointer onto the button, the second moves it within. The tooltip
    // is then expected 20 pixels below the final position.
    pointerTo(input.get(), globalOf(ok, QPointF(20, 16)));
    pointerTo(input.get(), globalOf(ok, QPointF(24, 16)));
    UIToolTipView* view = toolTipInstance()->view();
    ASSERT_TRUE(testsupport::waitFor([&] { return view->isVisible(); }, kWaitMs));
    EXPECT_EQ(view->pos(), QCursor::pos() + QPoint(0, 20));
    testsupport::runEventsFor(200);
    saveScreen(windowArea().united(view->geometry().adjusted(-6, -6, 6, 6)), QStringLiteral("tooltip.png"));
    pointerTo(input.get(), window->mapToGlobal(QPoint(580, 450)));
    EXPECT_TRUE(testsupport::waitFor([&] { return !view->isVisible(); }, kWaitMs));
}

TEST_F(ControlsWindowX11, APressOnTheHotAreaOnlyClosesTheMenu)
{
    auto* ok = find<UIButtonControl>("okButton");
    QSignalSpy pressed(ok, qOverload<QPointF>(&UIButtonControl::pressed));
    const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size().toSize());
    // Both rounds press the same spot on the button under an open menu; only the hot area differs.
    for (const bool hotArea : {true, false}) {
        pressed.clear();
        // The menu deletes itself after closing, so it is watched through a QPointer, which turns
        // null.
        QPointer<UIMenu> menu = UIMenu::createPopupMenu();
        menu->addAction(QStringLiteral("开始直播"));
        menu->addAction(QStringLiteral("结束直播"));
        if (hotArea)
            menu->setHotAreaRect(button);
        bool noReplay = false;
        // Read while the menu is hiding, as it may be gone once the wait below ends. The attribute
        // tells Qt not to pass the press that closes a popup on to the widget beneath.
        QObject::connect(menu, &QMenu::aboutToHide, [&] { noReplay = menu->testAttribute(Qt::WA_NoMouseReplay); });
        menu->popup(button, UIMenu::BottomLeftCorner);
        ASSERT_TRUE(testsupport::waitFor([&] { return menu && menu->isVisible(); }, kWaitMs));
        pointerTo(input.get(), button.center());
        pressButton(input.get(), 1, true);
        EXPECT_TRUE(testsupport::waitFor([&] { return !menu || !menu->isVisible(); }, kWaitMs));
        pressButton(input.get(), 1, false);
        // The hot area's press is taken; the window system replays no
        // press outside a menu here either, so the button sees none.
        EXPECT_EQ(noReplay, hotArea);
        EXPECT_EQ(pressed.count(), 0) << (hotArea ? "hot area" : "no hot area");
        // Carries out a pending deleteLater() now, so the null check does not depend on timing and
        // no menu outlives the locals its lambda refers to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(menu.isNull());
    }
}
