#pragma once
// Private record of UIBaseWindow; UIWindowPrivate derives from it.

#include "uibasewindow.h"

#include <QEventLoop>
#include <QPointer>
#include <QRect>

class QGraphicsScene;
class UIFrameControl;
class UIWindowShadow;

class VIEWKIT_EXPORT UIBaseWindowPrivate {
public:
    UIBaseWindowPrivate() = default;
    virtual ~UIBaseWindowPrivate();
    UIBaseWindowPrivate(const UIBaseWindowPrivate&) = delete;
    UIBaseWindowPrivate& operator=(const UIBaseWindowPrivate&) = delete;

    QWidget* q = nullptr;
    QGraphicsScene* scene = nullptr;
    UIFrameControl* backgroundFrame = nullptr;
    UIControl* realRoot = nullptr;
    UIControl* contentRoot = nullptr;
    QSize defaultSize = QSize(0, 0);
    QString windowIcon;
    QColor backgroundColor = QColor(39, 39, 39, 255);
    bool roundCorner = true;
    QPointer<UIWindowShadow> shadow;
    QPointer<QEventLoop> modalLoop;

    // Moving and resizing by hand, when the window system will not do it
    // (no window manager, or a platform without system moves).
    enum class FrameDrag { None, Move, Resize };
    FrameDrag frameDrag = FrameDrag::None;
    Qt::Edges dragEdges;
    QPoint dragStartGlobal;
    QRect dragStartGeometry;
    bool edgeCursorShown = false;
    bool cornerMaskSet = false;
    // Where a window that places itself goes back to from maximised.
    QRect restoreGeometry;
};
