#include "uibasewindow.h"
#include "uicontrol.h"
#include "uiframecontrol.h"
#include "uiimagecontrol.h"
#include "uiwindowshadow.h"
#include "windowsystem.h"
#include "xmluibuilder.h"

#include "openboxwm.h"
#include "pointerwatch.h"
#include "qtwait.h"
#include "testpaths.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QDir>
#include <QGraphicsLinearLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>


namespace {

constexpr int kWaitMs = 3000;

// A connection of our own to the test's X server, for input and queries.
class XClient {
public:
    XClient()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~XClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    Display* display() const { return m_display; }

    // Presses the left button at `from`, moves by `delta` in steps, releases.
    void drag(const QPoint& from, const QPoint& delta)
    {
        XTestFakeMotionEvent(m_display, -1, from.x(), from.y(), 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XSync(m_display, False);
        pump();
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + delta * i / steps;
            XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
            XSync(m_display, False);
            pump();
        }
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XSync(m_display, False);
        pump();
    }

    // The left button down and up at `at` with nothing between, as a
    // touchpad's tap sends them; with a wiggle the pointer moves a pixel
    // while the button is down.
    void quickClick(const QPoint& at, bool wiggle)
    {
        moveTo(at);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        if (wiggle)
            XTestFakeMotionEvent(m_display, -1, at.x() + 1, at.y(), 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XSync(m_display, False);
    }

    void moveTo(const QPoint& at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
        XSync(m_display, False);
        pump();
    }

    // Where the X server has the window's top-left corner.
    QPoint serverPosition(WId window) const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, ::Window(window), DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return QPoint(x, y);
    }

    // Claims the compositing-manager selection, as a compositor does.
    void claimCompositor()
    {
        m_owner = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, XInternAtom(m_display, "_NET_WM_CM_S0", False), m_owner, CurrentTime);
        XSync(m_display, False);
    }
    void releaseCompositor()
    {
        XDestroyWindow(m_display, m_owner);
        XSync(m_display, False);
    }

private:
    // Lets the application see what the server did.
    static void pump() { testsupport::runEventsFor(60); }

    Display* m_display;
    ::Window m_owner = 0;
};

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

UIBaseWindow* buildRoomWindow()
{
    const QString file = QString::fromStdString(testsupport::sourceDir()) + "/tests/viewkit/data/roomwindow.xml";
    return XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr));
}

// The room window shown at `at`, once the X server has it there (and the
// window manager has taken it, when one runs); null when it does not get
// there.
QPointer<UIBaseWindow> showRoomWindow(const XClient& x, const QPoint& at,
                                      const testsupport::OpenboxWindowManager* manager = nullptr)
{
    QPointer<UIBaseWindow> window = buildRoomWindow();
    if (!window)
        return window;
    window->move(at);
    window->show();
    const bool shown =
        testsupport::waitFor([&] { return window->windowHandle()->isExposed(); }, kWaitMs) &&
        (!manager || testsupport::waitFor([&] { return manager->manages(window->winId()); }, kWaitMs)) &&
        testsupport::waitFor([&] { return x.serverPosition(window->winId()) == at; }, kWaitMs);
    if (!shown)
        delete window;
    return window;
}

QRgb screenPixel(const QPoint& global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0);
}

} // namespace

TEST(UIBaseWindowX11, WindowFromALayoutFileOnARealDisplay)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QPointer<UIBaseWindow> window = buildRoomWindow();
    ASSERT_NE(window, nullptr);
    window->move(100, 80);
    window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isVisible() && window->windowHandle()->isExposed(); }, kWaitMs));
    window->rootContainter()->layout()->activate();

    // Tree, names and sizes as the file says.
    auto* titleRow = window->findChild<UIControl*>(QStringLiteral("titleRow"));
    auto* body = window->findChild<UIControl*>(QStringLiteral("body"));
    auto* buttonRow = window->findChild<UIControl*>(QStringLiteral("buttonRow"));
    ASSERT_TRUE(titleRow && body && buttonRow);
    EXPECT_EQ(window->size(), QSize(360, 240));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Room settings"));
    EXPECT_EQ(titleRow->parentItem(), window->rootContainter());
    EXPECT_EQ(titleRow->layoutType(), UIControl::HBox);
    EXPECT_EQ(titleRow->margins(), QMargins(8, 4, 8, 4));
    EXPECT_EQ(titleRow->spacing(), 6);
    EXPECT_EQ(body->layoutType(), UIControl::VBox);
    EXPECT_EQ(body->margins(), QMargins(12, 10, 12, 10));
    EXPECT_EQ(static_cast<QGraphicsLinearLayout*>(body->layout())->count(), 3);
    EXPECT_EQ(titleRow->geometry(), QRectF(0, 0, 360, 40));
    EXPECT_EQ(buttonRow->geometry(), QRectF(0, 196, 360, 44));
    EXPECT_EQ(body->geometry(), QRectF(0, 40, 360, 156));

    auto* icon = window->findChild<UIImageControl*>(QStringLiteral("roomIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRectF(8, 4, 32, 32));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    auto* titleField = window->findChild<UIFrameControl*>(QStringLiteral("titleField"));
    ASSERT_NE(titleField, nullptr);
    EXPECT_EQ(titleField->geometry(), QRectF(12, 10, 336, 30));  // inside the body
    EXPECT_EQ(titleField->mapToScene(QPointF(0, 0)), QPointF(12, 50));
    EXPECT_EQ(titleField->frameType(), FrameDrawer::NinePieces);
    auto* ok = window->findChild<UIControl*>(QStringLiteral("okButton"));
    auto* cancel = window->findChild<UIControl*>(QStringLiteral("cancelButton"));
    ASSERT_TRUE(ok && cancel);
    const QPointF okOnWindow = ok->mapToScene(QPointF(0, 0));
    EXPECT_EQ(okOnWindow, QPointF(178, 202));
    EXPECT_EQ(cancel->mapToScene(QPointF(0, 0)), QPointF(268, 202));

    // What the X server shows: the colours where the file put them, and the
    // corners cut by the window's shape.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return screenPixel(origin + QPoint(200, 150)) == qRgb(200, 40, 40); }, kWaitMs));
    EXPECT_EQ(screenPixel(origin + QPoint(200, 20)), qRgb(40, 40, 200));
    EXPECT_EQ(screenPixel(origin + ok->mapToGlobal(QPoint(40, 15)) - origin), qRgb(40, 160, 40));
    EXPECT_EQ(screenPixel(origin + QPoint(3, 3)), qRgb(40, 40, 200));
    EXPECT_NE(screenPixel(origin), qRgb(40, 40, 200));
    EXPECT_NE(screenPixel(origin + QPoint(359, 239)), qRgb(200, 40, 40));

    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x() - 10, origin.y() - 10, 380, 260);
    const QString path = screenshotDir() + QStringLiteral("/roomwindow.png");
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    window->close();
}

TEST(UIBaseWindowX11, DragWithoutAWindowManagerMovesTheWindowByHand)
{
    XClient x;
    ASSERT_NE(x.display(), nullptr);
    QPointer<UIBaseWindow> window = showRoomWindow(x, QPoint(200, 150));
    ASSERT_NE(window, nullptr);

    // On the body (drags with its parent) the window follows the mouse.
    x.drag(QPoint(200 + 180, 150 + 120), QPoint(60, 40));
    EXPECT_TRUE(testsupport::waitFor([&] { return window->pos() == QPoint(260, 190); }, kWaitMs)) << window->pos().x() << "," << window->pos().y();
    EXPECT_TRUE(testsupport::waitFor([&] { return x.serverPosition(window->winId()) == QPoint(260, 190); }, kWaitMs));

    // On a control that takes presses nothing moves.
    auto* ok = window->findChild<UIControl*>(QStringLiteral("okButton"));
    x.drag(ok->mapToGlobal(QPoint(40, 15)), QPoint(50, 50));
    EXPECT_EQ(window->pos(), QPoint(260, 190));
    window->close();
}

TEST(UIBaseWindowX11, ShadowFollowsOnlyWhileACompositorRuns)
{
    XClient x;
    ASSERT_NE(x.display(), nullptr);
    EXPECT_FALSE(windowsystem::hasCompositor());

    auto* window = new UIBaseWindow;
    QPointer<UIBaseWindow> guard(window);
    window->resize(300, 200);
    window->move(300, 300);
    window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window->windowHandle()->isExposed(); }, kWaitMs));
    UIWindowShadow* shadow = window->findChild<UIWindowShadow*>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->isVisible());  // it would paint black without a compositor

    x.claimCompositor();
    ASSERT_TRUE(testsupport::waitFor([] { return windowsystem::hasCompositor(); }, kWaitMs));
    window->move(320, 310);
    ASSERT_TRUE(testsupport::waitFor([&] { return shadow->isVisible(); }, kWaitMs));
    EXPECT_EQ(shadow->geometry(), QRect(315, 305, 310, 210));
    EXPECT_TRUE(shadow->windowFlags() & Qt::WindowTransparentForInput);
    window->hide();
    EXPECT_FALSE(shadow->isVisible());

    x.releaseCompositor();
    EXPECT_TRUE(testsupport::waitFor([] { return !windowsystem::hasCompositor(); }, kWaitMs));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

namespace {

using viewkittest::PointerWatch;

enum class Gesture {
    Tap,     // press and release at once
    Wiggle,  // press, a pixel's move, release, at once
    Drag,    // press, moves in steps, release
};

struct PointerCase {
    const char* name;
    Gesture gesture;
    bool windowManager;
    QPoint moved;  // how far the gesture moves the window
};

class FramelessWindowPointer : public testing::TestWithParam<PointerCase> {};

} // namespace

// A press and release with no time between on an empty part of a frameless
// window leaves it where it is: the pointer that moves on afterwards, with
// no button held, does not carry it along, with a window manager (that
// moves it for us) or without one (the window moves itself).
TEST_P(FramelessWindowPointer, WindowStaysOnceTheButtonIsUp)
{
    const PointerCase& row = GetParam();
    std::unique_ptr<testsupport::OpenboxWindowManager> manager;
    if (row.windowManager) {
        manager = std::make_unique<testsupport::OpenboxWindowManager>(qEnvironmentVariable("DISPLAY").toStdString());
        ASSERT_TRUE(manager->isRunning()) << manager->log();
    }
    XClient x;
    ASSERT_NE(x.display(), nullptr);
    QPointer<UIBaseWindow> window = showRoomWindow(x, QPoint(200, 150), manager.get());
    ASSERT_NE(window, nullptr);
    PointerWatch watch(window->viewport());

    // On the body, which drags with its parent.
    const QPoint body(200 + 180, 150 + 120);
    if (row.gesture == Gesture::Drag) {
        x.drag(body, QPoint(60, 40));
    } else {
        x.quickClick(body, row.gesture == Gesture::Wiggle);
        ASSERT_TRUE(testsupport::waitFor([&] { return watch.releases == 1; }, kWaitMs));
    }
    if (manager) {
        ASSERT_TRUE(manager->hasCaughtUp(kWaitMs, [] { testsupport::runEventsFor(1); }));
    }
    const QPoint placed = QPoint(200, 150) + row.moved;
    EXPECT_EQ(x.serverPosition(window->winId()), placed);

    // The pointer goes on over the window, no button held.
    const QPoint away = body + row.moved + QPoint(80, 60);
    for (int step = 1; step <= 4; ++step)
        x.moveTo(body + row.moved + QPoint(20, 15) * step);
    if (manager) {
        ASSERT_TRUE(manager->hasCaughtUp(kWaitMs, [] { testsupport::runEventsFor(1); }));
    } else {
        ASSERT_TRUE(testsupport::waitFor([&] { return watch.lastMove == away; }, kWaitMs));
    }
    EXPECT_EQ(x.serverPosition(window->winId()), placed)
        << "at " << x.serverPosition(window->winId()).x() << "," << x.serverPosition(window->winId()).y();
    EXPECT_TRUE(testsupport::waitFor([&] { return window->pos() == placed; }, kWaitMs));
    window->close();
}

INSTANTIATE_TEST_SUITE_P(
    UIBaseWindowX11, FramelessWindowPointer,
    testing::Values(PointerCase{"TapWithoutWindowManager", Gesture::Tap, false, QPoint()},
                    PointerCase{"WiggleWithoutWindowManager", Gesture::Wiggle, false, QPoint(1, 0)},
                    PointerCase{"DragWithoutWindowManager", Gesture::Drag, false, QPoint(60, 40)},
                    PointerCase{"TapUnderOpenbox", Gesture::Tap, true, QPoint()},
                    PointerCase{"WiggleUnderOpenbox", Gesture::Wiggle, true, QPoint()},
                    // The manager moves the window from the drag's first step on.
                    PointerCase{"DragUnderOpenbox", Gesture::Drag, true, QPoint(45, 30)}),
    [](const testing::TestParamInfo<PointerCase>& param) { return std::string(param.param.name); });
