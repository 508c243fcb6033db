/*
 * Grabs a part of the primary screen and writes it as a PNG into a folder made on demand.
 */
#include "screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace viewkittest {

QString screenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

bool saveScreenshot(const QRect& area, const QString& name)
{
    // Window id 0 stands for the whole screen, so whatever covers the area is in the picture too.
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(screenshotPath(name), "PNG");
}

QRect aroundWindow(const QWidget* window, int margin)
{
    // With a margin of 8, a 100 x 50 window gives an area of 116 x 66.
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(-margin, -margin, margin, margin);
}

} // namespace viewkittest
