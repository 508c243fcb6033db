// The combo box on a real X display of two screens of different heights (a
// private Xvfb, no window manager): the list opens below or above by the
// room on the combo's own screen, the popup takes the clicks outside it, and
// screenshots of open combos land in the test's output folder.
#include "uiabstractviewitem.h"
#include "uibasewindow.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"
#include "uiinternallistcontrol.h"
#include "uilineeditcontrol.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "testpaths.h"
#include "x11testmain.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWaitMs = 3000;
constexpr int kSettleMs = 80;
constexpr int kRowHeight = 24;
// Screen 0 is 800 high, screen 1 (VIEWKIT_X11_SECOND_SCREEN) only 600.
const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
    options.xvfbArguments = {"-screen", "1", VIEWKIT_X11_SECOND_SCREEN};
});

const QStringList kGames = {"League of Legends", "Dota 2", "Minecraft", "Starcraft II", "Hearthstone"};

QList<QVariant> rowsOf(const QStringList& texts)
{
    QList<QVariant> data;
    for (const QString& text : texts)
        data << QVariantMap{{QStringLiteral("text"), text}};
    return data;
}

// Real clicks through XTEST on a given X screen.
class ScreenInput {
public:
    ScreenInput()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~ScreenInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ScreenInput(const ScreenInput&) = delete;
    ScreenInput& operator=(const ScreenInput&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    void click(int screen, const QPoint& at)
    {
        // A warp, as XTEST's motion stays on the screen the pointer is on.
        XWarpPointer(m_display, None, RootWindow(m_display, screen), 0, 0, 0, 0, at.x(), at.y());
        settle();
        XTestFakeButtonEvent(m_display, 1, True, 0);
        settle();
        XTestFakeButtonEvent(m_display, 1, False, 0);
        settle();
    }

private:
    void settle()
    {
        XSync(m_display, False);
        testsupport::runEventsFor(kSettleMs);
    }
    Display* m_display;
};

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// The window and the open list together, with a little room around them.
void saveShot(QScreen* screen, const QRect& area, const QString& name)
{
    const QRect shot = area.adjusted(-10, -10, 10, 10);
    const QPixmap pixmap = screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
    const QString path = screenshotDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(pixmap.save(path, "PNG")) << path.toStdString();
}

struct StartLiveWindow {
    QPointer<UIBaseWindow> window;
    UIComboBoxControl* game = nullptr;
    UIComboBoxControl* camera = nullptr;
    UIComboBoxControl* microphone = nullptr;

    StartLiveWindow(QScreen* screen, const QPoint& topLeft)
    {
        const QString file = QString::fromStdString(testsupport::sourceDir()) + "/tests/viewkit/data/combowindow.xml";
        window = XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr));
        if (!window)
            return;
        game = window->findChild<UIComboBoxControl*>(QStringLiteral("game"));
        camera = window->findChild<UIComboBoxControl*>(QStringLiteral("camera"));
        microphone = window->findChild<UIComboBoxControl*>(QStringLiteral("microphone"));
        window->setScreen(screen);
        window->move(topLeft);
        window->show();
        game->setData(rowsOf(kGames));
        camera->setData(rowsOf({"Integrated camera", "USB capture card"}));
        camera->setCurrentIndex(0);
        microphone->setData(rowsOf({"Built-in microphone", "Headset"}));
        microphone->setCurrentIndex(1);
    }
    ~StartLiveWindow() { delete window; }

    bool isShown() const
    {
        return window && testsupport::waitFor([this] { return window->windowHandle()->isExposed(); }, kWaitMs);
    }
};

QPoint centreOnScreen(const UIControl* control)
{
    return control->mapToGlobal(control->rect().center().toPoint());
}

} // namespace

TEST(ComboBoxX11, OpensBelowOrAboveByTheRoomOnItsOwnScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ScreenInput input;
    ASSERT_TRUE(input.isOpen());

    // The game combo's bottom edge 540 down (the window's third row): a list
    // of five rows (124 high) fits below it on the first screen, not on the
    // second.
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        QScreen* screen = screens[index];
        StartLiveWindow start(screen, QPoint(120, 540 - 14 - 3 * 30 - 2 * 10));
        ASSERT_TRUE(start.isShown());
        EXPECT_EQ(start.window->windowHandle()->screen(), screen);
        UIComboBoxControl* game = start.game;
        UIComboBoxListWindow* list = game->listWindow();
        auto* button = game->findChild<UIButtonControl*>(QStringLiteral("dropDownButton"));
        const QRect anchor = game->anchorRect();
        ASSERT_EQ(anchor.bottom() + 1, 540);

        input.click(index, centreOnScreen(button));
        ASSERT_TRUE(testsupport::waitFor([&] { return list->isVisible(); }, kWaitMs));
        EXPECT_EQ(list->windowHandle()->screen(), screen);
        EXPECT_EQ(list->geometry().size(), QSize(240, 5 * kRowHeight + 4));
        const bool above = index == 1;
        if (above)
            EXPECT_EQ(list->geometry().bottom() + 1, anchor.top() - 2);
        else
            EXPECT_EQ(list->y(), anchor.bottom() + 1 + 2);

        // A click on the button while open closes the list for good.
        input.click(index, centreOnScreen(button));
        EXPECT_TRUE(testsupport::waitFor([&] { return !list->isVisible(); }, kWaitMs));
        testsupport::runEventsFor(300);
        EXPECT_FALSE(list->isVisible()) << "the click reopened the list";
        EXPECT_FALSE(button->isChecked());

        // Open again and choose a row by clicking it.
        input.click(index, centreOnScreen(button));
        ASSERT_TRUE(testsupport::waitFor([&] { return list->isVisible(); }, kWaitMs));
        const QPoint row = list->mapToGlobal(QPoint(60, 2 + 2 * kRowHeight + 12));
        input.click(index, row);
        EXPECT_TRUE(testsupport::waitFor([&] { return !list->isVisible(); }, kWaitMs));
        EXPECT_EQ(game->currentIndex(), 2);
        EXPECT_EQ(game->realLineEdit()->text(), QStringLiteral("Minecraft"));

        // Open with the chosen row shown, for a look at it.
        input.click(index, centreOnScreen(button));
        ASSERT_TRUE(testsupport::waitFor([&] { return list->isVisible(); }, kWaitMs));
        testsupport::runEventsFor(200);
        EXPECT_TRUE(list->listControl()->viewItemAt(2)->selected());
        const QRect windowArea(start.window->mapToGlobal(QPoint(0, 0)), start.window->size());
        saveShot(screen, windowArea.united(list->geometry()),
                 QStringLiteral("combo-open-%1.png").arg(above ? QStringLiteral("above") : QStringLiteral("below")));
        list->hide();
    }
}
