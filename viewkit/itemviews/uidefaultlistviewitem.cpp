#include "uidefaultlistviewitem.h"

#include "uidefaultlistviewitem_p.h"
#include "uiframecontrol.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"

#include <QCoreApplication>
#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItem>
#include <QStyleOptionGraphicsItem>

namespace {
constexpr qreal kItemHeight = 24;
constexpr qreal kTextLeftMargin = 5;

// Shown items whose label waits for its row's text. Laying out a text is
// most of what binding an item to a row costs, and a list scrolled by a
// page rebinds every item in sight, maybe several times before the next
// paint: the labels are laid out together once the event loop turns, which
// comes before that paint (a posted event of lower priority). GUI thread
// only, like every item.
struct PendingTexts {
    QList<QPointer<UIDefaultListViewItem>> items;
    // The application the lay-out is posted to; one that went before it
    // ran took the posted event along.
    QPointer<QCoreApplication> postedTo;
};

PendingTexts& pendingTexts()
{
    static PendingTexts pending;
    return pending;
}
} // namespace

UIDefaultListViewItem::UIDefaultListViewItem()
    : UIDefaultListViewItem(nullptr, nullptr)
{
}

UIDefaultListViewItem::UIDefaultListViewItem(QStandardItem* item, QGraphicsItem* parent)
    : UIAbstractViewItem(*new UIDefaultListViewItemPrivate, item, parent)
{
    init();
}

UIDefaultListViewItem::UIDefaultListViewItem(UIDefaultListViewItemPrivate& d, QStandardItem* item,
                                             QGraphicsItem* parent)
    : UIAbstractViewItem(d, item, parent)
{
    init();
}

UIDefaultListViewItem::~UIDefaultListViewItem() = default;

void UIDefaultListViewItem::init()
{
    UIDefaultListViewItemPrivate* d = d_func();
    d->highlight = new UIFrameControl(this);
    d->highlight->setParent(this);
    d->highlight->setAcceptHoverEvents(false);
    d->highlight->setAcceptedMouseButtons(Qt::NoButton);
    d->highlight->hide();
    d->label = new UILabelControl(this);
    d->label->setParent(this);
    // Keys stay with the list: a press on the text must not take the focus.
    d->label->setFocusPolicy(Qt::NoFocus);
    // Once per item: rows it is rebound to only change the text.
    if (modelItem()) {
        if (UIToolTip* tip = toolTipInstance())
            tip->attachWidget(d->label);
    }
    showModelItem();
}

void UIDefaultListViewItem::showModelItem()
{
    UIDefaultListViewItemPrivate* d = d_func();
    if (!modelItem())
        return;
    // Laying out the text is the dear part: a hidden item (kept for reuse,
    // or bound to a row only to be measured) does it once it is shown, a
    // shown one before it is painted or its label is asked for.
    d->textStale = true;
    if (isVisible())
        queueText();
}

void UIDefaultListViewItem::queueText()
{
    UIDefaultListViewItemPrivate* d = d_func();
    if (d->textQueued)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        layOutText();
        return;
    }
    d->textQueued = true;
    PendingTexts& pending = pendingTexts();
    pending.items << this;
    if (pending.postedTo == app)
        return;
    pending.postedTo = app;
    QMetaObject::invokeMethod(app, &UIDefaultListViewItem::layOutQueuedTexts, Qt::QueuedConnection);
}

void UIDefaultListViewItem::layOutQueuedTexts()
{
    PendingTexts& pending = pendingTexts();
    pending.postedTo = nullptr;
    const auto items = std::move(pending.items);
    pending.items.clear();
    for (const QPointer<UIDefaultListViewItem>& item : items) {
        if (!item)
            continue;
        item->d_func()->textQueued = false;
        // One hidden since (kept for reuse) is queued again when shown.
        if (item->isVisible())
            item->layOutText();
    }
}

void UIDefaultListViewItem::layOutText()
{
    UIDefaultListViewItemPrivate* d = d_func();
    if (!d->textStale)
        return;
    d->textStale = false;
    QStandardItem* item = modelItem();
    if (!item)
        return;
    const QString text = item->text();
    d->label->setText(text);
    // The tooltip shows it as plain text, never as markup.
    d->label->setToolTip(text);
}

UIAbstractViewItem* UIDefaultListViewItem::createItem(QStandardItem* item, QGraphicsItem* parent)
{
    return new UIDefaultListViewItem(item, parent);
}

QSizeF UIDefaultListViewItem::calcPreferredSize(qreal width) const
{
    return QSizeF(width, kItemHeight);
}

bool UIDefaultListViewItem::rebind(QStandardItem* item)
{
    setModelItem(item);
    showModelItem();
    return true;
}

void UIDefaultListViewItem::dataChanged()
{
    showModelItem();
}

void UIDefaultListViewItem::activated()
{
    d_func()->highlight->setVisible(selected());
}

QVariant UIDefaultListViewItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemVisibleHasChanged && d_func()->textStale && value.toBool())
        queueText();
    return UIAbstractViewItem::itemChange(change, value);
}

UILabelControl* UIDefaultListViewItem::label() const
{
    // Whoever looks at the label sees the bound row.
    const_cast<UIDefaultListViewItem*>(this)->layOutText();
    return d_func()->label;
}

void UIDefaultListViewItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIAbstractViewItem::resizeEvent(event);
    const UIDefaultListViewItemPrivate* d = d_func();
    const QRectF full(QPointF(0, 0), event->newSize());
    d->highlight->setGeometry(full);
    d->label->setGeometry(full.adjusted(kTextLeftMargin, 0, 0, 0));
}

void UIDefaultListViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // A scene rendered before the event loop turned: the label is painted
    // after its parent, so it still shows the row.
    layOutText();
    const UIDefaultListViewItemPrivate* d = d_func();
    QColor color = d->normalColor;
    if (selected())
        color = d->selectedColor;
    else if (option->state & QStyle::State_MouseOver)
        color = d->hoverColor;
    painter->fillRect(rect(), color);
}
