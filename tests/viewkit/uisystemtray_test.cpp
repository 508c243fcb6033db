/*
 * Tests the tray class where no tray host is needed: flashing, logging, activations passed on, and
 * calls made after destroy. Each test builds its own UISystemTray and looks at the QSystemTrayIcon
 * that the tray holds as a child object, so both the result and the simulated input go through
 * that child. The flash timer's slot is called by hand, so the phases change exactly when a test
 * asks and not with the clock.
 */
#include "uisystemtray.h"

#include "qtmessagecapture.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QIcon colourIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QSystemTrayIcon* trayIconOf(UISystemTray& tray)
{
    // Gives null when the tray has no such child, which the destroy test relies on.
    return tray.findChild<QSystemTrayIcon*>();
}

// What the tray icon shows: the given icon, or the empty one.
enum Shown { Icon, Empty, Other };
// Cache keys are compared first: copies of a QIcon share a key, while icons built separately have
// different ones. Pixels are read only when the keys differ, and one pixel that is not fully
// transparent makes the result Other. A null pixmap has no pixels to fail on, so it is sorted out
// at the end and cannot pass as Empty.
Shown shown(UISystemTray& tray, const QIcon& icon)
{
    const qint64 key = trayIconOf(tray)->icon().cacheKey();
    if (key == icon.cacheKey())
        return Icon;
    const QPixmap pixmap = trayIconOf(tray)->icon().pixmap(16, 16);
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return Other;
        }
    }
    return pixmap.isNull() ? Other : Empty;
}

} // namespace

TEST(UISystemTray, TheEmptyIconIsAnIconFile)
{
    const QIcon empty(QStringLiteral(":/theme/gui_empty_icon_16.ico"));
    EXPECT_TRUE(empty.availableSizes().contains(QSize(16, 16)));
    const QImage image = empty.pixmap(16, 16).toImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    // The middle pixel must be transparent, so that the blank phase lets the background through.
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 0);
}

TEST(UISystemTray, FlashingAlternatesWithTheEmptyIcon)
{
    UISystemTray tray;
    const QIcon icon = colourIcon(Qt::red);
    tray.setIcon(icon);
    tray.setToolTip(QStringLiteral("Velvane"));
    EXPECT_EQ(trayIconOf(tray)->toolTip(), QStringLiteral("Velvane"));
    EXPECT_EQ(shown(tray, icon), Icon);

    tray.beginFlashIcon();
    EXPECT_TRUE(tray.isFlashingIcon());
    EXPECT_EQ(shown(tray, icon), Icon);
    // Flashing begins with the real icon still showing, so the first tick blanks it. Three ticks
    // end on Empty, which means stopFlashIcon has to bring the icon back itself.
    const Shown ticks[] = {Empty, Icon, Empty};
    for (Shown expected : ticks) {
        tray.on_flashIconTimer_timeout();
        EXPECT_EQ(shown(tray, icon), expected);
    }
    tray.stopFlashIcon();
    EXPECT_FALSE(tray.isFlashingIcon());
    EXPECT_EQ(shown(tray, icon), Icon);

    // A new icon while flashing shows at once; the next tick blanks it.
    tray.beginFlashIcon();
    tray.on_flashIconTimer_timeout();
    const QIcon message = colourIcon(Qt::blue);
    tray.setIcon(message);
    EXPECT_EQ(shown(tray, message), Icon);
    tray.on_flashIconTimer_timeout();
    EXPECT_EQ(shown(tray, message), Empty);
    tray.on_flashIconTimer_timeout();
    EXPECT_EQ(shown(tray, message), Icon);

    // Showing during an empty phase shows the empty icon (the rule holds).
    tray.on_flashIconTimer_timeout();
    tray.show();
    EXPECT_EQ(shown(tray, message), Empty);
}

TEST(UISystemTray, WithoutAHostShowingLogsOnceAndDoesNotWait)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    UISystemTray tray;
    tray.setIcon(colourIcon(Qt::red));
    testsupport::QtMessageCapture messages;
    QElapsedTimer clock;
    clock.start();
    tray.show();
    tray.show();
    // The limit covers both calls, so waiting a second or more for a host would fail here.
    EXPECT_LT(clock.elapsed(), 1000);
    int lines = 0;
    for (const QString& line : messages.messages())
        lines += line.contains(QStringLiteral("no system tray")) ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(tray.geometry().isEmpty());
    tray.hide();
}

TEST(UISystemTray, ActivationsArePassedOnWithTheirReason)
{
    UISystemTray tray;
    QSignalSpy activated(&tray, &UISystemTray::trayActivated);
    const QSystemTrayIcon::ActivationReason reasons[] = {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context,
                                                         QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick};
    // Emitting the child's own signal takes the place of real clicks, which would need a host.
    for (QSystemTrayIcon::ActivationReason reason : reasons)
        Q_EMIT trayIconOf(tray)->activated(reason);
    ASSERT_EQ(activated.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(activated.at(i).at(0).value<QSystemTrayIcon::ActivationReason>(), reasons[i]);
}

TEST(UISystemTray, AfterDestroyNothingIsLeftToCall)
{
    UISystemTray tray;
    tray.beginFlashIcon();
    tray.destroy();
    // No events run in between, so the child must be gone by the time destroy returns.
    EXPECT_EQ(trayIconOf(tray), nullptr);
    EXPECT_FALSE(tray.isFlashingIcon());
    EXPECT_TRUE(tray.geometry().isNull());
    // Each of these calls must cope with the missing icon, and destroy may be repeated. Reaching
    // the end is the check.
    tray.show();
    tray.setIcon(colourIcon(Qt::red));
    tray.setToolTip(QStringLiteral("gone"));
    tray.on_flashIconTimer_timeout();
    tray.stopFlashIcon();
    tray.hide();
    tray.destroy();
}
