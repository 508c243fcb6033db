/*
 * Shows real titled windows built from a window file and checks their title bar layout, system
 * buttons, commands and caption clicks. TitledWindow writes the file, builds and shows the window,
 * and turns positions on controls into window points, so that mouse events enter through the
 * native window and take the normal route to the scene. CommandJudge hears each system command
 * before the window obeys it, and can reject it. The tests then compare the commands it noted with
 * the state the window really ends in.
 */
#include "uibuttoncontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"
#include "uisyscommandevent.h"
#include "uititlebar.h"
#include "uiwindow.h"
#include "xmluibuilder.h"

#include "viewkittesthelpers.h"

#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <set>

using viewkittest::FixtureDir;

namespace {

using Buttons = std::set<UITitlebar::ButtonClickType>;

// A titled window built from a window file and shown at (100, 100).
class TitledWindow {
public:
    // The attributes are spliced into the opening tag of the window. One that is already written
    // there must not be passed again, since XML forbids a repeated attribute.
    explicit TitledWindow(const QByteArray& attributes = QByteArray())
    {
        const QByteArray file = "<ui><UIWindow defaultSize=\"400,300\" titleText=\"直播间设置\" "
                                "enableWindowShadow=\"false\" backgroundColor=\"240,240,240\" "
                                + attributes
                                + "><UIControl objectName=\"plain\"/>"
                                  "<UIButtonControl objectName=\"button\" fixHeight=\"40\" text=\"确定\"/>"
                                  "</UIWindow></ui>";
        // The typed null pointer selects the overload that takes a parent window. If nothing is
        // built, or the root is no UIWindow, the cast gives null and the member stays null, which
        // is why the tests assert it first.
        window = qobject_cast<UIWindow*>(
            XmlUIBuilder::createFromFile(dir.write("titled.xml", file), static_cast<UIBaseWindow*>(nullptr)));
        if (!window)
            return;
        window->move(100, 100);
        window->show();
        // Mouse events need a window that is really on screen, so this waits for it.
        exposed = QTest::qWaitForWindowExposed(window);
        // Runs the pending layout now, so the tests can read final geometries without waiting for
        // the event loop.
        window->rootContainter()->layout()->activate();
    }
    // A window that closed and deleted itself has already cleared the pointer, and deleting null
    // does nothing.
    ~TitledWindow() { delete window; }
    TitledWindow(const TitledWindow&) = delete;
    TitledWindow& operator=(const TitledWindow&) = delete;

    UITitlebar* bar() const { return window->titlebar(); }
    UIButtonControl* button(UITitlebar::ButtonClickType type) const { return bar()->button(type); }
    // Returned as a set, so tests compare which buttons show and not their order; Restore is asked
    // too and must be absent on a normal window.
    Buttons visibleButtons() const
    {
        Buttons shown;
        for (auto type : {UITitlebar::Close, UITitlebar::Maximize, UITitlebar::Restore, UITitlebar::Minimize}) {
            if (button(type)->isVisible())
                shown.insert(type);
        }
        return shown;
    }
    // A point of a control, in the window.
    QPoint at(const UIControl* control, const QPointF& local) const
    {
        // Goes from the control to the scene, then from the scene to window coordinates, the form
        // the mouse helpers expect.
        return window->mapFromScene(control->mapToScene(local));
    }
    QPoint centreOf(const UIControl* control) const
    {
        // Half the size in the control's own coordinates: (15, 15) for a 30 x 30 button.
        return at(control, QPointF(control->size().width() / 2, control->size().height() / 2));
    }
    // The native handle exists only once the window has been shown, which the constructor sees to.
    void click(const QPoint& point) const { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point); }
    void doubleClick(const QPoint& point) const
    {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, point);
    }

    FixtureDir dir;
    // Turns null by itself when the window is deleted; the command test reads that as proof of
    // closing.
    QPointer<UIWindow> window;
    bool exposed = false;
};

// Notes every system command and vetoes those it is told to.
struct CommandJudge {
    explicit CommandJudge(UIWindow* window, std::set<UITitlebar::ButtonClickType> vetoed = {})
        : vetoed(std::move(vetoed))
    {
        // The lambda keeps a pointer to this judge, while the connection lasts as long as the
        // window, so no command may be sent after the judge is gone. Tests declare it after the
        // window's owner and send nothing past its end.
        QObject::connect(window, &UIWindow::sysCommand, window, [this](UISysCommandEvent* command) {
            seen.push_back(command->type());
            // "this->" is needed because the constructor's parameter has the same name and hides
            // the member.
            if (this->vetoed.count(command->type()))
                command->reject();
        });
    }
    std::set<UITitlebar::ButtonClickType> vetoed;
    std::vector<UITitlebar::ButtonClickType> seen;
};

} // namespace

TEST(UIWindow, TitleBarFromAWindowFile)
{
    TitledWindow titled("titleIcon=\":/theme/gui_min_button.png\" titleIconSize=\"20,20\"");
    ASSERT_NE(titled.window, nullptr);
    UIWindow* window = titled.window;
    EXPECT_EQ(window->titleText(), QStringLiteral("直播间设置"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("直播间设置"));
    EXPECT_EQ(window->titleIcon(), QStringLiteral(":/theme/gui_min_button.png"));
    EXPECT_EQ(window->titleIconSize(), QSize(20, 20));
    // The file sets no height, so this is the default of 30, on which the geometries below rest.
    EXPECT_EQ(window->titlebarHeight(), 30);
    EXPECT_EQ(window->systemButtonsHint(), UIWindow::MinButton | UIWindow::MaxButton | UIWindow::CloseButton);

    // The bar over the top, the content below it.
    EXPECT_EQ(titled.bar()->geometry(), QRectF(0, 0, 400, 30));
    // What the bar leaves of the window: 300 - 30 = 270.
    EXPECT_EQ(window->rootContainter()->geometry(), QRectF(0, 30, 400, 270));
    EXPECT_EQ(titled.bar()->dragFlag(), UIControl::Drag);
    // From the right edge: close, maximise, minimise; restore waits.
    EXPECT_EQ(titled.button(UITitlebar::Close)->geometry(), QRectF(370, 0, 30, 30));
    // Each button is 30 wide and starts where the one to its right begins: 400 - 30 = 370, then
    // 340, then 310.
    EXPECT_EQ(titled.button(UITitlebar::Maximize)->geometry(), QRectF(340, 0, 30, 30));
    EXPECT_EQ(titled.button(UITitlebar::Minimize)->geometry(), QRectF(310, 0, 30, 30));
    EXPECT_EQ(titled.visibleButtons(), (Buttons{UITitlebar::Close, UITitlebar::Maximize, UITitlebar::Minimize}));
    // The title takes the rest, less 10.
    auto* left = qobject_cast<UIControl*>(titled.bar()->titleLabel()->parentWidget());
    ASSERT_NE(left, nullptr);
    // Minimise begins at 310, and less 10 that leaves 300; the height is the bar's 30 less 4.
    EXPECT_EQ(left->size(), QSizeF(300, 26));
    EXPECT_EQ(titled.bar()->titleLabel()->shownText(), QStringLiteral("直播间设置"));

    // The buttons' hints, through the translation.
    const std::map<UITitlebar::ButtonClickType, QString> hints = {
        {UITitlebar::Close, QStringLiteral("关闭")},
        {UITitlebar::Maximize, QStringLiteral("最大化")},
        {UITitlebar::Restore, QStringLiteral("还原")},
        {UITitlebar::Minimize, QStringLiteral("最小化")},
    };
    // Restore is part of the list although it is hidden now, so its hint must be set before it is
    // first shown.
    for (const auto& [type, hint] : hints) {
        EXPECT_EQ(titled.button(type)->toolTip(), hint) << type;
        EXPECT_TRUE(titled.button(type)->acceptHoverEvents()) << type;  // attached to the tooltip
        // Without this flag the scene cannot give a button the focus, so a click on it leaves the
        // focus where it was.
        EXPECT_FALSE(titled.button(type)->flags() & QGraphicsItem::ItemIsFocusable) << type;
    }

    // A taller bar, placed at the next resize.
    window->setTitlebarHeight(40);
    window->resize(420, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(titled.bar()->geometry(), QRectF(0, 0, 420, 40));
    EXPECT_EQ(window->rootContainter()->geometry(), QRectF(0, 40, 420, 260));
    // The buttons keep their width of 30 in the taller bar: 420 - 90 - 10 = 320, and 40 - 4 = 36
    // high.
    EXPECT_EQ(left->size(), QSizeF(320, 36));
}

TEST(UIWindow, SystemButtonsHintChoosesTheButtons)
{
    // The hint as written in a window file, the buttons it must show, and whether the window
    // itself may be maximised.
    struct Case {
        QByteArray hint;
        Buttons shown;
        bool maximizeHint;
    };
    const Case cases[] = {
        {"MinButton|MaxButton|CloseButton", {UITitlebar::Close, UITitlebar::Maximize, UITitlebar::Minimize}, true},
        {"MinButton|CloseButton", {UITitlebar::Close, UITitlebar::Minimize}, false},
        {"MaxButton|CloseButton", {UITitlebar::Close, UITitlebar::Maximize}, true},
        {"CloseButton", {UITitlebar::Close}, false},
        {"MinButton", {UITitlebar::Minimize}, false},
    };
    for (const Case& c : cases) {
        TitledWindow titled("systemButtonsHint=\"" + c.hint + "\"");
        ASSERT_NE(titled.window, nullptr) << c.hint.constData();
        EXPECT_EQ(titled.visibleButtons(), c.shown) << c.hint.constData();
        EXPECT_EQ(bool(titled.window->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximizeHint)
            << c.hint.constData();
        // Every window can be minimised from the taskbar.
        EXPECT_TRUE(titled.window->windowFlags() & Qt::WindowMinimizeButtonHint) << c.hint.constData();
        EXPECT_TRUE(titled.window->isVisible()) << c.hint.constData();
        // The visible buttons sit side by side from the right edge.
        qreal right = 400;
        // Walks from the right edge and skips missing buttons, so a gap would be noticed: with
        // "MinButton|CloseButton", close ends at 400 and minimise at 370, where maximise would
        // have been.
        for (auto type : {UITitlebar::Close, UITitlebar::Maximize, UITitlebar::Minimize}) {
            if (!c.shown.count(type))
                continue;
            EXPECT_EQ(titled.button(type)->geometry().right(), right) << c.hint.constData() << " " << type;
            right -= 30;
        }
    }

    // No buttons: no title bar, the content from the top.
    TitledWindow bare("systemButtonsHint=\"NoButton\"");
    ASSERT_NE(bare.window, nullptr);
    EXPECT_FALSE(bare.bar()->isVisible());
    // The height reads 0 while the bar is hidden, not the default 30, so the content starts at the
    // top and gets all 300.
    EXPECT_EQ(bare.window->titlebarHeight(), 0);
    EXPECT_EQ(bare.window->rootContainter()->geometry(), QRectF(0, 0, 400, 300));

    // Changed on a shown window, which stays shown.
    TitledWindow changed;
    ASSERT_NE(changed.window, nullptr);
    changed.window->setSystemButtonsHint(UIWindow::CloseButton);
    EXPECT_EQ(changed.visibleButtons(), Buttons{UITitlebar::Close});
    // Qt hides a widget when setWindowFlags() changes its flags, so staying visible is worth a
    // check after the buttons change.
    EXPECT_TRUE(changed.window->isVisible());
}

TEST(UIWindow, SystemCommandsCanBeVetoed)
{
    using Type = UITitlebar::ButtonClickType;
    // The first fields set up the click, the last three give the expected end state. A veto has to
    // leave the starting state: "restore vetoed" starts maximised and ends maximised.
    struct Case {
        const char* name;
        Type click;
        bool startMaximized;
        bool vetoed;
        bool closed;
        bool maximized;
        bool minimized;
    };
    const Case cases[] = {
        {"close", UITitlebar::Close, false, false, true, false, false},
        {"close vetoed", UITitlebar::Close, false, true, false, false, false},
        {"maximise", UITitlebar::Maximize, false, false, false, true, false},
        {"maximise vetoed", UITitlebar::Maximize, false, true, false, false, false},
        {"restore", UITitlebar::Restore, true, false, false, false, false},
        {"restore vetoed", UITitlebar::Restore, true, true, false, true, false},
        {"minimise", UITitlebar::Minimize, false, false, false, false, true},
        {"minimise vetoed", UITitlebar::Minimize, false, true, false, false, false},
    };
    // The screen without the space kept by taskbars, which a maximised window must fill exactly.
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        TitledWindow titled;
        ASSERT_NE(titled.window, nullptr) << c.name;
        if (c.startMaximized) {
            titled.window->showMaximized();
            // Lets the bar react to the new state first, as Restore has to be visible and in its
            // place before its centre is clicked.
            QCoreApplication::processEvents();
        }
        // Connected after the window was maximised by code, so it can note only what the click
        // causes.
        CommandJudge judge(titled.window, c.vetoed ? std::set<Type>{c.click} : std::set<Type>{});
        QSignalSpy aboutToClose(titled.window.data(), &UIWindow::aboutToClose);
        titled.click(titled.centreOf(titled.button(c.click)));
        // deleteLater() needs its event delivered before the object goes. Sending it here makes a
        // closed window's pointer null before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(judge.seen, std::vector<Type>{c.click}) << c.name;
        EXPECT_EQ(titled.window.isNull(), c.closed) << c.name;
        EXPECT_EQ(aboutToClose.count(), c.closed ? 1 : 0) << c.name;
        // The window no longer exists in this case, so everything below would follow a null
        // pointer.
        if (c.closed)
            continue;
        EXPECT_EQ(titled.window->isMaximized(), c.maximized) << c.name;
        EXPECT_EQ(titled.window->isMinimized(), c.minimized) << c.name;
        // The bar shows the button that fits the window's real state, also
        // after a veto.
        EXPECT_EQ(titled.bar()->isMaximized(), c.maximized) << c.name;
        EXPECT_EQ(titled.button(UITitlebar::Maximize)->isVisible(), !c.maximized) << c.name;
        EXPECT_EQ(titled.button(UITitlebar::Restore)->isVisible(), c.maximized) << c.name;
        if (c.maximized) {
            EXPECT_EQ(titled.window->geometry(), workArea) << c.name;
            EXPECT_EQ(titled.bar()->geometry(), QRectF(0, 0, workArea.width(), 30)) << c.name;
            // Restore takes the place of Maximize, left of the 30 pixel wide close button.
            EXPECT_EQ(titled.button(UITitlebar::Restore)->geometry().right(), workArea.width() - 30) << c.name;
        }
    }
}

TEST(UIWindow, CaptionPressesAndDoubleClicks)
{
    TitledWindow titled;
    ASSERT_NE(titled.window, nullptr);
    UIWindow* window = titled.window;
    QSignalSpy caption(window, &UIWindow::captionAreaClicked);
    QSignalSpy moved(window, &UIWindow::posChanged);
    // Found by the object names given in the window file; the assert below stops the test if
    // either is missing.
    auto* button = window->findChild<UIButtonControl*>(QStringLiteral("button"));
    auto* plain = window->findChild<UIControl*>(QStringLiteral("plain"));
    ASSERT_TRUE(button && plain);

    // A press on the bar or on plain content is a caption press; a press on
    // a button is the button's.
    titled.click(titled.at(titled.bar(), QPointF(100, 15)));
    titled.click(titled.centreOf(plain));
    // One press from the bar at (100, 15), well left of the buttons that start at 310, and one
    // from the plain control.
    EXPECT_EQ(caption.count(), 2);
    // The button gets its click and the caption count stays at 2, so one press is never reported
    // as both.
    QSignalSpy clicked(button, &UIButtonControl::clicked);
    titled.click(titled.centreOf(button));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(caption.count(), 2);

    // A double click on the caption maximises and restores, through the
    // system commands.
    CommandJudge judge(window);
    // Kept to show that restoring brings back both the old size and the old position.
    const QRect normal = window->geometry();
    titled.doubleClick(titled.at(titled.bar(), QPointF(100, 15)));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(titled.button(UITitlebar::Restore)->isVisible());
    // The point is relative to the window, and the bar is still along its top when maximised, so
    // the same one works again.
    titled.doubleClick(titled.at(titled.bar(), QPointF(100, 15)));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), normal);
    // The command follows the state at the time: Maximize on a normal window, Restore on a
    // maximised one.
    EXPECT_EQ(judge.seen, (std::vector<UITitlebar::ButtonClickType>{UITitlebar::Maximize, UITitlebar::Restore}));

    // Not on a button, and not without a maximise button.
    titled.doubleClick(titled.centreOf(button));
    EXPECT_FALSE(window->isMaximized());
    window->setSystemButtonsHint(UIWindow::MinButton | UIWindow::CloseButton);
    titled.doubleClick(titled.at(titled.bar(), QPointF(100, 15)));
    EXPECT_FALSE(window->isMaximized());
    // Still two: the last double clicks sent no command at all, rather than one that had no
    // effect.
    EXPECT_EQ(judge.seen.size(), 2u);
    // Maximising and restoring move the window away from (100, 100) and back, which is reported as
    // well.
    EXPECT_GT(moved.count(), 0);
}

TEST(UIWindow, VisibilityAndMovesAreReported)
{
    TitledWindow titled;
    ASSERT_NE(titled.window, nullptr);
    QSignalSpy visible(titled.window.data(), &UIWindow::visibleChanged);
    QSignalSpy moved(titled.window.data(), &UIWindow::posChanged);
    titled.window->hide();
    titled.window->show();
    // An assert, because the lines below index into the list. "At least" leaves room for further
    // reports; the first has to say hidden and the last shown.
    ASSERT_GE(visible.count(), 2);
    EXPECT_EQ(visible.at(0).at(0).toBool(), false);
    EXPECT_EQ(visible.last().at(0).toBool(), true);
    // A different place from the (100, 100) used at construction, so this is a real move.
    titled.window->move(150, 120);
    QCoreApplication::processEvents();
    EXPECT_GE(moved.count(), 1);
}
