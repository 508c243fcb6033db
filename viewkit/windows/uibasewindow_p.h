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

    // A press on the caption or a border moves or resizes the window only
    // once the pointer moves with the button held, so a tap (press and
    // release at once) starts nothing. Then the window system does it where
    // it can (System), else the window does it by hand (Move, Resize).
    enum class FrameDrag { None, Pressed, System, Move, Resize };
    FrameDrag frameDrag = FrameDrag::None;
    Qt::Edges dragEdges;
    QPoint dragStartGlobal;
    QRect dragStartGeometry;
    bool edgeCursorShown = false;
    bool cornerMaskSet = false;
    // Where a window that places itself goes back to from maximised.
    QRect restoreGeometry;
};
