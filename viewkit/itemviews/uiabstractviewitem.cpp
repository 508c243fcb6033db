/*
 * Ties a control to one model item and holds its selected and hover flags in the private record.
 * The virtual hooks do nothing here; a class whose items can be reused overrides rebind and calls
 * setModelItem from it.
 */
#include "uiabstractviewitem.h"

#include "uiabstractviewitem_p.h"

UIAbstractViewItem::UIAbstractViewItem(QStandardItem* item, QGraphicsItem* parent)
    : UIControl(*new UIAbstractViewItemPrivate, parent)
{
    init(item);
}

UIAbstractViewItem::UIAbstractViewItem(UIAbstractViewItemPrivate& d, QStandardItem* item, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init(item);
}

UIAbstractViewItem::~UIAbstractViewItem() = default;

void UIAbstractViewItem::init(QStandardItem* item)
{
    d_func()->modelItem = item;
    setAcceptHoverEvents(true);
    setDragFlag(NotDrag);
}

QStandardItem* UIAbstractViewItem::modelItem() const
{
    return d_func()->modelItem;
}

bool UIAbstractViewItem::selected() const
{
    return d_func()->selected;
}

void UIAbstractViewItem::setSelected(bool selected)
{
    UIAbstractViewItemPrivate* d = d_func();
    if (selected != d->selected) {
        // Stored before selectChanged(), so an override reads the new state from selected(). From
        // false, setting true twice calls selectChanged() once and activated() twice.
        d->selected = selected;
        selectChanged();
    }
    activated();
}

bool UIAbstractViewItem::isHover() const
{
    return d_func()->hover;
}

void UIAbstractViewItem::setHover(bool hover)
{
    d_func()->hover = hover;
}

QSizeF UIAbstractViewItem::calcPreferredSize(qreal width) const
{
    // A height of -1 leaves the height open, so the size hint can answer with the height that
    // suits this width.
    return effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1));
}

void UIAbstractViewItem::dataChanged()
{
}

void UIAbstractViewItem::selectChanged()
{
}

void UIAbstractViewItem::activated()
{
}

bool UIAbstractViewItem::rebind(QStandardItem*)
{
    return false;
}

void UIAbstractViewItem::setModelItem(QStandardItem* item)
{
    UIAbstractViewItemPrivate* d = d_func();
    d->modelItem = item;
    // Hover belonged to the old row. The selected flag is kept, so whoever rebinds the item must
    // set it for the new row.
    d->hover = false;
}

void UIAbstractViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    // The item repaints its own hover look; the event ends here.
    update();
}
