/*
 * Runs whole windows on a real X11 display: a layout file is built into a window, shown at a fixed
 * place and worked with mouse input through XInput or with a message sent through Xlib. Results
 * are read from the controls and, for the loading icon, from the screen itself. Input and answers
 * pass through the X server, so the tests wait for a condition or run events before they read slow
 * results. A closed window deletes itself, which is why the tests hold it in a QPointer.
 */
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uiloadingcontrol.h"
#include "uiprogressbarcontrol.h"
#include "uiprogressbarcontrolex.h"
#include "uislidercontrol.h"
#include "uisyscommandevent.h"
#include "uititlebar.h"
#include "uitooltip.h"
#include "uitooltipview.h"
#include "uiwindow.h"
#include "windowsystem.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "screenshot.h"
#include "testpaths.h"
#include "x11input.h"

#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using viewkittest::XInput;

namespace {

constexpr int kWaitMs = 3000;

// Gives null when the file cannot be built or its root is no UIWindow, so callers check the result
// before using it.
UIWindow* buildWindow(const char* file)
{
    const QString path = QString::fromStdString(testsupport::sourceDir()) + "/tests/viewkit/data/" + file;
    return qobject_cast<UIWindow*>(XmlUIBuilder::createFromFile(path, static_cast<UIBaseWindow*>(nullptr)));
}

bool showAt(UIWindow* window, const QPoint& position)
{
    window->move(position);
    window->show();
    // The native window handle exists only once the window is shown, so this must come after
    // show(). Being exposed means that the X server has put the window on the screen; if that
    // takes too long, the caller gets false.
    if (!testsupport::waitFor([&] { return window->windowHandle()->isExposed(); }, kWaitMs))
        return false;
    // Lays the controls out at once, so that positions taken from them for the mouse are final;
    // the events run next let the window paint.
    window->rootContainter()->layout()->activate();
    testsupport::runEventsFor(150);
    return true;
}

// What a window manager sends when its close button is pressed.
void sendWindowManagerClose(const QWidget* window)
{
    // A connection of its own, so the message reaches the window from another client, as one from
    // a window manager would.
    Display* display = XOpenDisplay(nullptr);
    // This leaves only the helper, not the test that called it.
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ::Window(window->winId());
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means that the data is read as the long values filled in below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server sends the event to the client that created the window,
    // here the application under test.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // Makes sure the server has taken the event before the connection closes and the events are
    // run.
    XSync(display, False);
    XCloseDisplay(display);
    testsupport::runEventsFor(150);
}

QPoint globalCentre(const UIControl* control)
{
    return control->mapToGlobal(QPoint(int(control->size().width()) / 2, int(control->size().height()) / 2));
}

// A horizontal gradient picture for the picture bar.
QString gradientPicture(const QTemporaryDir& dir, const QString& name, QColor from, QColor to)
{
    QImage image(64, 12, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 0);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // The new image holds undefined pixels, so the gradient has to cover all of it, with opaque
    // colours.
    painter.fillRect(image.rect(), gradient);
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

TEST(UIWindowX11, TitledWindowMovesMaximisesAndClosesWithoutAWindowManager)
{
    // The test speaks to the X server directly, so another Qt platform, such as offscreen, cannot
    // run it. Without a window manager the toolkit has to move and maximise the window by itself,
    // which is what is tested here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(windowsystem::windowManagerPlacesWindows());
    XInput input;
    ASSERT_TRUE(input.isOpen());
    QPointer<UIWindow> window = buildWindow("titledwindow.xml");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(showAt(window, QPoint(120, 90)));
    UITitlebar* bar = window->titlebar();
    EXPECT_EQ(window->size(), QSize(520, 320));
    EXPECT_EQ(bar->geometry(), QRectF(0, 0, 520, 30));
    EXPECT_EQ(bar->titleLabel()->shownText(), QStringLiteral("直播间设置"));
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window), "titledwindow.png"));

    // The hint of a system button, translated, after the mouse rests on it.
    UIButtonControl* maximise = bar->button(UITitlebar::Maximize);
    input.moveTo(globalCentre(maximise));
    // A second, small move inside the button, so that the pointer moves over it after entering and
    // then rests.
    input.moveTo(globalCentre(maximise) + QPoint(2, 0));
    UIToolTipView* tip = toolTipInstance()->view();
    ASSERT_TRUE(testsupport::waitFor([&] { return tip->isVisible(); }, kWaitMs));
    EXPECT_TRUE(tip->html().contains(QStringLiteral("最大化")));
    testsupport::runEventsFor(150);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window).united(tip->geometry().adjusted(-4, -4, 4, 4)),
                                            "titledwindow_hint.png"));

    // A drag on the title moves the window by hand.
    const QPoint before = window->pos();
    input.drag(bar->mapToGlobal(QPoint(200, 15)), QPoint(60, 40));
    EXPECT_TRUE(testsupport::waitFor([&] { return window->pos() == before + QPoint(60, 40); }, kWaitMs))
        << window->pos().x() << "," << window->pos().y();
    // Taken after the drag, at (180, 130): the window must come back to where it was dragged, not
    // to where it was first shown.
    const QRect normal = window->geometry();

    // A double click on the title fills the work area, and another brings
    // the window back.
    input.doubleClick(bar->mapToGlobal(QPoint(200, 15)));
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(testsupport::waitFor([&] { return window->geometry() == workArea; }, kWaitMs));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(bar->button(UITitlebar::Restore)->isVisible());
    EXPECT_FALSE(maximise->isVisible());
    EXPECT_EQ(bar->geometry(), QRectF(0, 0, workArea.width(), 30));
    testsupport::runEventsFor(150);
    EXPECT_TRUE(viewkittest::saveScreenshot(workArea, "titledwindow_maximised.png"));
    // The point is mapped again because the title bar has moved with the window.
    input.doubleClick(bar->mapToGlobal(QPoint(200, 15)));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->geometry() == normal; }, kWaitMs));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(maximise->isVisible());

    // The window manager's close is a system command: vetoed, the window stays.
    bool veto = true;
    int closeCommands = 0;
    // The flags are captured by reference, so changing veto later changes what this handler does
    // without connecting it again.
    QObject::connect(window, &UIWindow::sysCommand, window, [&](UISysCommandEvent* command) {
        // Other system commands come through the same signal and must not count as closing.
        if (command->type() != UITitlebar::Close)
            return;
        ++closeCommands;
        if (veto)
            command->reject();
    });
    QSignalSpy aboutToClose(window.data(), &UIWindow::aboutToClose);
    sendWindowManagerClose(window);
    EXPECT_EQ(closeCommands, 1);
    EXPECT_TRUE(window->isVisible());
    // The veto is asked for first, so a refused close never announces itself.
    EXPECT_EQ(aboutToClose.count(), 0);

    // The close button, allowed this time, closes and deletes it.
    veto = false;
    input.click(globalCentre(bar->button(UITitlebar::Close)));
    // The window is deleted from the event loop and not inside the click, hence the wait for the
    // pointer to turn null.
    EXPECT_TRUE(testsupport::waitFor([&] { return window.isNull(); }, kWaitMs));
    // The button and the window manager both end in one system command for each close; a third
    // here would mean that the button's close was asked about twice.
    EXPECT_EQ(closeCommands, 2);
}

TEST(UIWindowX11, WindowManagerCloseWithoutVetoCloses)
{
    QPointer<UIWindow> window = buildWindow("titledwindow.xml");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(showAt(window, QPoint(200, 150)));
    QSignalSpy aboutToClose(window.data(), &UIWindow::aboutToClose);
    sendWindowManagerClose(window);
    // The helper has already run the events, so the signal can be counted at once. The spy keeps
    // its own list and stays readable even if the window is gone by now.
    EXPECT_EQ(aboutToClose.count(), 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return window.isNull(); }, kWaitMs));
}

TEST(UIWindowX11, ValueControlsShowTheirRangesAndTheSliderDrags)
{
    XInput input;
    ASSERT_TRUE(input.isOpen());
    QPointer<UIWindow> window = buildWindow("valueswindow.xml");
    ASSERT_NE(window, nullptr);
    auto* level = window->findChild<UIProgressBarControl*>("level");
    auto* threshold = window->findChild<UIProgressBarControl*>("threshold");
    auto* empty = window->findChild<UIProgressBarControl*>("empty");
    auto* speed = window->findChild<UIProgressBarControlEx*>("speed");
    auto* volume = window->findChild<UISliderControl*>("volume");
    auto* microphone = window->findChild<UISliderControl*>("microphone");
    auto* vertical = window->findChild<UISliderControl*>("vertical");
    auto* loading = window->findChild<UILoadingControl*>("loading");
    ASSERT_TRUE(level && threshold && empty && speed && volume && microphone && vertical && loading);
    // The values are set before the window shows, so the first layout has to place fills and
    // thumbs correctly without a later change.
    level->setValue(40);
    threshold->setRange(-60, 0);
    threshold->setValue(-15);
    empty->setMinimum(5);
    empty->setMaximum(5);
    empty->setValue(5);
    QTemporaryDir pictures;
    speed->setBackgroundImage(gradientPicture(pictures, "back.png", QColor(225, 225, 225), QColor(200, 200, 200)));
    speed->setForegroundImage(gradientPicture(pictures, "front.png", QColor(255, 190, 120), QColor(255, 110, 20)));
    speed->setValue(65);
    volume->setValue(60);
    microphone->setValue(-20);
    vertical->setValue(70);
    ASSERT_TRUE(showAt(window, QPoint(100, 80)));
    EXPECT_EQ(level->percentText(), QStringLiteral("40%"));
    EXPECT_EQ(threshold->percentText(), QStringLiteral("75%"));
    EXPECT_EQ(empty->percentText(), QStringLiteral("0%"));
    EXPECT_EQ(loading->text(), QStringLiteral("加载中..."));

    // The loading icon turns on its timer: the picture on the screen changes.
    const QRect iconArea(loading->mapToGlobal(QPoint(33, 21)), QSize(64, 64));
    // Grabs the root window, so this sees what is really on the screen and not what the control
    // would paint.
    const QImage first = QGuiApplication::primaryScreen()->grabWindow(0, iconArea.x(), iconArea.y(), 64, 64).toImage();
    // At 80 ms a step this is about five steps, far from the full turn that would bring the first
    // picture back.
    testsupport::runEventsFor(400);
    const QImage later = QGuiApplication::primaryScreen()->grabWindow(0, iconArea.x(), iconArea.y(), 64, 64).toImage();
    EXPECT_NE(first, later);

    // Dragging the volume's thumb, with a tooltip widget above it.
    QLabel tip;
    tip.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    tip.setAlignment(Qt::AlignCenter);
    tip.setStyleSheet(QStringLiteral("background: #333333; color: white; font-size: 12px;"));
    tip.resize(56, 22);
    volume->setToolTipWidget(&tip);
    QObject::connect(volume, &UISliderControl::valueChanged, &tip,
                     [&](int value) { tip.setText(QStringLiteral("音量 %1").arg(value)); });
    const QPoint thumb = volume->mapToGlobal(volume->thumbGeometry().center().toPoint());
    input.moveTo(thumb);
    input.press();
    // The drag passes through a point 20 pixels on, so more than one move arrives while the button
    // is down.
    input.moveTo(thumb + QPoint(20, 0));
    input.moveTo(volume->mapToGlobal(QPoint(42, 10)));
    EXPECT_TRUE(volume->isDragging());
    // 42 of a groove 210 long is 20 of 0..100. The positions here depend on the sizes in
    // valueswindow.xml and have to change with them.
    EXPECT_EQ(volume->value(), 20);
    EXPECT_TRUE(tip.isVisible());
    testsupport::runEventsFor(150);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window, 30), "valuecontrols.png"));
    input.moveTo(volume->mapToGlobal(QPoint(260, 10)));  // past the end
    EXPECT_EQ(volume->value(), 100);
    input.release();
    EXPECT_FALSE(volume->isDragging());
    EXPECT_FALSE(tip.isVisible());

    // A click on the groove of the dB slider jumps there.
    input.click(microphone->mapToGlobal(QPoint(105, 10)));
    EXPECT_EQ(microphone->value(), -30);
    // The vertical one has its maximum at the top.
    input.click(vertical->mapToGlobal(QPoint(12, 30)));
    // Counted from the bottom: in a height of 120, y 30 leaves 90 below it, and 90 / 120 is 75%.
    EXPECT_EQ(vertical->value(), 75);
    // Nothing closes this window, so it is deleted by hand, while the tooltip widget the slider
    // points to still exists.
    delete window;
}
