// The desktop-live windows on a real X display (a private Xvfb; openbox
// where a test needs a window manager), with another program's windows
// from the window helper: the settings window's window list and search,
// following a window, the region box over a moving pattern and the clicks
// that pass through it, the region picker under real input, and
// screenshots of the settings window, the box and the toolbar.

#include "denginemgr.h"
#include "pubfunc.h"
#include "recordingstatuswindow.h"
#include "desktopcapture.h"
#include "desktopliveregionboxwidget.h"
#include "desktopvelvanebarwindow.h"
#include "engineprobe.h"
#include "frameprobe.h"
#include "helperwindows.h"
#include "logtail.h"
#include "openboxwm.h"
#include "qtwait.h"
#include "regiongeometry.h"
#include "screencapture.h"
#include "screengrab.h"
#include "screenshot.h"
#include "desktoplivewindowplacer.h"
#include "startlivesettingswindow.h"
#include "statustipwindow.h"
#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uiradiobuttoncontrol.h"
#include "windowsearch.h"
#include "pointerwatch.h"
#include "x11input.h"
#include "x11patternwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using viewkittest::PointerWatch;
using viewkittest::XInput;

namespace {

constexpr int kWaitMs = 5000;

QStringList listedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QPoint centreOf(const UIControl* control)
{
    return control->mapToGlobal(control->rect().center().toPoint());
}

uint32_t screenRgbAt(QPoint at)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return shot.pixel(0, 0) & 0xFFFFFF;
}

// The test's own connection, for what another program's windows undergo.
class Display11 {
public:
    Display11() : m_display(XOpenDisplay(nullptr)) {}
    ~Display11()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display11(const Display11&) = delete;
    Display11& operator=(const Display11&) = delete;

    void move(uint64_t window, QPoint to)
    {
        XMoveWindow(m_display, window, to.x(), to.y());
        XSync(m_display, False);
    }
    void iconify(uint64_t window)
    {
        XIconifyWindow(m_display, window, DefaultScreen(m_display));
        XSync(m_display, False);
    }
    void destroy(uint64_t window)
    {
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }
    // The left button down and up at `at` with nothing between, as a
    // touchpad's tap sends them.
    void tap(QPoint at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XSync(m_display, False);
    }
    QRect rootRect(uint64_t window)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, window, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }
    // Where the window lies once it stays there a moment (a window manager
    // moves a window it takes in), with `agrees` holding of that place too;
    // empty when it does not rest so within the wait.
    QRect restingRect(uint64_t window, const std::function<bool(const QRect&)>& agrees = {})
    {
        QRect rest;
        const bool rested = testsupport::waitFor(
            [&] {
                const QRect before = rootRect(window);
                testsupport::runEventsFor(150);
                rest = rootRect(window);
                return rest == before && (!agrees || agrees(rest));
            },
            kWaitMs);
        return rested ? rest : QRect();
    }
    // What a window manager announces of the frame around a window, or
    // what any other program may claim: left, right, top, bottom.
    void setFrameExtents(uint64_t window, const std::vector<long>& sides)
    {
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(sides.data()), int(sides.size()));
        XSync(m_display, False);
    }
    // The window with what a window manager put around it: the child of the
    // root that holds it.
    QRect frameRect(uint64_t window)
    {
        Window current = window;
        for (;;) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
                return QRect();
            if (children)
                XFree(children);
            if (parent == root)
                return rootRect(current);
            current = parent;
        }
    }

private:
    Display* m_display;
};

class DesktopLiveX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_engine = Screengrab::sharedInstance();
        ASSERT_NE(m_engine, nullptr);
        m_probe = std::make_unique<EngineProbe>(*m_engine);
        ASSERT_TRUE(m_input.isOpen());
        m_input.moveTo(QPoint(1279, 799));
    }

    void TearDown() override
    {
        m_probe.reset();
        if (m_engine)
            m_engine->release();
        testsupport::runEventsFor(50);
    }

    DEngineMgr* manager() const { return m_engine->manager(); }

    // The settings window of a fresh start, shown.
    StartLiveSettingsWindow* openSettings()
    {
        m_engine->startCapture(desktopStartInfo());
        StartLiveSettingsWindow* settings = manager()->settingsWindow();
        if (!settings)
            return nullptr;
        testsupport::waitFor([&] { return settings->windowHandle() && settings->windowHandle()->isExposed(); },
                             kWaitMs);
        // A window manager places it after it shows: wait until it rests.
        QPoint last(-1, -1);
        testsupport::waitFor(
            [&] {
                testsupport::runEventsFor(100);
                const QPoint now = settings->pos();
                const bool resting = now == last;
                last = now;
                return resting;
            },
            kWaitMs);
        return settings;
    }

    // The anchor chose the window and the platform accepted the title.
    void chooseWindow(StartLiveSettingsWindow* settings, uint64_t window)
    {
        auto* windowButton = settings->findChild<UIRadioButtonControl*>(QStringLiteral("windowSelBtn"));
        auto* regionButton = settings->findChild<UIRadioButtonControl*>(QStringLiteral("regionSelBtn"));
        ASSERT_NE(windowButton, nullptr);
        ASSERT_NE(regionButton, nullptr);
        // A search that ran before the server had the window ready lists it
        // not: the anchor looks again, as a person would.
        constexpr int kSearches = 3;
        for (int search = 0; search < kSearches && settings->selectedWindow() != static_cast<WId>(window); ++search) {
            if (search > 0)
                m_input.click(centreOf(regionButton));
            m_input.click(centreOf(windowButton));
            ASSERT_EQ(settings->mode(), StartLiveSettingsWindow::WindowMode);
            QListWidget* list = settings->windowList();
            ASSERT_TRUE(testsupport::waitFor([&] { return !settings->windowSearch()->isRunning(); }, kWaitMs));
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toULongLong() == window)
                    list->setCurrentRow(i);
            }
        }
        ASSERT_EQ(settings->selectedWindow(), static_cast<WId>(window));
        m_input.click(centreOf(settings->findChild<UIButtonControl*>(QStringLiteral("okButton"))));
        ASSERT_EQ(m_probe->count("setLiveInfo"), 1);
        m_engine->onSetLiveInfoResult(0);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->count("captureStarted") == 1; }, kWaitMs));
    }

    XInput m_input;
    Screengrab* m_engine = nullptr;
    std::unique_ptr<EngineProbe> m_probe;
};

TEST_F(DesktopLiveX11Test, SettingsListOtherProgramsWindowsAndClosingEndsTheSearch)
{
    HelperWindows helper({"Game One@60,420,300,200", "@400,420,200,150", "Browser@640,420,300,200"});
    ASSERT_TRUE(helper.isReady());
    StartLiveSettingsWindow* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    settings->move(440, 40);
    auto* windowButton = settings->findChild<UIRadioButtonControl*>(QStringLiteral("windowSelBtn"));
    ASSERT_NE(windowButton, nullptr);
    m_input.click(centreOf(windowButton));
    EXPECT_EQ(settings->mode(), StartLiveSettingsWindow::WindowMode);
    QListWidget* list = settings->windowList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_TRUE(testsupport::waitFor([&] { return !settings->windowSearch()->isRunning() && list->count() >= 3; },
                                     kWaitMs));

    // By title, the untitled one by its program's name; ids in full.
    const QStringList texts = listedTexts(list);
    EXPECT_TRUE(texts.contains(QStringLiteral("Game One"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Browser")));
    EXPECT_TRUE(texts.contains(QStringLiteral("desktoplive_windowhelper")));
    // This program's own windows (the settings window among them) never.
    EXPECT_EQ(list->count(), 3) << texts.join(", ").toStdString();
    for (int i = 0; i < list->count(); ++i) {
        const uint64_t id = list->item(i)->data(Qt::UserRole).toULongLong();
        EXPECT_TRUE(id == helper.id(0) || id == helper.id(1) || id == helper.id(2)) << id;
    }
    list->setCurrentRow(0);
    testsupport::runEventsFor(100);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(settings), "startlivesettingswindow.png"));

    // Closed while a fresh search runs: the close waits for it, and nothing
    // it found arrives afterwards.
    settings->restartWindowSearch();
    QElapsedTimer closing;
    closing.start();
    settings->close();
    const qint64 closeMs = closing.elapsed();
    std::printf("closing the settings window took %lld ms with its search running\n", static_cast<long long>(closeMs));
    EXPECT_FALSE(settings->windowSearch()->isRunning());
    testsupport::runEventsFor(200);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(m_probe->count("setLiveInfoCancel"), 1);
}

TEST_F(DesktopLiveX11Test, FollowedWindowMovesTheBoxMinimisedKeepsItDestroyedEndsTheLive)
{
    testsupport::OpenboxWindowManager windowManager(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(windowManager.isRunning()) << windowManager.log();
    HelperWindows helper({"Followed@300,260,400,300"});
    ASSERT_TRUE(helper.isReady());
    const uint64_t window = helper.id(0);
    Display11 x;
    ASSERT_TRUE(testsupport::waitFor([&] { return windowManager.manages(window); }, kWaitMs));
    // Where the window manager has put it, once it stays there.
    const QRect placed = x.restingRect(window);
    ASSERT_FALSE(placed.isNull());
    StartLiveSettingsWindow* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    auto* title = settings->findChild<UIControl*>(QStringLiteral("gameIntroTextEdit"));
    ASSERT_NE(title, nullptr);
    title->setProperty("plainText", QStringLiteral("following a window"));
    chooseWindow(settings, window);
    m_engine->onStartLiveResult(0, "");

    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    ASSERT_NE(box, nullptr);
    const QRect first = x.rootRect(window);
    EXPECT_EQ(first, placed);
    EXPECT_EQ(box->captureRect(), first);
    // The band and the toolbar above the window manager's title bar.
    const QRect frame = x.frameRect(window);
    ASSERT_LT(frame.top(), first.top()) << "no title bar";
    EXPECT_EQ(box->bandOnScreen().bottom(), frame.top() - 1);
    EXPECT_FALSE(manager()->toolbar()->frameGeometry().intersects(frame));
    const QRect boxed = box->frameGeometry();
    EXPECT_EQ(manager()->capture()->captureRect(), first);
    EXPECT_TRUE(box->isFollowing());
    EXPECT_EQ(manager()->toolbar()->width(), 245) << "no full screen over a window";
    // The ticks that find the window where it was move nothing: one notice,
    // from placing the box, and the box where it was put.
    testsupport::runEventsFor(900);
    EXPECT_EQ(m_probe->regionChanges(), 1);
    EXPECT_EQ(box->frameGeometry(), boxed);
    EXPECT_TRUE(viewkittest::saveScreenshot(frame.united(boxed).adjusted(-10, -60, 10, 10), "followed-window.png"));

    // Moved by its program: the box is there at the next tick.
    x.move(window, QPoint(520, 330));
    QRect moved;
    ASSERT_TRUE(testsupport::waitFor([&] { return (moved = x.rootRect(window)) != first; }, kWaitMs));
    QElapsedTimer following;
    following.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return box->captureRect() == moved; }, kWaitMs));
    std::printf("the box followed the moved window %lld ms after the move took effect\n",
                static_cast<long long>(following.elapsed()));
    EXPECT_TRUE(testsupport::waitFor([&] { return m_probe->regionChanges() == 2; }, kWaitMs));
    EXPECT_EQ(m_probe->lastRegion(), box->frameGeometry());

    // Moved by the anchor by its title bar, with the pointer: the title bar
    // takes the press (nothing of the box lies over it), and the box follows.
    const QRect frameNow = x.frameRect(window);
    m_input.drag(QPoint(frameNow.left() + 60, frameNow.top() + (moved.top() - frameNow.top()) / 2), QPoint(-80, 50));
    QRect dragged;
    EXPECT_TRUE(testsupport::waitFor([&] { return (dragged = x.rootRect(window)) == moved.translated(-80, 50); },
                                     kWaitMs))
        << "the window lies at " << dragged.x() << "," << dragged.y() << ", not moved by its title bar";
    EXPECT_TRUE(testsupport::waitFor([&] { return box->captureRect() == dragged; }, kWaitMs));
    moved = x.rootRect(window);
    testsupport::waitFor([&] { return box->captureRect() == moved; }, kWaitMs);
    const QRect boxedMoved = box->frameGeometry();

    // Minimised: still there, and so is the live.
    x.iconify(window);
    testsupport::runEventsFor(600);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->frameGeometry(), boxedMoved);
    EXPECT_EQ(m_probe->count("stopLive"), 0);
    EXPECT_TRUE(manager()->capture()->isStarted());
    EXPECT_TRUE(m_engine->isLiving());

    // Destroyed: the live ends, once, and every window goes.
    x.destroy(window);
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->count("stopLive") == 1; }, kWaitMs));
    testsupport::runEventsFor(300);
    EXPECT_EQ(m_probe->count("stopLive"), 1);
    EXPECT_FALSE(manager()->capture()->isStarted());
    EXPECT_FALSE(m_engine->isLiving());
    EXPECT_EQ(manager()->regionBox(), nullptr);
    EXPECT_EQ(manager()->toolbar(), nullptr);
    // The anchor is told why, in the program's tip window.
    TipMessageWindow* told = manager()->windows().endTip();
    ASSERT_NE(told, nullptr);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return told->windowHandle() && told->windowHandle()->isExposed(); }, kWaitMs));
    testsupport::runEventsFor(200);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(told), "followed-window-closed.png"));
    told->on_okButton_clicked();
}

// A frame that no title bar or border makes (a side thousands of pixels
// wide, as any program may write into the window's frame extents) is not
// taken: the band lies right above the window, and the log says so once;
// a frame that a window manager announces later is taken at the next look.
TEST_F(DesktopLiveX11Test, AFollowedWindowsFrameIsBelievedOnlyWhenItCanBeOne)
{
    HelperWindows helper({"Odd frame@300,300,300,200"});
    ASSERT_TRUE(helper.isReady());
    const uint64_t window = helper.id(0);
    Display11 x;
    x.setFrameExtents(window, {1, 1, 5000, 1});
    LogTail log;
    StartLiveSettingsWindow* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    settings->findChild<UIControl*>(QStringLiteral("gameIntroTextEdit"))
        ->setProperty("plainText", QStringLiteral("an odd frame"));
    chooseWindow(settings, window);
    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    ASSERT_NE(box, nullptr);
    const QRect captured = x.rootRect(window);
    EXPECT_EQ(box->followedFrame(), QMargins());
    EXPECT_EQ(box->bandOnScreen().bottom(), captured.top() - 1);
    testsupport::runEventsFor(500); // five looks at the window
    EXPECT_EQ(log.count("is no frame"), 1) << log.text();

    x.setFrameExtents(window, {2, 2, 24, 4});
    EXPECT_TRUE(testsupport::waitFor([&] { return box->followedFrame() == QMargins(2, 24, 2, 4); }, kWaitMs));
    EXPECT_TRUE(testsupport::waitFor([&] { return box->bandOnScreen().bottom() == captured.top() - 24 - 1; }, kWaitMs));
    EXPECT_EQ(box->captureRect(), captured);
}

TEST_F(DesktopLiveX11Test, RegionBoxShowsWhatLiesBeneathAndLetsClicksThrough)
{
    testsupport::X11PatternWindow pattern(qEnvironmentVariable("DISPLAY").toStdString(), {0, 0, 1280, 800});
    ASSERT_TRUE(pattern.isOpen());
    HelperWindows helper({"Beneath@700,430,300,200"});
    ASSERT_TRUE(helper.isReady());
    FrameProbe frames;
    m_engine->sigVideoFrame.connect(&frames, &FrameProbe::onFrame);

    StartLiveSettingsWindow* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    settings->findChild<UIControl*>(QStringLiteral("gameIntroTextEdit"))
        ->setProperty("plainText", QStringLiteral("a region"));
    m_input.click(centreOf(settings->findChild<UIButtonControl*>(QStringLiteral("okButton"))));
    ASSERT_EQ(m_probe->count("setLiveInfo"), 1);
    m_engine->onSetLiveInfoResult(0);
    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return box->picker() && box->picker()->isVisible(); }, kWaitMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return box->picker()->windowHandle()->isExposed(); }, kWaitMs));
    m_input.drag(QPoint(200, 150), QPoint(640, 360));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->count("captureStarted") == 1; }, kWaitMs));

    // Exactly the drag is captured; the box lies around it.
    const QRect captured(200, 150, 641, 361);
    EXPECT_EQ(box->captureRect(), captured);
    EXPECT_EQ(box->frameGeometry(), regiongeometry::boxAround(captured));
    ASSERT_TRUE(frames.waitForFrames(3));
    const FrameProbe::Seen seen = frames.last();
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 360);
    // Frames show the pattern beneath, never the box's border or band.
    const std::vector<uint8_t> pixels = frames.lastPixels();
    const QPoint probes[] = {{0, 0}, {639, 0}, {0, 359}, {300, 10}, {10, 200}, {420, 250}};
    for (const QPoint& at : probes) {
        const uint32_t expected = at.x() + 200 >= 700 && at.y() + 150 >= 430
                                      ? screenRgbAt(QPoint(at.x() + 200, at.y() + 150))
                                      : pattern.quadrantColourAt(at.x() + 200, at.y() + 150);
        EXPECT_EQ(rgbAt(pixels, seen.width, at.x(), at.y()), expected) << at.x() << "," << at.y();
    }
    // On the screen the border is orange and the inside is not painted.
    EXPECT_EQ(screenRgbAt(QPoint(197, 300)), 0xFF7A23u);
    EXPECT_EQ(screenRgbAt(QPoint(645, 122)), 0xFF7A23u);
    EXPECT_EQ(screenRgbAt(QPoint(205, 300)), pattern.quadrantColourAt(205, 300));

    // A click inside the box reaches the window beneath.
    m_input.click(QPoint(760, 480));
    EXPECT_TRUE(testsupport::waitFor([&] { return helper.pressesOn(helper.id(0)) == 1; }, kWaitMs));

    // Live: the band shows the viewers, the upload rate and the live time;
    // the status tip stays off the captured area.
    m_engine->onStartLiveResult(0, "");
    m_engine->setViewerCount(1024);
    m_engine->setUploadBitrate(2480);
    StatusTipWindow* tip = manager()->statusTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return tip->isVisible() && box->liveTimeText() != "00:00:00"; }, 3000));
    EXPECT_FALSE(tip->frameGeometry().intersects(captured));
    DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->width(), 281);
    EXPECT_EQ(toolbar->frameGeometry().bottom(), box->frameGeometry().top() - 3);
    testsupport::runEventsFor(200);
    EXPECT_TRUE(viewkittest::saveScreenshot(box->frameGeometry().adjusted(-10, -60, 10, 10), "regionbox.png"));
    EXPECT_TRUE(viewkittest::saveScreenshot(toolbar->frameGeometry().adjusted(-6, -6, 6, 6), "toolbar.png"));
}

TEST_F(DesktopLiveX11Test, PickerUnderRealInput)
{
    HelperWindows helper({"Pick me@300,300,200,100"});
    ASSERT_TRUE(helper.isReady());
    X11Windows* windows = manager()->x11Windows();
    ASSERT_NE(windows, nullptr);
    const auto open = [&](ScreenCapture*& picker, std::vector<bool>& finished) {
        picker = new ScreenCapture(windows);
        QObject::connect(picker, &ScreenCapture::sigFinished, [&finished](bool ok) { finished.push_back(ok); });
        // What comes next (the box, the tool bar, the capture) must not lie
        // under the picker nor be blocked by it.
        QObject::connect(picker, &ScreenCapture::sigFinished, [picker] {
            EXPECT_FALSE(picker->isVisible()) << "the picker is still on the screen when it reports";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the picker still blocks the other windows";
        });
        ASSERT_TRUE(picker->startCapture());
        ASSERT_TRUE(testsupport::waitFor([&] { return picker->windowHandle()->isExposed() && picker->isActiveWindow(); },
                                         kWaitMs));
    };

    // A click on a highlighted window takes that window.
    {
        ScreenCapture* picker = nullptr;
        std::vector<bool> finished;
        open(picker, finished);
        QPointer<ScreenCapture> alive(picker);
        m_input.moveTo(QPoint(360, 340));
        m_input.click(QPoint(380, 350));
        ASSERT_TRUE(testsupport::waitFor([&] { return alive.isNull(); }, kWaitMs));
        EXPECT_EQ(finished, std::vector<bool>{true});
    }
    // A drag takes the dragged rectangle, once.
    {
        ScreenCapture* picker = nullptr;
        std::vector<bool> finished;
        QRect chosen;
        open(picker, finished);
        QObject::connect(picker, &ScreenCapture::sigFinished, [&chosen, picker] { chosen = picker->selectedRect(); });
        QPointer<ScreenCapture> alive(picker);
        m_input.drag(QPoint(100, 100), QPoint(199, 99));
        ASSERT_TRUE(testsupport::waitFor([&] { return alive.isNull(); }, kWaitMs));
        EXPECT_EQ(finished, std::vector<bool>{true});
        EXPECT_EQ(chosen, QRect(100, 100, 200, 100));
    }
    // Escape and a right click without a selection cancel.
    for (const bool escape : {true, false}) {
        ScreenCapture* picker = nullptr;
        std::vector<bool> finished;
        open(picker, finished);
        QPointer<ScreenCapture> alive(picker);
        if (escape) {
            Display* display = XOpenDisplay(nullptr);
            ASSERT_NE(display, nullptr);
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym("Escape"));
            XTestFakeKeyEvent(display, code, True, 0);
            XTestFakeKeyEvent(display, code, False, 0);
            XSync(display, False);
            XCloseDisplay(display);
        } else {
            m_input.click(QPoint(900, 600), 3);
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return alive.isNull(); }, kWaitMs)) << escape;
        EXPECT_EQ(finished, std::vector<bool>{false}) << escape;
    }
}

// Regions picked at the screen's edges, under a window manager: the band,
// the toolbar, the recording indicator and the tip stay on the screen, off
// the captured area (frames show what lies beneath, never the toolbar) and
// apart; a region covering the whole screen holds them inside, apart.
TEST_F(DesktopLiveX11Test, WindowsAroundARegionAtTheScreensEdgeStayOnItAndOutOfTheFrames)
{
    testsupport::OpenboxWindowManager windowManager(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(windowManager.isRunning()) << windowManager.log();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    testsupport::X11PatternWindow pattern(qEnvironmentVariable("DISPLAY").toStdString(),
                                          {0, 0, screen.width(), screen.height()});
    ASSERT_TRUE(pattern.isOpen());
    ASSERT_TRUE(testsupport::waitFor([&] { return windowManager.manages(pattern.windowId()); }, kWaitMs));
    Display11 x;
    // Below the window manager's title bar: what the pattern shows at a point of the screen.
    const QRect patternArea = x.restingRect(pattern.windowId());
    ASSERT_FALSE(patternArea.isNull());
    const auto patternAt = [&](QPoint onScreen) {
        const QPoint local = onScreen - patternArea.topLeft();
        return pattern.quadrantColourAt(local.x(), local.y());
    };
    FrameProbe frames;
    m_engine->sigVideoFrame.connect(&frames, &FrameProbe::onFrame);

    const struct {
        const char* what;
        QPoint from;
        QPoint to;
        bool inside; // no side of the screen has room
        const char* screenshot;
    } cases[] = {
        {"at the top", {100, 0}, {740, 360}, false, "regionbox-top.png"},
        {"the full height on the left", {0, 0}, {700, 799}, false, "regionbox-fullheight.png"},
        {"the whole screen", {0, 0}, {1279, 799}, true, "regionbox-wholescreen.png"},
    };
    for (const auto& c : cases) {
        StartLiveSettingsWindow* settings = openSettings();
        ASSERT_NE(settings, nullptr) << c.what;
        settings->findChild<UIControl*>(QStringLiteral("gameIntroTextEdit"))
            ->setProperty("plainText", QStringLiteral("at the edge"));
        m_input.click(centreOf(settings->findChild<UIButtonControl*>(QStringLiteral("okButton"))));
        m_probe->clear();
        m_engine->onSetLiveInfoResult(0);
        DesktopLiveRegionBoxWidget* box = manager()->regionBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return box->picker() && box->picker()->isVisible() && box->picker()->windowHandle()->isExposed(); },
            kWaitMs));
        m_input.drag(c.from, c.to - c.from);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->count("captureStarted") == 1; }, kWaitMs)) << c.what;
        const QRect captured(c.from, c.to);
        // Once the window manager has taken the box in: until then Qt may for
        // a moment read the corner of the frame it was put in as its place.
        ASSERT_FALSE(x.restingRect(box->winId(), [&](const QRect& rest) { return box->frameGeometry() == rest; })
                         .isNull())
            << c.what;
        EXPECT_EQ(box->captureRect(), captured) << c.what;

        m_engine->onStartLiveResult(0, "");
        m_engine->setViewerCount(1024);
        m_engine->setUploadBitrate(2480);
        m_engine->onLocalRecordResult(0);
        DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
        RecordingStatusWindow* recording = manager()->recordingStatus();
        StatusTipWindow* tip = manager()->statusTip();
        ASSERT_TRUE(toolbar && recording && tip);
        // Where the window manager has put them, once they rest.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return toolbar->isVisible() && recording->isVisible() && tip->isVisible() &&
                       box->liveTimeText() != "00:00:00";
            },
            3000));
        testsupport::runEventsFor(200);
        EXPECT_EQ(box->captureRect(), captured) << c.what;
        const int b = DesktopLiveRegionBoxWidget::kBorderWidth;
        EXPECT_TRUE(screen.contains(box->bandOnScreen().adjusted(b, 0, -b, 0))) << c.what;
        const std::pair<const char*, QRect> shown[] = {{"band", box->bandOnScreen()},
                                                       {"toolbar", toolbar->frameGeometry()},
                                                       {"recording", recording->frameGeometry()},
                                                       {"tip", tip->frameGeometry()}};
        for (size_t i = 0; i < std::size(shown); ++i) {
            if (i > 0) {
                EXPECT_TRUE(screen.contains(shown[i].second)) << c.what << ": " << shown[i].first;
            }
            EXPECT_EQ(shown[i].second.intersects(captured), c.inside) << c.what << ": " << shown[i].first;
            for (size_t j = i + 1; j < std::size(shown); ++j) {
                EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                    << c.what << ": " << shown[i].first << " and " << shown[j].first;
            }
        }
        // What goes out is the pattern beneath, also in the frame's top-left
        // corner, where a toolbar kept on the screen would have gone.
        if (!c.inside) {
            std::vector<QPoint> probes;
            for (const QPoint& at : {QPoint(10, 38), QPoint(150, 38), QPoint(270, 38)}) {
                if (patternArea.contains(captured.topLeft() + at))
                    probes.push_back(at);
            }
            ASSERT_FALSE(probes.empty()) << c.what;
            const uint64_t shownMs = pubfunc::getQPCTimeMS();
            EXPECT_TRUE(frames.waitForFrame([&](const FrameProbe::Seen& seen, const std::vector<uint8_t>& pixels) {
                if (seen.stampMs <= shownMs || seen.width != (captured.width() & ~1))
                    return false;
                for (const QPoint& at : probes) {
                    if (rgbAt(pixels, seen.width, at.x(), at.y()) != patternAt(captured.topLeft() + at))
                        return false;
                }
                return true;
            })) << c.what;
        }
        EXPECT_TRUE(viewkittest::saveScreenshot(screen, QString::fromLatin1(c.screenshot)));
        m_engine->stopCapture();
    }
}

// A drag that starts inside another program's window spans from the press,
// also when its first step leaves that window (under a window manager, as
// the anchor's desktop has one).
TEST_F(DesktopLiveX11Test, PickerDragStartsWhereTheButtonWentDown)
{
    testsupport::OpenboxWindowManager windowManager(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(windowManager.isRunning()) << windowManager.log();
    HelperWindows helper({"Under the press@300,300,200,100"});
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(testsupport::waitFor([&] { return windowManager.manages(helper.id(0)); }, kWaitMs));
    Display11 x;
    const QRect under = x.rootRect(helper.id(0));
    X11Windows* windows = manager()->x11Windows();
    ASSERT_NE(windows, nullptr);

    const struct {
        const char* what;
        QPoint press;
        std::vector<QPoint> moves;
        QPoint confirmAt; // a click inside an open selection; (0, 0): the release confirms
        QRect expected;
    } cases[] = {
        {"the first step leaves the window", {380, 350}, {{630, 500}}, {}, QRect(380, 350, 251, 151)},
        {"steps inside, then out", {380, 350}, {{420, 370}, {630, 500}}, {}, QRect(380, 350, 251, 151)},
        {"up and left out of the window", {450, 380}, {{100, 120}}, {200, 200}, QRect(101, 121, 349, 259)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(under.contains(c.press)) << c.what;
        auto* picker = new ScreenCapture(windows);
        QPointer<ScreenCapture> alive(picker);
        std::vector<bool> finished;
        QRect chosen;
        QObject::connect(picker, &ScreenCapture::sigFinished, [&finished, &chosen, picker](bool ok) {
            finished.push_back(ok);
            chosen = picker->selectedRect();
        });
        ASSERT_TRUE(picker->startCapture());
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return picker->windowHandle()->isExposed() && picker->isActiveWindow(); }, kWaitMs));
        // Hovering first: the window under the press is highlighted.
        m_input.moveTo(c.press);
        m_input.press();
        for (const QPoint& step : c.moves)
            m_input.moveTo(step);
        m_input.release();
        if (!c.confirmAt.isNull())
            m_input.click(c.confirmAt);
        ASSERT_TRUE(testsupport::waitFor([&] { return alive.isNull(); }, kWaitMs)) << c.what;
        EXPECT_EQ(finished, std::vector<bool>{true}) << c.what;
        EXPECT_EQ(chosen, c.expected) << c.what;
    }
}


struct BoxPointerCase {
    const char* name;
    bool tap;           // else a drag by kBoxDrag in steps
    bool windowManager;
    QPoint moved;       // how far the gesture moves the box
};

constexpr QPoint kBoxDrag(60, 40);

class RegionBoxPointer : public ::testing::TestWithParam<BoxPointerCase> {};

// A press and release with no time between on the box's band leaves the box
// where it is: the pointer that moves on with no button held does not carry
// it along, whether a window manager moves the box or the box moves itself.
// A drag moves it.
TEST_P(RegionBoxPointer, BoxStaysOnceTheButtonIsUp)
{
    const BoxPointerCase& row = GetParam();
    std::unique_ptr<testsupport::OpenboxWindowManager> windowManager;
    if (row.windowManager) {
        windowManager = std::make_unique<testsupport::OpenboxWindowManager>(qEnvironmentVariable("DISPLAY").toStdString());
        ASSERT_TRUE(windowManager->isRunning()) << windowManager->log();
    }
    const auto caughtUp = [&] { return windowManager->hasCaughtUp(kWaitMs, [] { testsupport::runEventsFor(1); }); };
    XInput input;
    input.moveTo(QPoint(1279, 799));
    Display11 x;
    DesktopLiveRegionBoxWidget box;
    box.setCaptureArea(QRect(300, 250, 400, 300));
    const QPoint placed = box.frameGeometry().topLeft();
    box.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }, kWaitMs));
    if (windowManager) {
        ASSERT_TRUE(testsupport::waitFor([&] { return windowManager->manages(box.winId()); }, kWaitMs));
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return x.rootRect(box.winId()).topLeft() == placed; }, kWaitMs));
    PointerWatch watch(&box);

    // On the band, away from the resize edges.
    const QPoint band = placed + QPoint(200, 15);
    if (row.tap) {
        x.tap(band);
        ASSERT_TRUE(testsupport::waitFor([&] { return watch.releases == 1; }, kWaitMs));
    } else {
        input.drag(band, kBoxDrag);
    }
    if (windowManager) {
        ASSERT_TRUE(caughtUp());
    }
    const QPoint moved = placed + row.moved;
    EXPECT_EQ(x.rootRect(box.winId()).topLeft(), moved);

    // The pointer goes on along the band, no button held.
    const QPoint last = band + row.moved + QPoint(80, 0);
    for (int step = 1; step <= 4; ++step)
        input.moveTo(band + row.moved + QPoint(20, 0) * step);
    if (windowManager) {
        ASSERT_TRUE(caughtUp());
    } else {
        ASSERT_TRUE(testsupport::waitFor([&] { return watch.lastMove == last; }, kWaitMs));
    }
    const QPoint after = x.rootRect(box.winId()).topLeft();
    EXPECT_EQ(after, moved) << "at " << after.x() << "," << after.y();
    EXPECT_TRUE(testsupport::waitFor([&] { return box.pos() == moved; }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    DesktopLiveX11, RegionBoxPointer,
    ::testing::Values(BoxPointerCase{"TapWithoutWindowManager", true, false, QPoint()},
                      BoxPointerCase{"DragWithoutWindowManager", false, false, kBoxDrag},
                      BoxPointerCase{"TapUnderOpenbox", true, true, QPoint()},
                      // The manager moves the box from the drag's first step on.
                      BoxPointerCase{"DragUnderOpenbox", false, true, kBoxDrag * 3 / 4}),
    [](const ::testing::TestParamInfo<BoxPointerCase>& param) { return std::string(param.param.name); });

} // namespace
