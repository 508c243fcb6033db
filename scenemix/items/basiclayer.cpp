/*
 * Keeps one drag as a small state machine in the private record: a left press stores the parent's
 * rectangle, the scene position and the region hit, each move event applies one step from them,
 * and the release clears them and announces the result. The region found at the press chooses
 * between moving, ratio resizing and edge resizing. Each step is tested before it is applied, and
 * one that breaks a limit is dropped, not clamped. The arrow keys and fitToHeight test against the
 * same stored rectangle, so they depend on an earlier left press. The stored aspect ratio drives
 * the ratio resize and fitToWidth; free edge resizes rewrite it.
 */
#include "basiclayer.h"

#include "basiclayer_p.h"
#include "cmlayer.h"
#include "layermenu.h"
#include "previewcenterdata.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

// Side of the corner squares and depth of the edge strips. Hit-testing and painting share it, so
// the drawn squares are the ones that react.
constexpr int kHandle = scenemix::tuning::kLayerHandleSizePx;
const QColor kFrameColor(255, 122, 35);

// Drops the fraction toward zero: 99.9 gives 99 and -0.5 gives 0. The value must fit an int.
int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Opposite regions share a cursor because they stretch along the same line. RegionNone takes the
// default, which also restores the arrow when the mouse leaves a handle for the inside.
Qt::CursorShape cursorOf(BasicLayer::ResizeRegion region)
{
    switch (region) {
    case BasicLayer::RegionBottom:
    case BasicLayer::RegionTop: return Qt::SizeVerCursor;
    case BasicLayer::RegionBottomLeft:
    case BasicLayer::RegionTopRight: return Qt::SizeBDiagCursor;
    case BasicLayer::RegionBottomRight:
    case BasicLayer::RegionTopLeft: return Qt::SizeFDiagCursor;
    case BasicLayer::RegionLeft:
    case BasicLayer::RegionRight: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
    }
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

BasicLayer::BasicLayer(QGraphicsItem* parent, PreviewCenterData* center)
    : UIControl(*new BasicLayerPrivate, parent)
{
    init(center);
}

// A kind passes its own record derived from BasicLayerPrivate, so the base and the kind work on
// one object.
BasicLayer::BasicLayer(BasicLayerPrivate& d, QGraphicsItem* parent, PreviewCenterData* center)
    : UIControl(d, parent)
{
    init(center);
}

BasicLayer::~BasicLayer() = default;

// Common to both constructors; the menu made here must exist before a kind's constructor connects
// to its entries.
void BasicLayer::init(PreviewCenterData* center)
{
    BasicLayerPrivate* d = d_func();
    d->center = center;
    setLayout(UIControl::HBox);
    // Closing the widget also deletes it, so no pointer to the layer may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // Without this no hover events arrive and the resize cursors would not appear.
    setAcceptHoverEvents(true);
    setAcceptDrops(false);
    d->menu = new LayerMenu(this);
    // The menu's signals carry no layer; the slots emit them again with this layer as the
    // argument.
    connect(d->menu, &LayerMenu::sigToFirstLayer, this, &BasicLayer::onToFirstLayer);
    connect(d->menu, &LayerMenu::sigToLastLayer, this, &BasicLayer::onTolastLayer);
    connect(d->menu, &LayerMenu::sigLayermgr, this, &BasicLayer::onLayermgr);
}

PreviewCenterData* BasicLayer::centerData() const
{
    return d_func()->center;
}

LayerMenu* BasicLayer::menu() const
{
    return d_func()->menu;
}

// The flag lives in the center, so layers that share one center see a drag of any of them.
bool BasicLayer::isLayerMoving() const
{
    const PreviewCenterData* center = d_func()->center;
    return center && center->layerMoving();
}

void BasicLayer::setLayerMoving(bool moving)
{
    if (PreviewCenterData* center = d_func()->center)
        center->setLayerMoving(moving);
}

// A preview 540 high for a canvas 1080 high gives 0.5. The cast comes before the division so that
// the fraction is kept, and the height test keeps zero out of the divisor.
double BasicLayer::previewScale() const
{
    const PreviewCenterData* center = d_func()->center;
    if (!center || center->canvasSize().height() <= 0)
        return 1.0;
    return static_cast<double>(center->previewSize().height()) / center->canvasSize().height();
}

// Asks only for editable, not for canEditSize, so a layer with a locked size still reports its
// handles.
bool BasicLayer::isOnResizeHandle(const QPointF& pos) const
{
    return d_func()->editable && hitTestRegion(pos) != RegionNone;
}

void BasicLayer::setAspectRatio(double ratio)
{
    d_func()->aspectRatio = ratio;
}

double BasicLayer::aspectRatio() const
{
    return d_func()->aspectRatio;
}

int BasicLayer::layerType() const
{
    return CMLayer::TypeBase;
}

void BasicLayer::setEditable(bool editable)
{
    d_func()->editable = editable;
}

bool BasicLayer::isEditable() const
{
    return d_func()->editable;
}

// The signal carries the rectangle as passed in, not one read back from the item, unlike
// emitResizedPair.
void BasicLayer::setLayerGeometry(const QRectF& rect)
{
    setGeometry(rect);
    Q_EMIT sigResized(rect);
}

void BasicLayer::setEditState(int state)
{
    d_func()->editState = state;
}

int BasicLayer::editState() const
{
    return d_func()->editState;
}

void BasicLayer::setName(const QString& name)
{
    d_func()->name = name;
}

QString BasicLayer::name() const
{
    return d_func()->name;
}

void BasicLayer::setCanEditSize(bool can)
{
    d_func()->canEditSize = can;
}

bool BasicLayer::canEditSize() const
{
    return d_func()->canEditSize;
}

// Empty until the first left press on the layer under a parent, and not refreshed when the parent
// changes size between presses.
QRectF BasicLayer::bounds() const
{
    return d_func()->bounds;
}

void BasicLayer::setItemZValue(double z)
{
    setZValue(z);
}

double BasicLayer::itemZValue() const
{
    return zValue();
}

void BasicLayer::setItemVisible(bool visible)
{
    setVisible(visible);
}

// The plain layer has no menu to open; a right press calls this, and a kind overrides it as
// CameraLayer does.
void BasicLayer::showMenu() {}

void BasicLayer::onToFirstLayer()
{
    Q_EMIT sigToFirstLayer(this);
}

void BasicLayer::onTolastLayer()
{
    Q_EMIT sigToLastLayer(this);
}

void BasicLayer::onLayermgr()
{
    Q_EMIT sigLayermgr(this);
}

// The rectangle is read once, so both signals carry the same one even if a slot of the first
// changes the geometry.
void BasicLayer::emitResizedPair()
{
    const QRectF rect = geometry();
    Q_EMIT sigResizedOk(rect);
    Q_EMIT sigResized(rect);
}

// The first rectangle that contains the point wins, so the order of the table is part of the
// result. If the handle were 8, in a layer of 200 by 100 the point (195, 97) would hit the bottom
// right corner, while (195, 50) would miss the corners and hit the right strip, which starts at
// 192. In a layer too small for separate squares they overlap, and the top left one comes first.
BasicLayer::ResizeRegion BasicLayer::hitTestRegion(const QPointF& pos) const
{
    const QPoint p = pos.toPoint();
    const int w = width();
    const int h = height();
    // Corners before edges; the bottom and right edges reach past the item.
    const struct {
        ResizeRegion region;
        QRect rect;
    } order[] = {
        {RegionTopLeft, QRect(0, 0, kHandle, kHandle)},
        {RegionTopRight, QRect(w - kHandle, 0, kHandle, kHandle)},
        {RegionBottomRight, QRect(w - kHandle, h - kHandle, kHandle, kHandle)},
        {RegionBottomLeft, QRect(0, h - kHandle, kHandle, kHandle)},
        {RegionTop, QRect(0, 0, w, kHandle)},
        {RegionRight, QRect(w - kHandle, 0, w, h)},
        {RegionBottom, QRect(0, h - kHandle, w, h)},
        {RegionLeft, QRect(0, 0, kHandle, h)},
    };
    for (const auto& entry : order) {
        if (entry.rect.contains(p))
            return entry.region;
    }
    return RegionNone;
}

// Touching the bounds is allowed, passing them is not. With a parent 640 wide, a layer 100 wide at
// x 535 may move by 5, to end at 640, but a step of 10 would end at 645 and is dropped together
// with its vertical part.
void BasicLayer::moveLayerBy(const QPointF& delta)
{
    BasicLayerPrivate* d = d_func();
    const QRectF& b = d->bounds;
    const double x = pos().x();
    const double y = pos().y();
    const int w = width();
    const int h = height();
    // The bounds start at the parent's origin: these are the parent's edges.
    if (x + delta.x() < b.left() || y + delta.y() < b.top() || x + w + delta.x() > b.width() - b.left() ||
        y + h + delta.y() > b.height() - b.top())
        return;
    // Set only during a press, since the release is what clears the flag; an arrow key would leave
    // it set.
    if (d->pressed)
        setLayerMoving(true);
    setX(x + delta.x());
    setY(y + delta.y());
}

// Makes the shape left by a free edge resize the one that later ratio resizes keep. A height of
// zero leaves the old ratio.
void BasicLayer::updateRatioFromSize()
{
    if (height() > 0)
        d_func()->aspectRatio = static_cast<double>(width()) / height();
}

// A positive dx moves the edge right and narrows the layer. Position and width change together so
// that the right edge stays: x 10 and width 200 with dx 15 become x 25 and width 185, both ending
// at 210. With a fractional dx the width is truncated, and the right edge may shift by less than a
// pixel.
void BasicLayer::resizeLeftEdge(double dx)
{
    const QRectF& b = d_func()->bounds;
    const int w = width();
    const double x = pos().x();
    // The minimum is exclusive: a width equal to it is already refused.
    if (w - dx <= scenemix::tuning::kLayerMinEdgeSideExclusivePx || x + dx < b.left())
        return;
    setX(x + dx);
    setWidth(truncated(w - dx));
    updateRatioFromSize();
}

// The left edge is fixed, so only the width changes; a positive dx widens.
void BasicLayer::resizeRightEdge(double dx)
{
    const QRectF& b = d_func()->bounds;
    const int w = width();
    if (w + dx <= scenemix::tuning::kLayerMinEdgeSideExclusivePx || pos().x() + w + dx > b.width() - b.left())
        return;
    setWidth(truncated(w + dx));
    updateRatioFromSize();
}

// As for the left edge: y and height change together to hold the bottom edge.
void BasicLayer::resizeTopEdge(double dy)
{
    const QRectF& b = d_func()->bounds;
    const int h = height();
    const double y = pos().y();
    if (h - dy <= scenemix::tuning::kLayerMinEdgeSideExclusivePx || y + dy < b.top())
        return;
    setY(y + dy);
    setHeight(truncated(h - dy));
    updateRatioFromSize();
}

// Also does the work of fitToHeight, so the minimum and the bounds apply there too.
void BasicLayer::resizeBottomEdge(double dy)
{
    const QRectF& b = d_func()->bounds;
    const int h = height();
    if (h + dy <= scenemix::tuning::kLayerMinEdgeSideExclusivePx || pos().y() + h + dy > b.height() - b.top())
        return;
    setHeight(truncated(h + dy));
    updateRatioFromSize();
}

// At a corner the two edges are independent: when one is stopped by a limit the other still
// follows the mouse, so the layer slides along its bounds.
void BasicLayer::resizeEdges(ResizeRegion region, const QPointF& delta)
{
    switch (region) {
    case RegionBottom: resizeBottomEdge(delta.y()); break;
    case RegionBottomLeft:
        resizeLeftEdge(delta.x());
        resizeBottomEdge(delta.y());
        break;
    case RegionBottomRight:
        resizeRightEdge(delta.x());
        resizeBottomEdge(delta.y());
        break;
    case RegionTop: resizeTopEdge(delta.y()); break;
    case RegionTopLeft:
        resizeLeftEdge(delta.x());
        resizeTopEdge(delta.y());
        break;
    case RegionTopRight:
        resizeTopEdge(delta.y());
        resizeRightEdge(delta.x());
        break;
    case RegionLeft: resizeLeftEdge(delta.x()); break;
    case RegionRight: resizeRightEdge(delta.x()); break;
    default: break;
    }
}

// The scale is the distance from anchor to target divided by that from anchor to corner. A layer
// of 400 by 300 dragged at the bottom right has a reach of 500; the mouse at (600, 450) is 750
// from the anchor, so s is 1.5 and the size becomes 600 by 450. Only the distance counts: the
// mouse at (750, 0) gives the same size. The stored ratio is not recomputed from the truncated
// sides, so rounding does not bend the shape during a long drag.
void BasicLayer::resizeKeepingRatio(ResizeRegion region, const QPointF& m)
{
    const QRectF& b = d_func()->bounds;
    const double w = width();
    const double h = height();
    // Anchor A stays in place; corner O of the layer is dragged to N.
    QPointF anchor;
    QPointF corner;
    QPointF target;
    // Points are in the layer's own coordinates. An edge borrows one of its corners and takes only
    // the mouse coordinate across the edge, so sliding along the edge changes nothing.
    switch (region) {
    case RegionBottom: anchor = {w, 0}; corner = {0, h}; target = {0, m.y()}; break;
    case RegionBottomLeft: anchor = {w, 0}; corner = {0, h}; target = m; break;
    case RegionBottomRight: anchor = {0, 0}; corner = {w, h}; target = m; break;
    case RegionTop: anchor = {0, h}; corner = {w, 0}; target = {w, m.y()}; break;
    case RegionTopLeft: anchor = {w, h}; corner = {0, 0}; target = m; break;
    case RegionTopRight: anchor = {0, h}; corner = {w, 0}; target = m; break;
    case RegionLeft: anchor = {w, h}; corner = {0, 0}; target = {m.x(), 0}; break;
    case RegionRight: anchor = {0, 0}; corner = {w, h}; target = {m.x(), h}; break;
    default: return;
    }
    const double reach = distance(corner, anchor);
    // A layer without extent has no diagonal to scale, and the division below would fail.
    if (reach <= 0.0)
        return;
    const double s = distance(target, anchor) / reach;
    const double r = d_func()->aspectRatio;
    int newWidth;
    int newHeight;
    // The longer side is scaled and the other derived from it through the ratio, before
    // truncation, so the rounding of one does not enter the other.
    if (r <= 1.0) {
        newHeight = truncated(h * s);
        newWidth = truncated(h * s * r);
    } else {
        newWidth = truncated(w * s);
        newHeight = truncated(w * s / r);
    }
    // The offset that keeps the anchor where it was.
    QPointF offset;
    // Regions anchored at the top left need no offset and fall to the default. For RegionLeft,
    // shrinking 400 by 300 to 200 by 150 shifts the layer by (200, 150), which holds the bottom
    // right corner.
    switch (region) {
    case RegionBottom:
    case RegionBottomLeft: offset = {w - newWidth, 0}; break;
    case RegionTop:
    case RegionTopRight: offset = {0, h - newHeight}; break;
    case RegionTopLeft:
    case RegionLeft: offset = {w - newWidth, h - newHeight}; break;
    default: break;
    }
    const double x = pos().x() + offset.x();
    const double y = pos().y() + offset.y();
    const int minSide = scenemix::tuning::kLayerMinRatioSidePx;
    // The complete result is tested before any setter runs, so a refused step leaves size and
    // position untouched.
    if (x < 0.0 || y < 0.0 || newWidth < minSide || newHeight < minSide || x + newWidth > b.width() ||
        y + newHeight > b.height())
        return;
    setWidth(newWidth);
    setHeight(newHeight);
    setX(x);
    setY(y);
}

// Only x is reset: 12.75 becomes 0.75, and y stays. When the layer is shrunk, fitToWidth emits its
// own pair of signals before the one here.
void BasicLayer::fitToCanvas(const QSize& canvas)
{
    if (d_func()->pressed)
        setLayerMoving(true);
    const double x = pos().x();
    setX(x - std::trunc(x));
    if (canvas.width() < width())
        fitToWidth(static_cast<unsigned>(std::max(0, canvas.width())));
    emitResizedPair();
}

// A layer of 150 by 200 with ratio 0.75 fitted to 75 gets height 200 * 75 / 150 = 100 and then
// width 75. For a wide layer the width is taken as given and the height follows from the ratio. A
// layer of width zero is not resized, yet the signals still go out.
void BasicLayer::fitToWidth(unsigned width)
{
    const double w = this->width();
    const double h = height();
    if (w > 0.0) {
        // Scaled by width / w, multiplied out so that the leading side comes
        // out exact.
        const double r = d_func()->aspectRatio;
        if (r <= 1.0) {
            const double newHeight = h * width / w;
            resize(truncated(newHeight * r), truncated(newHeight));
        } else {
            resize(static_cast<int>(width), truncated(width / r));
        }
    }
    emitResizedPair();
}

// Turns the wanted height into an edge step: from 300 to 330 is a dy of 30. The ratio changes with
// it, and the signals go out even when the step is refused.
void BasicLayer::fitToHeight(unsigned height)
{
    resizeBottomEdge(static_cast<double>(height) - size().height());
    emitResizedPair();
}

// Uses the parent's present rectangle, not the stored bounds, so it needs no earlier press. A
// layer whose content already fits returns at once with size and signals untouched.
bool BasicLayer::fitInsideParent()
{
    QSize content;
    contentSize(content);
    if (layerType() == CMLayer::TypeText)
        content += QSize(static_cast<int>(scenemix::tuning::kTextMarginWidth),
                         static_cast<int>(scenemix::tuning::kTextMarginHeight));
    const QGraphicsItem* parent = parentItem();
    if (!parent)
        return false;
    const QRectF area = parent->boundingRect();
    const double x = pos().x();
    const double y = pos().y();
    // Negative when the content sticks out. At x 600 with content 100 wide in a parent 640 wide it
    // is -60, and the layer moves to 540. Content 700 wide would need x at -60, left of the
    // parent, so the result is true.
    const double overflowX = area.width() - truncated(x + content.width());
    const double overflowY = area.height() - truncated(y + content.height());
    if (overflowX >= 0.0 && overflowY >= 0.0)
        return false;
    if (x + overflowX < area.left())
        return true;
    if (overflowX < 0.0)
        setX(x + overflowX);
    // By now the horizontal shift may already have been applied, so a true result does not mean an
    // unmoved layer.
    if (y + overflowY < area.top())
        return true;
    if (overflowY < 0.0)
        setY(y + overflowY);
    resize(content);
    Q_EMIT sigResized(geometry());
    return false;
}

// The item's own size; virtual so that fitInsideParent works with whatever a kind counts as its
// content.
void BasicLayer::contentSize(QSize& size) const
{
    size = QSize(width(), height());
}

// Lays the text out in a temporary item outside any scene. No text width is set, so lines break
// only where the text itself breaks, and plain text keeps markup from being interpreted.
void BasicLayer::measureText(const QFont& font, const QString& text, QSize& size) const
{
    QGraphicsTextItem probe;
    probe.setFont(previewFont(font));
    probe.setPlainText(text);
    const QRectF rect = probe.boundingRect();
    size = QSize(truncated(rect.width()), truncated(rect.height()));
}

// Scales by the widths, while previewScale uses the heights. A 24 point font on a canvas 1920 wide
// shown 960 wide becomes 12 points. A font sized in pixels reports a point size of -1 and is
// returned unscaled.
QFont BasicLayer::previewFont(const QFont& font) const
{
    QFont scaled(font);
    const PreviewCenterData* center = d_func()->center;
    if (!center || center->canvasSize().width() <= 0 || font.pointSize() <= 0)
        return scaled;
    const int points = truncated(static_cast<double>(center->previewSize().width()) /
                                 center->canvasSize().width() * font.pointSize());
    if (points >= 1)
        scaled.setPointSize(points);
    return scaled;
}

QSizeF BasicLayer::fitSize(int sourceWidth, int sourceHeight, const QSizeF& box)
{
    return scenegeometry::fitSize(sourceWidth, sourceHeight, box);
}

// Draws only the frame, so a kind paints its content first and calls this last to keep the frame
// on top.
void BasicLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const BasicLayerPrivate* d = d_func();
    if (!d->editable || (d->editState != EditPending && d->editState != EditActive))
        return;
    const int w = width();
    const int h = height();
    painter->save();
    painter->setPen(kFrameColor);
    // Leaves the handle squares as outlines, with the content visible through them.
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(0, 0, w, 0);
    painter->drawLine(w, 0, w, h);
    painter->drawLine(w, h, 0, h);
    painter->drawLine(0, h, 0, 0);
    if (d->canEditSize) {
        painter->drawRect(0, 0, kHandle, kHandle);
        painter->drawRect(w - kHandle, 0, kHandle, kHandle);
        painter->drawRect(w - kHandle, h - kHandle, kHandle, kHandle);
        painter->drawRect(0, h - kHandle, kHandle, kHandle);
    }
    painter->restore();
}

void BasicLayer::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    UIControl::hoverEnterEvent(event);
}

void BasicLayer::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The editable flag does not matter here: a locked layer still shows
    // where its handles are.
    if (d_func()->canEditSize)
        setCursor(cursorOf(hitTestRegion(event->pos())));
    UIControl::hoverMoveEvent(event);
}

void BasicLayer::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    UIControl::hoverLeaveEvent(event);
}

// Moves by one unit per key event. Keys without a meaning here are accepted as well, so they do
// not travel on to the parent item.
void BasicLayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: moveLayerBy(QPointF(-1, 0)); break;
    case Qt::Key_Up: moveLayerBy(QPointF(0, -1)); break;
    case Qt::Key_Right: moveLayerBy(QPointF(1, 0)); break;
    case Qt::Key_Down: moveLayerBy(QPointF(0, 1)); break;
    default: break;
    }
    event->accept();
}

void BasicLayer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    BasicLayerPrivate* d = d_func();
    if (!d->editable) {
        event->ignore();  // the container selects it
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Taken anew at each left press because the parent may have been resized. It is in the
        // parent's coordinates, as pos() is.
        if (const QGraphicsItem* parent = parentItem())
            d->bounds = parent->boundingRect();
        event->accept();
        d->lastScenePos = event->scenePos();
        // Fixed for the whole drag: the region does not change when the mouse runs ahead of the
        // edge.
        d->resizeRegion = hitTestRegion(event->pos());
        d->pressed = true;
        Q_EMIT activeChanged(this);
    } else if (event->button() == Qt::RightButton) {
        // Announced before the menu opens, so listeners know the active layer by the time an entry
        // is chosen.
        Q_EMIT activeChanged(this);
        event->accept();
        showMenu();
    } else {
        event->ignore();
    }
}

void BasicLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    BasicLayerPrivate* d = d_func();
    if (!d->editable) {
        event->ignore();
        return;
    }
    // Only a left press drags; a right press opened the menu.
    if (!d->pressed)
        return;
    // Both points in the layer's coordinates as they are now.
    const QPointF delta = event->pos() - mapFromScene(d->lastScenePos);
    // Stored even if the step is then refused. The lost motion is not made up later, so the layer
    // moves again as soon as the mouse turns back from the bounds.
    d->lastScenePos = event->scenePos();
    if (d->resizeRegion == RegionNone) {
        setCursor(Qt::SizeAllCursor);
        moveLayerBy(delta);
        return;
    }
    // A press on a handle or edge of a layer with a locked size does nothing; it does not fall
    // back to moving.
    if (!d->canEditSize)
        return;
    // The comparison is exact, so Shift with a further modifier resizes with the ratio kept. Edges
    // take the step since the last event, the ratio resize the mouse position itself.
    if (event->modifiers() == Qt::ShiftModifier)
        resizeEdges(d->resizeRegion, delta);
    else
        resizeKeepingRatio(d->resizeRegion, event->pos());
}

// The flags are cleared before the signals, so a slot that moves the layer is reported through
// sigPosChanged again. A click without any motion emits the pair too.
void BasicLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    BasicLayerPrivate* d = d_func();
    d->resizeRegion = RegionNone;
    if (d->pressed) {
        setLayerMoving(false);
        d->pressed = false;
        emitResizedPair();
    }
    event->accept();
}

// Qt delivers this in place of the second press, so pressed stays false and the release that
// follows emits no geometry signals.
void BasicLayer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT editLayer(this);
        return;
    }
    event->ignore();
}

QVariant BasicLayer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    const QVariant result = UIControl::itemChange(change, value);
    // After the widget took the new position, so the rectangle is current.
    if (change == ItemPositionHasChanged && !d_func()->pressed)
        Q_EMIT sigPosChanged(QRectF(pos(), size()));
    return result;
}

// Nothing follows from a size change as such: the aspect ratio is updated by the edge resizes, not
// here.
void BasicLayer::resizeEvent(QGraphicsSceneResizeEvent*) {}
