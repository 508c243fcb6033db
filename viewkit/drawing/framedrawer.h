#pragma once
// Draws a frame image into a rectangle: by its own markers when it has them,
// otherwise by its frame type (thirds of the image as corners and edges).

#include "viewkit_global.h"

#include <QMargins>
#include <QString>

#include <memory>

class QPainter;
class QPixmap;
class QRect;
class FrameDrawerPrivate;

class VIEWKIT_EXPORT FrameDrawer {
public:
    enum FrameType : int {
        OnePiece = 1,
        ThreePiecesHorizontal = 2,
        ThreePiecesHorizontalMid = 3,
        ThreePiecesVertical = 4,
        ThreePiecesVerticalMid = 5,
        NinePieces = 6,
    };

    FrameDrawer(const QString& path, FrameType type);
    FrameDrawer(const QPixmap& pixmap, FrameType type);
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // "OnePiece" for a value outside the table.
    static QString typeToString(FrameType type);
    // Exact, case-sensitive; OnePiece for any other text.
    static FrameType stringToType(const QString& name);

    // Non-zero margins restrict painting to the band between rect and rect
    // shrunk by them.
    void paint(QPainter* painter, const QRect& rect, const QMargins& margins, int subIndex) const;

private:
    std::unique_ptr<FrameDrawerPrivate> m_d;
};
