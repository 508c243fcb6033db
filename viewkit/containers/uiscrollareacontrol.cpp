/*
 * Clips the content to the area and scrolls by moving it up: a bar value of 150 puts it at y -150.
 * Size changes of the area or the content go through updateScrollBar, which sets the bar's range,
 * page step and visibility. The bar answers through its signals, whose slots move the content and
 * fit its width beside the bar. The wheel moves the content first and the bar after it.
 */
#include "uiscrollareacontrol.h"

#include "uiscrollareacontrol_p.h"
#include "uiscrollbarcontrol.h"
#include "uiscrollwidgetcontainer.h"

#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSceneWheelEvent>

namespace {
constexpr qreal kScrollBarWidth = 10;
constexpr qreal kWheelStep = 40;
constexpr qreal kIdleBarOpacity = 0.6;
} // namespace

UIScrollAreaControl::UIScrollAreaControl(QGraphicsItem* parent)
    : UIControl(*new UIScrollAreaControlPrivate, parent)
{
    init();
}

UIScrollAreaControl::UIScrollAreaControl(UIScrollAreaControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIScrollAreaControl::~UIScrollAreaControl()
{
    // The content goes with the item after the record: stop listening first.
    if (UIControl* content = d_func()->contentWidget)
        disconnect(content, nullptr, this, nullptr);
    disconnect(d_func()->scrollBar, nullptr, this, nullptr);
}

// The bar must exist before the content, since setContentWidget sets its range and stacks the
// content below it. The container is recorded as ownContent so that a later setContentWidget
// deletes it.
void UIScrollAreaControl::init()
{
    UIScrollAreaControlPrivate* d = d_func();
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    d->scrollBar = new UIScrollBarControl(this);
    d->scrollBar->setParent(this);
    d->scrollBar->setObjectName(QStringLiteral("scrollBar"));
    d->scrollBar->setSingleStep(kWheelStep);
    d->scrollBar->hide();
    connect(d->scrollBar, &UIInternalScrollBarControl::valueChanged, this,
            &UIScrollAreaControl::on_scrollBar_valueChanged);
    connect(d->scrollBar, &QGraphicsObject::visibleChanged, this, &UIScrollAreaControl::on_scrollBar_visibleChanged);
    auto* content = new UIScrollWidgetContainer(this);
    setContentWidget(content);
    d->ownContent = content;
}

UIScrollBarControl* UIScrollAreaControl::scrollBar() const
{
    return d_func()->scrollBar;
}

// Only stored; it shows at the next updateScrollBar, when the area or the content changes its
// geometry.
void UIScrollAreaControl::setScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    d_func()->scrollBarPolicy = policy;
}

Qt::ScrollBarPolicy UIScrollAreaControl::scrollBarPolicy() const
{
    return d_func()->scrollBarPolicy;
}

void UIScrollAreaControl::scrollToBegin()
{
    const UIScrollAreaControlPrivate* d = d_func();
    if (d->contentWidget && height() < d->contentWidget->size().height())
        d->scrollBar->setValue(0);
}

void UIScrollAreaControl::scrollToEnd()
{
    const UIScrollAreaControlPrivate* d = d_func();
    if (d->contentWidget && height() < d->contentWidget->size().height())
        d->scrollBar->setValue(d->contentWidget->size().height());
}

void UIScrollAreaControl::setContentWidget(UIControl* content)
{
    UIScrollAreaControlPrivate* d = d_func();
    if (!content || content == d->contentWidget)
        return;
    if (UIControl* old = d->contentWidget) {
        disconnect(old, nullptr, this, nullptr);
        // Only the container made by init is deleted on replacement; a content set by a caller is
        // disconnected and left alive.
        if (old == d->ownContent) {
            d->ownContent = nullptr;
            delete old;
        }
    }
    d->contentWidget = content;
    content->setParentItem(this);
    content->setParent(this);
    content->setPos(0, 0);
    Q_EMIT scrollPosChanged(0);
    d->scrollBar->setRange(0, qMax(qreal(0), content->size().height() - size().height()));
    // stackBefore works between siblings, so setParentItem has to come first. The bar is then
    // drawn over the content.
    content->stackBefore(d->scrollBar);
    // Queued, so the bar is updated from the event loop and not in the middle of a content resize,
    // which on_scrollBar_visibleChanged and resizeEvent cause themselves.
    connect(content, &QGraphicsWidget::geometryChanged, this, &UIScrollAreaControl::on_contentWidget_geometryChanged,
            Qt::QueuedConnection);
}

UIControl* UIScrollAreaControl::contentWidget() const
{
    return d_func()->contentWidget;
}

void UIScrollAreaControl::updateScrollBar(qreal areaHeight)
{
    UIScrollAreaControlPrivate* d = d_func();
    UIScrollBarControl* bar = d->scrollBar;
    if (d->scrollBarPolicy == Qt::ScrollBarAlwaysOff) {
        bar->hide();
        return;
    }
    const qreal overflow = d->contentWidget ? d->contentWidget->size().height() - areaHeight : 0;
    bar->setRange(0, qMax(qreal(0), overflow));
    bar->setPageStep(areaHeight);
    // An overflow of less than one pixel counts as fitting.
    if (overflow < 1) {
        if (d->scrollBarPolicy == Qt::ScrollBarAsNeeded) {
            bar->hide();
        } else {
            bar->setOpacity(kIdleBarOpacity);
            // Must follow setRange, because a range that becomes 0 to 0 makes the bar hide itself.
            bar->show();
        }
        return;
    }
    bar->setOpacity(1);
    bar->show();
}

qreal UIScrollAreaControl::contentWidth(qreal areaWidth) const
{
    // Asks about the bar alone, so the width stays right while the whole area is hidden.
    return d_func()->scrollBar->isVisibleTo(this) ? areaWidth - kScrollBarWidth : areaWidth;
}

void UIScrollAreaControl::on_contentWidget_geometryChanged()
{
    updateScrollBar(size().height());
}

void UIScrollAreaControl::on_scrollBar_valueChanged(qreal value)
{
    if (UIControl* content = d_func()->contentWidget)
        content->setPos(qRound(content->pos().x()), qRound(-value));
    Q_EMIT scrollPosChanged(qRound(value));
}

void UIScrollAreaControl::on_scrollBar_visibleChanged()
{
    const UIScrollAreaControlPrivate* d = d_func();
    const bool visible = d->scrollBar->isVisibleTo(this);
    if (UIControl* content = d->contentWidget)
        content->resize(contentWidth(size().width()), content->size().height());
    Q_EMIT scrollBarVisible(visible);
}

void UIScrollAreaControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    UIScrollAreaControlPrivate* d = d_func();
    const QSizeF area = event->newSize();
    d->scrollBar->setGeometry(QRectF(area.width() - kScrollBarWidth, 0, kScrollBarWidth, area.height()));
    // Comes before the content is resized, because contentWidth depends on whether the bar is
    // shown.
    updateScrollBar(area.height());
    if (UIControl* content = d->contentWidget)
        content->resize(contentWidth(area.width()), content->size().height());
}

void UIScrollAreaControl::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    UIScrollAreaControlPrivate* d = d_func();
    UIControl* content = d->contentWidget;
    const qreal areaHeight = size().height();
    if (!content || event->orientation() != Qt::Vertical || areaHeight > content->size().height()) {
        event->ignore();  // an enclosing control may scroll
        return;
    }
    const qreal step = d->scrollBar->singleStep();
    const qreal current = content->pos().y();
    qreal y = event->delta() > 0 ? current + step : current - step;
    // Keeps the content's top at or above the area's and its bottom at or below it. With content
    // of 500 in an area of 200, a step of 40 down from -280 stops at -300 and not at -320.
    y = qMax(qMin(y, qreal(0)), areaHeight - content->size().height());
    // At an end nothing would move, so the event is left to an enclosing control.
    if (qFuzzyCompare(y, current)) {
        event->ignore();
        return;
    }
    content->setPos(content->pos().x(), y);
    d->scrollBar->setValue(-y);
    event->accept();
}
