/*
 * Turns mouse positions into a value, and the value into the geometry of three child frames.
 * Press, drag and release go through setValueFrom() and valueAt() to setValue(), which clamps,
 * lays the parts out and emits valueChanged. relayout() alone places the parts, from the value,
 * range, sizes and orientation held in the private object. The dragging flag, set by a press on
 * the thumb, decides whether mouse moves count.
 */
#include "uislidercontrol.h"

#include "uicontrol_p.h"
#include "uiframecontrol.h"
#include "valuerange.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QStringList>
#include <QWidget>

TypeElement<UIControlCreator> UISliderControl::s_creatorUISliderControl(L"UISliderControl",
                                                                        &UISliderControl::creatorOfUISliderControl);

namespace {

const QString kGrooveImage = QStringLiteral(":/theme/gui_slider_background.png");
const QString kFilledImage = QStringLiteral(":/theme/gui_slider_selected_part.png");
const QString kThumbImage = QStringLiteral(":/theme/gui_slider_thumb.png");
constexpr int kDefaultSliderSize = 6;
constexpr QSize kDefaultThumbSize(14, 14);
// The thumb may stand out this far past either end of the groove.
constexpr int kThumbOverhang = 2;
// The tooltip widget keeps this distance from the slider.
constexpr int kToolTipGap = 8;

} // namespace

class UISliderControlPrivate : public UIControlPrivate {
public:
    UIFrameControl* groove = nullptr;
    UIFrameControl* filled = nullptr;
    UIFrameControl* thumb = nullptr;
    int value = 0;
    int minimum = 0;
    int maximum = 100;
    int sliderSize = kDefaultSliderSize;
    Qt::Orientation orientation = Qt::Horizontal;
    QSize thumbSize = kDefaultThumbSize;
    bool dragging = false;
    // Becomes null by itself when the caller deletes the widget, so a null test before each use is
    // enough.
    QPointer<QWidget> toolTipWidget;
};

UISliderControl::UISliderControl(QGraphicsItem* parent)
    : UIControl(*new UISliderControlPrivate, parent)
{
    UISliderControlPrivate* d = d_func();
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setDragFlag(NotDrag);
    // Siblings with equal z values are painted in the order they were added, so this order puts
    // the filled part over the groove and the thumb over both.
    d->groove = new UIFrameControl(kGrooveImage, FrameDrawer::NinePieces, this);
    d->filled = new UIFrameControl(kFilledImage, FrameDrawer::NinePieces, this);
    d->thumb = new UIFrameControl(kThumbImage, FrameDrawer::NinePieces, this);
    // Parts that accept no button let presses through to the slider, which needs them in its own
    // coordinates.
    for (UIFrameControl* part : {d->groove, d->filled, d->thumb})
        part->setAcceptedMouseButtons(Qt::NoButton);
}

UISliderControl::~UISliderControl() = default;

UIControl* UISliderControl::creatorOfUISliderControl(UIControl* parent)
{
    return new UISliderControl(parent);
}

int UISliderControl::minimum() const
{
    return d_func()->minimum;
}

void UISliderControl::setMinimum(int minimum)
{
    d_func()->minimum = minimum;
}

int UISliderControl::maximum() const
{
    return d_func()->maximum;
}

void UISliderControl::setMaximum(int maximum)
{
    d_func()->maximum = maximum;
}

int UISliderControl::value() const
{
    return d_func()->value;
}

void UISliderControl::setValue(int value)
{
    UISliderControlPrivate* d = d_func();
    d->value = valuerange::clamp(value, d->minimum, d->maximum);
    // The layout comes before the signal, so a slot that asks for thumbGeometry() gets the new
    // place.
    relayout();
    update();
    Q_EMIT valueChanged(d->value);
}

QString UISliderControl::sliderImage() const
{
    return QString();
}

void UISliderControl::setSliderImage(const QString& images)
{
    const QStringList parts = images.split(QLatin1Char('|'));
    // Without a separator both pictures stay as they were; parts after the second are ignored.
    if (parts.size() < 2)
        return;
    UISliderControlPrivate* d = d_func();
    d->groove->setImage(parts.at(0));
    d->filled->setImage(parts.at(1));
}

Qt::Orientation UISliderControl::orientation() const
{
    return d_func()->orientation;
}

void UISliderControl::setOrientation(Qt::Orientation orientation)
{
    d_func()->orientation = orientation;
}

QString UISliderControl::thumbImage() const
{
    return d_func()->thumb->imagePath();
}

void UISliderControl::setThumbImage(const QString& path)
{
    d_func()->thumb->setImage(path);
}

QSize UISliderControl::thumbSize() const
{
    return d_func()->thumbSize;
}

void UISliderControl::setThumbSize(const QSize& size)
{
    d_func()->thumbSize = size;
}

int UISliderControl::sliderSize() const
{
    return d_func()->sliderSize;
}

void UISliderControl::setSliderSize(int size)
{
    d_func()->sliderSize = size;
}

void UISliderControl::setEnabled(bool enabled)
{
    UISliderControlPrivate* d = d_func();
    // The qualified call reaches the item's own setter; an unqualified one would call this method
    // again. It must come before relayout(), which reads isEnabled() to show or hide the thumb.
    QGraphicsItem::setEnabled(enabled);
    for (UIFrameControl* part : {d->groove, d->filled, d->thumb})
        part->setEnable(enabled);
    relayout();
    update();
}

void UISliderControl::setToolTipWidget(QWidget* widget)
{
    d_func()->toolTipWidget = widget;
}

bool UISliderControl::isDragging() const
{
    return d_func()->dragging;
}

QRectF UISliderControl::grooveGeometry() const
{
    return d_func()->groove->geometry();
}

QRectF UISliderControl::filledGeometry() const
{
    return d_func()->filled->geometry();
}

QRectF UISliderControl::thumbGeometry() const
{
    return d_func()->thumb->geometry();
}

void UISliderControl::relayout()
{
    UISliderControlPrivate* d = d_func();
    const int width = int(size().width());
    const int height = int(size().height());
    const int thumbWidth = d->thumbSize.width();
    const int thumbHeight = d->thumbSize.height();
    const bool horizontal = d->orientation == Qt::Horizontal;
    const int length = horizontal ? width : height;
    // The value may lie outside a range that was changed after it was stored, so the fill is held
    // within 0 and the length. qMax keeps the upper bound from falling below the lower one, as
    // qBound requires.
    const int fill = qBound(0, int(length * valuerange::shareOf(d->value, d->minimum, d->maximum)), qMax(length, 0));
    if (horizontal) {
        const int y = (height - d->sliderSize) / 2;
        d->groove->setGeometry(QRectF(0, y, width, d->sliderSize));
        d->filled->setGeometry(QRectF(0, y, fill, d->sliderSize));
        // A slider narrower than its thumb keeps the thumb at its start.
        const int lastX = qMax(-kThumbOverhang, width - thumbWidth + kThumbOverhang);
        // Centres the thumb on the end of the fill, within the overhang. At width 200 with a thumb
        // 14 wide, a fill of 100 gives 93, a fill of 0 gives -7 raised to -2, and a fill of 200
        // gives 193 lowered to 188.
        const int thumbX = qBound(-kThumbOverhang, fill - thumbWidth / 2, lastX);
        d->thumb->setGeometry(QRectF(thumbX, (height - thumbHeight) / 2, thumbWidth, thumbHeight));
    } else {
        const int x = (width - d->sliderSize) / 2;
        d->groove->setGeometry(QRectF(x, 0, d->sliderSize, height));
        // The fill grows upwards from the bottom edge, so its top is the height less the fill.
        d->filled->setGeometry(QRectF(x, height - fill, d->sliderSize, fill));
        const int lastY = qMax(-kThumbOverhang, height - thumbHeight + kThumbOverhang);
        // The horizontal rule mirrored: at height 200 with a thumb 14 high, a fill of 50 puts the
        // thumb's top at 143 and its centre at 150.
        const int thumbY = qBound(-kThumbOverhang, height - thumbHeight / 2 - fill, lastY);
        d->thumb->setGeometry(QRectF((width - thumbWidth) / 2, thumbY, thumbWidth, thumbHeight));
    }
    d->thumb->setVisible(isEnabled());
}

int UISliderControl::valueAt(const QPointF& pos) const
{
    const UISliderControlPrivate* d = d_func();
    // Past the ends (and on a slider without length) the ends' values.
    const int top = valuerange::clamp(d->maximum, d->minimum, d->maximum);
    if (d->orientation == Qt::Horizontal) {
        const int x = int(pos.x());
        const int width = int(size().width());
        // Testing the width here also keeps the division below from dividing by zero.
        if (x < 0 || width <= 0)
            return d->minimum;
        if (x > width)
            return top;
        return valuerange::valueAt(double(x) / width, d->minimum, d->maximum);
    }
    const int y = int(pos.y());
    const int height = int(size().height());
    if (y < 0)
        return top;
    if (y > height || height <= 0)
        return d->minimum;
    // Y grows downwards while the value grows upwards, so the share is turned round: y 50 at
    // height 200 gives 0.75.
    return valuerange::valueAt(1.0 - double(y) / height, d->minimum, d->maximum);
}

void UISliderControl::setValueFrom(const QPointF& pos)
{
    setValue(valueAt(pos));
}

void UISliderControl::placeToolTipWidget()
{
    UISliderControlPrivate* d = d_func();
    QWidget* widget = d->toolTipWidget;
    if (!widget)
        return;
    const QRectF thumb = d->thumb->geometry();
    // The thumb's geometry is in the slider's coordinates, so its corner is mapped through the
    // slider and not through the thumb.
    const QPoint thumbGlobal = mapToGlobal(thumb.topLeft().toPoint());
    const QPoint sliderGlobal = mapToGlobal(QPoint(0, 0));
    if (d->orientation == Qt::Horizontal) {
        // Centred on the thumb, but set off from the slider's top edge, so the widget moves only
        // sideways during a drag. With the thumb's global x at 300, a thumb 14 wide and a widget
        // 40 wide, x becomes 287.
        widget->move(thumbGlobal.x() + int(thumb.width()) / 2 - widget->width() / 2,
                     sliderGlobal.y() - widget->height() - kToolTipGap);
    } else {
        widget->move(sliderGlobal.x() + width() + kToolTipGap,
                     thumbGlobal.y() + int(thumb.height()) / 2 - widget->height() / 2);
    }
    // Reached from mouse moves, so the widget first appears when a drag moves, not at the press;
    // showing a visible widget again changes nothing.
    widget->show();
}

void UISliderControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    relayout();
}

void UISliderControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    d_func()->thumb->setHovered(true);
    UIControl::hoverEnterEvent(event);
}

void UISliderControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    d_func()->thumb->setHovered(false);
    UIControl::hoverLeaveEvent(event);
}

void UISliderControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UISliderControlPrivate* d = d_func();
    // Tested before setValueFrom() moves the thumb. Afterwards the thumb would usually lie under
    // the pointer, and a press on the groove would start a drag too. A hidden thumb cannot be
    // dragged.
    if (d->thumb->isVisible() && d->thumb->geometry().contains(event->pos())) {
        d->dragging = true;
        d->thumb->setPressed(true);
    }
    // A press off the thumb's centre also changes the value, since the value comes from the
    // pointer's position and no grab offset is kept.
    setValueFrom(event->pos());
    // Accepting the press makes the slider the mouse grabber, so the moves and the release arrive
    // here even outside its bounds.
    event->accept();
}

void UISliderControl::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!d_func()->dragging)
        return;
    setValueFrom(event->pos());
    placeToolTipWidget();
}

void UISliderControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    UISliderControlPrivate* d = d_func();
    d->dragging = false;
    d->thumb->setPressed(false);
    // Runs without a drag as well, so a plain click on the groove emits valueChanged twice, at the
    // press and at the release.
    setValueFrom(event->pos());
    if (d->toolTipWidget)
        d->toolTipWidget->hide();
}
