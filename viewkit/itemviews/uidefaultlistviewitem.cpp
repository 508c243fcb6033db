#include "uidefaultlistviewitem.h"

#include "uidefaultlistviewitem_p.h"
#include "uiframecontrol.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QStandardItem>
#include <QStyleOptionGraphicsItem>

namespace {
constexpr qreal kItemHeight = 24;
constexpr qreal kTextLeftMargin = 5;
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
    QStandardItem* item = modelItem();
    if (!item)
        return;
    // Laying out the text is the dear part: a hidden item (kept for reuse,
    // or bound to a row only to be measured) does it once it is shown.
    d->textStale = !isVisible();
    if (d->textStale)
        return;
    UILabelControl* label = d->label;
    const QString text = item->text();
    label->setText(text);
    // The tooltip shows it as plain text, never as markup.
    label->setToolTip(text);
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
    if (change == ItemVisibleHasChanged && value.toBool() && d_func()->textStale)
        showModelItem();
    return UIAbstractViewItem::itemChange(change, value);
}

UILabelControl* UIDefaultListViewItem::label() const
{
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
    const UIDefaultListViewItemPrivate* d = d_func();
    QColor color = d->normalColor;
    if (selected())
        color = d->selectedColor;
    else if (option->state & QStyle::State_MouseOver)
        color = d->hoverColor;
    painter->fillRect(rect(), color);
}
