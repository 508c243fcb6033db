/*
 * Shows a picture in a child pixmap item, centred and scaled, with a frame control as a second
 * child above it. The unscaled pixmap is kept in the private record, and layoutPicture derives the
 * shown one from it when the pixmap or the control's size changes. Mask and tint share the picture
 * item's single effect slot, so setting one replaces the other. Mouse and hover events arrive at
 * this control, which passes the pressed and hovered states on to the frame and emits the signals.
 */
#include "uiimagecontrol.h"

#include "uiframecontrol.h"
#include "uigraphicsmaskeffect.h"
#include "uiimagecontrol_p.h"

#include <QCursor>
#include <QGraphicsColorizeEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

TypeElement<UIControlCreator> UIImageControl::s_creatorUIImageControl(L"UIImageControl",
                                                                      &UIImageControl::creatorOfUIImageControl);

UIImageControl::UIImageControl(QGraphicsItem* parent)
    : UIControl(*new UIImageControlPrivate, parent)
{
    init();
}

UIImageControl::UIImageControl(UIImageControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIImageControl::~UIImageControl() = default;

void UIImageControl::init()
{
    UIImageControlPrivate* d = d_func();
    d->picture = new QGraphicsPixmapItem(this);
    d->picture->setTransformationMode(Qt::SmoothTransformation);
    // Created after the picture, so it is drawn above it.
    d->borderFrame = new UIFrameControl(this);
    d->borderFrame->setFrameType(FrameDrawer::NinePieces);
    // The frame lies over the picture, so it must let presses through to this control.
    d->borderFrame->setAcceptedMouseButtons(Qt::NoButton);
    setAcceptedMouseButtons(Qt::LeftButton);
}

UIControl* UIImageControl::creatorOfUIImageControl(UIControl* parent)
{
    return new UIImageControl(parent);
}

void UIImageControl::setPixmap(const QPixmap& pixmap)
{
    UIImageControlPrivate* d = d_func();
    d->imagePath.clear();
    d->pixmap = pixmap;
    // layoutPicture returns early while the control has no size, so the picture item gets the
    // unscaled pixmap first.
    d->picture->setPixmap(pixmap);
    setPreferredSize(pixmap.size());
    layoutPicture();
}

void UIImageControl::setImagePath(const QString& path)
{
    setPixmap(QPixmap(path));
    // setPixmap clears the path, so it is stored afterwards.
    d_func()->imagePath = path;
}

bool UIImageControl::setImageData(const QByteArray& data)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(data))
        return false;
    setPixmap(pixmap);
    return true;
}

QPixmap UIImageControl::pixmap() const
{
    return d_func()->picture->pixmap();
}

QString UIImageControl::imagePath() const
{
    return d_func()->imagePath;
}

void UIImageControl::setBorderImagePath(const QString& path)
{
    d_func()->borderFrame->setImage(path);
}

QString UIImageControl::borderImagePath() const
{
    return d_func()->borderFrame->imagePath();
}

void UIImageControl::setBorderMargins(const QMargins& margins)
{
    d_func()->borderMargins = margins;
}

QMargins UIImageControl::borederMargins() const
{
    return d_func()->borderMargins;
}

void UIImageControl::setMaskPath(const QString& path)
{
    UIImageControlPrivate* d = d_func();
    d->maskPath = path;
    auto* effect = new UIGraphicsMaskEffect;
    effect->setMask(QPixmap(path));
    d->picture->setGraphicsEffect(effect);  // deletes the previous effect
}

QString UIImageControl::maskPath() const
{
    return d_func()->maskPath;
}

void UIImageControl::setEffectColor(const QColor& color)
{
    UIImageControlPrivate* d = d_func();
    d->effectColor = color;
    if (color == QColor(Qt::transparent)) {
        d->picture->setGraphicsEffect(nullptr);
        return;
    }
    // An existing tint is reused; the cast gives null for a mask effect or none at all, and a new
    // effect then takes the slot.
    auto* colorize = qobject_cast<QGraphicsColorizeEffect*>(d->picture->graphicsEffect());
    if (!colorize) {
        colorize = new QGraphicsColorizeEffect;
        d->picture->setGraphicsEffect(colorize);
    }
    colorize->setColor(color);
}

QColor UIImageControl::effectColor() const
{
    return d_func()->effectColor;
}

void UIImageControl::setHandHover(bool on)
{
    d_func()->handHover = on;
    // Hover delivery, drag flag and cursor switch together; turning this off sets DragWithParent
    // whatever flag was set before.
    setAcceptHoverEvents(on);
    if (on) {
        setDragFlag(NotDrag);
        setCursor(Qt::PointingHandCursor);
    } else {
        setDragFlag(DragWithParent);
        unsetCursor();
    }
}

bool UIImageControl::handHover() const
{
    return d_func()->handHover;
}

void UIImageControl::setScaleFlag(ScaleFlag flag)
{
    d_func()->scaleFlag = flag;
}

UIImageControl::ScaleFlag UIImageControl::scaleFlag() const
{
    return d_func()->scaleFlag;
}

// Scales from the kept original, never from the shown pixmap, so losses do not add up over
// repeated resizing. With a 200 x 100 pixmap in a 100 x 100 control, keeping the ratio gives 100 x
// 50 at (0, 25) and ignoring it fills the control. The normal rule only shrinks: a 40 x 20 pixmap
// keeps its size and sits at (30, 40).
void UIImageControl::layoutPicture()
{
    UIImageControlPrivate* d = d_func();
    const QRectF bounds(QPointF(0, 0), size());
    if (bounds.isEmpty() || d->pixmap.size().isEmpty())
        return;
    const QSize target = bounds.size().toSize();
    QPixmap shown = d->picture->pixmap();
    switch (d->scaleFlag) {
    case ScaleKeepRatio:
        shown = d->pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        break;
    case ScaleIgnoreRatio:
        shown = d->pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        break;
    case ScaleNormal:
        if (d->pixmap.width() > target.width() || d->pixmap.height() > target.height())
            shown = d->pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else
            shown = d->pixmap;
        break;
    }
    d->picture->setPixmap(shown);
    d->picture->setPos((bounds.width() - shown.width()) / 2, (bounds.height() - shown.height()) / 2);
    const QMargins& m = d->borderMargins;
    // Each margin is added to its edge's coordinate, so negative left and top move the frame
    // outwards: (-4, -4, 4, 4) on a 100 x 100 control gives 108 x 108 starting at (-4, -4).
    d->borderFrame->setGeometry(bounds.adjusted(m.left(), m.top(), m.right(), m.bottom()));
}

void UIImageControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    layoutPicture();
}

void UIImageControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        UIControl::mousePressEvent(event);
        return;
    }
    d_func()->borderFrame->setPressed(true);
    // Accepting makes this item the mouse grabber, so the release is delivered here even outside
    // the control.
    event->accept();
}

void UIImageControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    d_func()->borderFrame->setPressed(false);
    // Releasing outside cancels the click. The signal comes last, after the frame has left its
    // pressed state.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        Q_EMIT clicked();
}

void UIImageControl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT clicked();
        break;
    default:
        UIControl::keyPressEvent(event);
        break;
    }
}

void UIImageControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverEnterEvent(event);
    d_func()->borderFrame->setHovered(true);
    Q_EMIT entered();
}

void UIImageControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    d_func()->borderFrame->setHovered(false);
    Q_EMIT leaved();
}
