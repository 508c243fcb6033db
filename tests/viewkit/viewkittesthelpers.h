#pragma once
// Small fixtures for the toolkit's tests: layout files in a temporary folder,
// frame images drawn pixel by pixel, and painting into images.

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QGraphicsItem;
class QPainter;

namespace viewkittest {

// A temporary folder that keeps the files a test writes.
class FixtureDir {
public:
    FixtureDir();
    // Writes text (UTF-8) to name in the folder and returns the path.
    QString write(const QString& name, const QByteArray& text) const;
    // Saves an image as PNG under name and returns the path.
    QString save(const QString& name, const QImage& image) const;
    QString path(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// An ARGB32 image filled with one colour.
QImage filledImage(int width, int height, QColor color);

// Paints into a transparent ARGB32 image of the given size.
QImage paintImage(int width, int height, const std::function<void(QPainter&)>& paint);

// Renders an item (and its children) alone in a scene of the given size.
QImage renderItem(QGraphicsItem* item, int width, int height);

} // namespace viewkittest
