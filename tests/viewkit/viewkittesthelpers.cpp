/*
 * Writes fixture files into a temporary folder and makes pictures in memory, by filling, painting
 * or rendering an item through a scene of its own.
 */
#include "viewkittesthelpers.h"

#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>

namespace viewkittest {

FixtureDir::FixtureDir() = default;

QString FixtureDir::write(const QString& name, const QByteArray& text) const
{
    const QString file = path(name);
    QFile out(file);
    // A failed open is not reported here; the path is returned all the same, and the test notices
    // when it reads the file.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
    return file;
}

QString FixtureDir::save(const QString& name, const QImage& image) const
{
    const QString file = path(name);
    image.save(file, "PNG");
    return file;
}

QString FixtureDir::path(const QString& name) const
{
    return m_dir.filePath(name);
}

QImage filledImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage paintImage(int width, int height, const std::function<void(QPainter&)>& paint)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    // The painter must let go of the image before it is handed out.
    painter.end();
    return image;
}

QImage renderItem(QGraphicsItem* item, int width, int height)
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, width, height);
    scene.addItem(item);
    const QImage image = paintImage(width, height, [&](QPainter& painter) {
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    });
    // A scene deletes the items it still holds, so the item is taken out first and stays with the
    // caller.
    scene.removeItem(item);
    return image;
}

} // namespace viewkittest
