/*
 * Turns presses, drags, wheel turns and a repeat timer into one clamped value, and shows that
 * value as the slider's place in the groove. Mouse, wheel and timer input ends in setValue, which
 * stores the value, calls placeSlider and then emits valueChanged. The setters of range and page
 * step go to placeSlider directly, and it calls setValue back when the value has fallen outside
 * the range. Dragging goes from slider position to value through valueFromPosition, which must
 * stay the inverse of the formula in placeSlider.
 */
#include "uiinternalscrollbarcontrol.h"

#include "uiframecontrol.h"
#include "uiinternalscrollbarcontrol_p.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSceneWheelEvent>

namespace {

const char* const kSliderImage = ":/theme/gui_scrollbar_slider.png";
constexpr qreal kMinSliderLength = 30;
constexpr qreal kMaxSliderWidth = 10;
// Qt reports wheel turns in eighths of a degree, so the usual notch of 15 degrees is 120.
constexpr int kWheelNotch = 120;
constexpr int kStepRepeatMs = 100;
constexpr int kPageRepeatMs = 200;

// The tolerance scales with the smaller operand, so a comparison with 0 holds for 0 itself only.
bool fuzzyEqual(qreal a, qreal b)
{
    return qFuzzyCompare(a, b);
}

} // namespace

UIInternalScrollBarControl::UIInternalScrollBarControl(QGraphicsItem* parent)
    : UIControl(*new UIInternalScrollBarControlPrivate, parent)
{
    init();
}

UIInternalScrollBarControl::UIInternalScrollBarControl(UIInternalScrollBarControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIInternalScrollBarControl::~UIInternalScrollBarControl() = default;

// Makes the child items but does not place them: the slider gets its geometry from the first
// placeSlider call, after a change of range, page step, value or size.
void UIInternalScrollBarControl::init()
{
    UIInternalScrollBarControlPrivate* d = d_func();
    d->groove = new UIFrameControl(QString(), FrameDrawer::ThreePiecesVertical, this);
    d->groove->setBackgroundColor(Qt::transparent);
    d->groove->setAcceptedMouseButtons(Qt::NoButton);
    d->slider = new UIFrameControl(QString::fromLatin1(kSliderImage), FrameDrawer::ThreePiecesVertical, this);
    d->slider->setAcceptHoverEvents(true);
    // Presses on the slider are the bar's: it tells drag from page by position.
    d->slider->setAcceptedMouseButtons(Qt::NoButton);
    connect(&d->repeatTimer, &QTimer::timeout, this, &UIInternalScrollBarControl::on_action_timeout);
    setAcceptHoverEvents(true);
    setDragFlag(NotDrag);
}

qreal UIInternalScrollBarControl::minimum() const
{
    return d_func()->minimum;
}

qreal UIInternalScrollBarControl::maximum() const
{
    return d_func()->maximum;
}

// Both ends are stored before placeSlider runs, because it clamps the value against them.
// Shrinking 0 to 100 down to 0 to 50 with the value at 80 sets the value to 50 and emits
// valueChanged from inside this call.
void UIInternalScrollBarControl::setRange(qreal minimum, qreal maximum)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    if (fuzzyEqual(minimum, d->minimum) && fuzzyEqual(maximum, d->maximum))
        return;
    d->minimum = minimum;
    d->maximum = maximum;
    placeSlider();
}

qreal UIInternalScrollBarControl::pageStep() const
{
    return d_func()->pageStep;
}

void UIInternalScrollBarControl::setPageStep(qreal step)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    if (fuzzyEqual(step, d->pageStep))
        return;
    d->pageStep = step;
    placeSlider();
}

qreal UIInternalScrollBarControl::singleStep() const
{
    return d_func()->singleStep;
}

// Nothing is placed again here: this step affects neither the slider's length nor its position.
void UIInternalScrollBarControl::setSingleStep(qreal step)
{
    d_func()->singleStep = step;
}

qreal UIInternalScrollBarControl::value() const
{
    return d_func()->value;
}

void UIInternalScrollBarControl::setValue(qreal value)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    if (fuzzyEqual(value, d->value))
        return;
    const qreal clamped = qMax(d->minimum, qMin(value, d->maximum));
    // Pushing past an end, say to 120 with the value already at a maximum of 100, stops here
    // without a signal.
    if (fuzzyEqual(clamped, d->value))
        return;
    d->value = clamped;
    // Placed before the signal, so a slot that asks for sliderRect gets the new position.
    placeSlider();
    Q_EMIT valueChanged(d->value);
}

QRectF UIInternalScrollBarControl::sliderRect() const
{
    const UIInternalScrollBarControlPrivate* d = d_func();
    // isVisibleTo asks whether the slider itself was hidden, so the answer does not change when
    // the bar or a parent is hidden.
    return d->slider->isVisibleTo(this) ? d->slider->geometry() : QRectF();
}

bool UIInternalScrollBarControl::isDragging() const
{
    return d_func()->dragging;
}

// The slider's share of the groove is the page step over range plus groove length. With a range of
// 0 to 300 and both page step and groove at 200, the length is 200 * 200 / 500 = 80. That leaves a
// track of 120, and a value of 150 puts the top at 120 * 150 / 300 = 60.
void UIInternalScrollBarControl::placeSlider()
{
    UIInternalScrollBarControlPrivate* d = d_func();
    const qreal barWidth = size().width();
    const qreal groove = size().height();
    QRectF rect;
    if (!(fuzzyEqual(d->minimum, 0) && fuzzyEqual(d->maximum, 0))) {
        const qreal range = d->maximum - d->minimum;
        // Measured from the minimum, so ranges that do not start at 0 place right;
        // a range of no length keeps the slider at the top.
        const qreal offset = qMax(qreal(0), qMin(d->value - d->minimum, range));
        const qreal span = range + groove;
        qreal length = span > 0 ? d->pageStep * groove / span : groove;
        // The groove's length is applied last, so in a groove shorter than the minimum length the
        // slider fills it and does not stick out.
        length = qMin(qMax(length, kMinSliderLength), groove);
        const qreal width = qMin(barWidth, kMaxSliderWidth);
        const qreal top = range > 0 ? (groove - length) * offset / range : 0;
        rect = QRectF((barWidth - width) / 2, top, width, length);
    }
    if (rect.isEmpty()) {
        d->slider->hide();
        // The bar hides itself only on the change to an empty slider. An owner may show it again
        // with nothing to scroll, as the scroll area does for bars that are always on, and later
        // placings leave that alone.
        if (d->shown) {
            d->shown = false;
            hide();
        }
    } else {
        if (!d->shown) {
            d->shown = true;
            show();
        }
        d->slider->setGeometry(rect);
        d->slider->show();
    }
    // A range that shrank below the value takes the value along.
    const qreal clamped = qMax(d->minimum, qMin(d->value, d->maximum));
    if (!fuzzyEqual(clamped, d->value))
        setValue(clamped);
}

qreal UIInternalScrollBarControl::trackLength() const
{
    const UIInternalScrollBarControlPrivate* d = d_func();
    return size().height() - d->slider->size().height();
}

// Undoes the placing: a top of 60 on a track of 120 with a range of 300 gives 150. A y above the
// groove gives a value below the minimum, which setValue clamps. Without a range or a track there
// is nothing to divide by, and the minimum stands in.
qreal UIInternalScrollBarControl::valueFromPosition(qreal y) const
{
    const UIInternalScrollBarControlPrivate* d = d_func();
    const qreal track = trackLength();
    const qreal range = d->maximum - d->minimum;
    if (range <= 0 || track <= 0)
        return d->minimum;
    return d->minimum + y / track * range;
}

void UIInternalScrollBarControl::runAction(int action)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    switch (action) {
    case UIInternalScrollBarControlPrivate::StepBack:
        setValue(d->value - d->singleStep);
        break;
    case UIInternalScrollBarControlPrivate::StepForward:
        setValue(d->value + d->singleStep);
        break;
    case UIInternalScrollBarControlPrivate::PageBack:
        setValue(d->value - d->pageStep);
        break;
    case UIInternalScrollBarControlPrivate::PageForward:
        setValue(d->value + d->pageStep);
        break;
    default:
        break;
    }
}

// The action runs once at once, so even a short click moves the value, and then on each tick. If
// the timer is already running, the new action replaces the old one but the interval stays as it
// was started.
void UIInternalScrollBarControl::startRepeat(int action, int intervalMs)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    d->repeatAction = action;
    runAction(action);
    if (!d->repeatTimer.isActive())
        d->repeatTimer.start(intervalMs);
}

void UIInternalScrollBarControl::stopRepeat()
{
    UIInternalScrollBarControlPrivate* d = d_func();
    d->repeatTimer.stop();
    d->repeatAction = UIInternalScrollBarControlPrivate::NoAction;
}

void UIInternalScrollBarControl::on_previousButton_pressed()
{
    startRepeat(UIInternalScrollBarControlPrivate::StepBack, kStepRepeatMs);
}

void UIInternalScrollBarControl::on_nextButton_pressed()
{
    startRepeat(UIInternalScrollBarControlPrivate::StepForward, kStepRepeatMs);
}

void UIInternalScrollBarControl::on_button_released()
{
    stopRepeat();
}

void UIInternalScrollBarControl::on_action_timeout()
{
    UIInternalScrollBarControlPrivate* d = d_func();
    // A page repeat ends once the slider has come under the pointer; the bar
    // is one slider wide, so only the height counts.
    const auto reached = [d] {
        const QRectF slider = d->slider->geometry();
        return d->clickPosition.y() >= slider.top() && d->clickPosition.y() <= slider.bottom();
    };
    const bool paging = d->repeatAction == UIInternalScrollBarControlPrivate::PageBack
        || d->repeatAction == UIInternalScrollBarControlPrivate::PageForward;
    // Checked before moving as well as after, because the page run by the press itself may already
    // have brought the slider under the pointer; another page would carry it past.
    if (paging && reached()) {
        stopRepeat();
        return;
    }
    const qreal before = d->value;
    runAction(d->repeatAction);
    // At an end of the range nothing moves any more.
    if (fuzzyEqual(before, d->value) || (paging && reached()))
        stopRepeat();
}

// The groove is lit from here, so it stays lit while the pointer is anywhere on the bar, the
// slider included.
void UIInternalScrollBarControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    d_func()->groove->setHovered(true);
    UIControl::hoverEnterEvent(event);
}

void UIInternalScrollBarControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    d_func()->groove->setHovered(false);
    UIControl::hoverLeaveEvent(event);
}

void UIInternalScrollBarControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    UIInternalScrollBarControlPrivate* d = d_func();
    const QPointF pos = event->pos();
    const QRectF slider = d->slider->geometry();
    if (d->slider->isVisibleTo(this) && slider.contains(pos)) {
        // The distance from the slider's top to the grabbed point is kept for the whole drag.
        // Grabbed at 35 with the top at 20, it is 15, so a move to 45 puts the top at 30 and the
        // slider does not jump.
        d->pressOffset = pos - slider.topLeft();
        d->dragging = true;
        stopRepeat();
        d->slider->setPressed(true);
        return;
    }
    // Remembered for on_action_timeout, which pages toward this point; moving the pointer while
    // paging does not change it.
    d->clickPosition = pos;
    if (slider.top() < pos.y())
        startRepeat(UIInternalScrollBarControlPrivate::PageForward, kPageRepeatMs);
    else
        startRepeat(UIInternalScrollBarControlPrivate::PageBack, kPageRepeatMs);
}

void UIInternalScrollBarControl::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    if (!d->dragging)
        return;
    const qreal y = event->pos().y() - d->pressOffset.y();
    const qreal track = trackLength();
    // The lower end is capped here to the track, the upper end by the clamp in setValue.
    if (!qFuzzyIsNull(track))
        setValue(valueFromPosition(qMin(y, track)));
}

void UIInternalScrollBarControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    UIInternalScrollBarControlPrivate* d = d_func();
    d->dragging = false;
    stopRepeat();
    d->slider->setPressed(false);
}

void UIInternalScrollBarControl::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    UIInternalScrollBarControlPrivate* d = d_func();
    if (event->orientation() != Qt::Vertical) {
        event->ignore();
        return;
    }
    const int delta = event->delta();
    // Parts of a notch count only in one direction: 60 and 60 make a step, while 60 followed by
    // -60 starts again at -60. A whole notch clears the sum, and one event gives at most one step.
    if ((delta > 0) != (d->wheelRemainder > 0))
        d->wheelRemainder = 0;
    const int total = d->wheelRemainder + delta;
    if (total >= kWheelNotch) {
        d->wheelRemainder = 0;
        setValue(d->value - d->singleStep);
    } else if (total <= -kWheelNotch) {
        d->wheelRemainder = 0;
        setValue(d->value + d->singleStep);
    } else {
        d->wheelRemainder = total;
    }
    // Accepted also for part of a notch or at an end of the range, so an enclosing control does
    // not scroll along.
    event->accept();
}

void UIInternalScrollBarControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    UIInternalScrollBarControlPrivate* d = d_func();
    d->groove->setGeometry(QRectF(QPointF(0, 0), event->newSize()));
    placeSlider();
    // The value is read back from the slider just placed, which gives the same value as long as
    // there is a track. When the slider fills the groove, valueFromPosition answers the minimum.
    const qreal top = d->slider->geometry().top();
    if (d->shown && top >= 0)
        setValue(valueFromPosition(qMin(top, trackLength())));
}
