/*
 * Runs the tray on a real X11 display, first without a tray host and then with one started as a
 * child process. Input is sent as X11 mouse clicks and results are read back from screen pixels,
 * so the host's part in the drawing is tested too. In the second test the order matters: the
 * icon's place is found by waiting for its colour on the screen, and that one point then serves
 * the flashing, the clicks and the check after destroy.
 */
#include "uisystemtray.h"

#include "childprocess.h"
#include "qtmessagecapture.h"
#include "qtwait.h"
#include "rigskip.h"
#include "x11input.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using viewkittest::XInput;

namespace {

constexpr int kWaitMs = 5000;
const char* const kTrayHost = "/usr/bin/trayer";

QString outputDir()
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    // An existing directory is no error for mkpath, so the function can be called again for each
    // use.
    QDir().mkpath(dir);
    return dir;
}

QIcon colourIcon(QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Window id 0 stands for the whole screen, so the pixel is what is visible there, whichever window
// drew it.
QRgb screenPixel(const QPoint& global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0);
}

} // namespace

// Runs first: the display has no tray host yet.
TEST(UISystemTrayX11, WithoutAHostTheIconWaitsAndNothingBlocks)
{
    // Another platform plugin would not go through the X11 tray, and the results below would say
    // nothing about it.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    UISystemTray tray;
    tray.setIcon(colourIcon(Qt::red));
    testsupport::QtMessageCapture messages;
    tray.show();
    EXPECT_TRUE(messages.contains(QStringLiteral("no system tray")));
    testsupport::runEventsFor(200);
    EXPECT_TRUE(tray.geometry().isEmpty());
}

TEST(UISystemTrayX11, InATrayHostTheIconShowsFlashesAndTakesClicks)
{
    // The host is a system package that may be absent, so the executable is checked before
    // anything is started.
    if (access(kTrayHost, X_OK) != 0)
        VELVANE_RIG_UNAVAILABLE(std::string(kTrayHost) + " is not installed (Debian package trayer)");
    XInput input;
    ASSERT_TRUE(input.isOpen());

    // Shown before the host runs: it turns up once the host is there.
    UISystemTray tray;
    // The colour is far from the tint passed to the host below, 0x4080c0 or (64, 128, 192), so a
    // single pixel can tell the icon from the background.
    const QColor iconColour(230, 40, 40);
    tray.setIcon(colourIcon(iconColour));
    tray.setToolTip(QStringLiteral("Velvane"));
    tray.show();
    testsupport::ChildProcess host({kTrayHost, "--edge", "top", "--align", "right", "--widthtype", "request",
                                    "--height", "24", "--transparent", "false", "--tint", "0x4080c0"},
                                   outputDir().toStdString());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(testsupport::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kWaitMs));
    // The host embeds the icon after the tray asks: until then the icon's
    // window still sits where it was made. Its place is known once the
    // screen shows the icon there.
    const auto showsIconAt = [&](const QRect& area) {
        // The area is tested before the pixel is read, because an empty rectangle has no centre
        // worth asking for.
        return !area.isEmpty() && screenPixel(area.center()) == iconColour.rgb();
    };
    // The geometry is asked for again at each poll, since it changes when the host takes the icon
    // in.
    ASSERT_TRUE(testsupport::waitFor([&] { return showsIconAt(tray.geometry()); }, kWaitMs))
        << tray.geometry().x() << "," << tray.geometry().y();
    const QRect where = tray.geometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(where));
    EXPECT_GT(where.x(), screen.width() / 2);  // the host sits at the top right
    // Kept as a point of its own, because the geometry is null after destroy while this place on
    // the screen is still watched.
    const QPoint centre = where.center();

    // Flashing: the empty icon lets the host's background through.
    tray.beginFlashIcon();
    tray.on_flashIconTimer_timeout();
    EXPECT_TRUE(testsupport::waitFor([&] { return screenPixel(centre) != iconColour.rgb(); }, kWaitMs));
    tray.on_flashIconTimer_timeout();
    EXPECT_TRUE(testsupport::waitFor([&] { return screenPixel(centre) == iconColour.rgb(); }, kWaitMs));
    tray.stopFlashIcon();

    // Clicks arrive with their reasons; the context one opens a menu at the icon.
    QSignalSpy activated(&tray, &UISystemTray::trayActivated);
    QMenu menu;
    menu.addAction(QStringLiteral("Open the main window"));
    menu.addAction(QStringLiteral("Log out"));
    menu.addAction(QStringLiteral("Quit"));
    QObject::connect(&tray, &UISystemTray::trayActivated, [&](QSystemTrayIcon::ActivationReason reason) {
        // popup returns at once, unlike exec, so the signal handler ends and the waiting below
        // goes on with the menu open.
        if (reason == QSystemTrayIcon::Context)
            menu.popup(tray.geometry().bottomLeft());
    });
    // X11 numbers the left button 1, the middle one 2 and the right one 3, so Trigger, MiddleClick
    // and Context are expected in that order. The right click comes last because the menu it opens
    // would take the clicks after it.
    input.click(centre, 1);
    input.click(centre, 2);
    input.click(centre, 3);
    // The streamed lambda runs only on failure, and lists the numbers of the reasons that did
    // arrive.
    ASSERT_TRUE(testsupport::waitFor([&] { return activated.count() >= 3; }, kWaitMs)) << [&] {
        std::string seen;
        for (const QList<QVariant>& call : activated)
            seen += std::to_string(int(call.at(0).value<QSystemTrayIcon::ActivationReason>())) + " ";
        return seen;
    }();
    EXPECT_EQ(activated.at(0).at(0).value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::Trigger);
    EXPECT_EQ(activated.at(1).at(0).value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(activated.at(2).at(0).value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::Context);
    ASSERT_TRUE(testsupport::waitFor([&] { return menu.isVisible(); }, kWaitMs));
    testsupport::runEventsFor(200);
    // The shot joins icon and menu with a margin, wider on the left to take in more of the host.
    // The icon sits at the top edge, where 4 pixels more would leave the screen, hence the cut to
    // the screen's rectangle.
    const QRect shotArea = where.united(menu.geometry()).adjusted(-120, -4, 4, 4).intersected(screen);
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, shotArea.x(), shotArea.y(), shotArea.width(), shotArea.height());
    EXPECT_TRUE(shot.save(outputDir() + QStringLiteral("/tray.png"), "PNG"));
    // An open popup would take the double click that follows, so it is closed first and the events
    // are run.
    menu.hide();
    testsupport::runEventsFor(100);

    activated.clear();
    input.doubleClick(centre);
    // The first press of a double click may be reported as a Trigger of its own, so DoubleClick is
    // looked for anywhere in the list and not at a fixed index.
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const QList<QVariant>& call : activated) {
            if (call.at(0).value<QSystemTrayIcon::ActivationReason>() == QSystemTrayIcon::DoubleClick)
                return true;
        }
        return false;
    }, kWaitMs));

    // Destroyed: the icon leaves the host.
    tray.destroy();
    // The geometry must be null at once, while the pixel changes only when the host has redrawn.
    EXPECT_TRUE(tray.geometry().isNull());
    EXPECT_TRUE(testsupport::waitFor([&] { return screenPixel(centre) != iconColour.rgb(); }, kWaitMs));
    host.kill();
}
