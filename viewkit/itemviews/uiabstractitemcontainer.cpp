#include "uiabstractitemcontainer.h"

#include "uiabstractitemcontainer_p.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>

UIAbstractItemContainer::UIAbstractItemContainer(QGraphicsItem* parent)
    : UIControl(*new UIAbstractItemContainerPrivate, parent)
{
    init();
}

UIAbstractItemContainer::UIAbstractItemContainer(UIAbstractItemContainerPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIAbstractItemContainer::~UIAbstractItemContainer() = default;

void UIAbstractItemContainer::init()
{
    setFocusPolicy(Qt::ClickFocus);
}

UIAbstractViewItem* UIAbstractItemContainer::viewItemAt(int index) const
{
    const UIAbstractItemContainerPrivate* d = d_func();
    return index >= 0 && index < d->items.size() ? d->items.at(index).data() : nullptr;
}

int UIAbstractItemContainer::viewItemIndex(const UIAbstractViewItem* item) const
{
    // A null item would match the entries of deleted items.
    return item ? int(d_func()->items.indexOf(item)) : -1;
}

int UIAbstractItemContainer::viewItemCount() const
{
    return int(d_func()->items.size());
}

void UIAbstractItemContainer::adopt(UIAbstractViewItem* item)
{
    if (item->parentItem() != this)
        item->setParentItem(this);
    item->setParent(this);
}

void UIAbstractItemContainer::insertViewItem(int index, UIAbstractViewItem* item)
{
    if (!item)
        return;
    UIAbstractItemContainerPrivate* d = d_func();
    index = qBound(0, index, int(d->items.size()));
    adopt(item);
    d->items.insert(index, item);
    layoutItems(size(), index);
}

void UIAbstractItemContainer::appendViewItem(UIAbstractViewItem* item)
{
    insertViewItem(viewItemCount(), item);
}

void UIAbstractItemContainer::insertViewItems(int index, const QList<UIAbstractViewItem*>& items)
{
    UIAbstractItemContainerPrivate* d = d_func();
    index = qBound(0, index, int(d->items.size()));
    int at = index;
    for (UIAbstractViewItem* item : items) {
        if (!item)
            continue;
        adopt(item);
        d->items.insert(at++, item);
    }
    layoutItems(size(), index);
}

void UIAbstractItemContainer::removeViewItems(int first, int last)
{
    UIAbstractItemContainerPrivate* d = d_func();
    first = qMax(first, 0);
    last = qMin(last, int(d->items.size()) - 1);
    for (int i = first; i <= last; ++i)
        delete d->items.takeAt(first).data();
}

void UIAbstractItemContainer::clearViewItems()
{
    UIAbstractItemContainerPrivate* d = d_func();
    const QList<QPointer<UIAbstractViewItem>> items = std::move(d->items);
    d->items.clear();
    for (const QPointer<UIAbstractViewItem>& item : items)
        delete item.data();
    layoutItems(size(), 0);
}

UIAbstractViewItem* UIAbstractItemContainer::viewItemAtPoint(const QPointF& pos) const
{
    for (const QPointer<UIAbstractViewItem>& item : d_func()->items) {
        if (item && item->contains(item->mapFromItem(this, pos)))
            return item;
    }
    return nullptr;
}

int UIAbstractItemContainer::indexAtPoint(const QPointF& pos) const
{
    return viewItemIndex(viewItemAtPoint(pos));
}

void UIAbstractItemContainer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    layoutItems(event->newSize(), 0);
}

void UIAbstractItemContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Taken whatever was hit, so that the release comes here.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexAtPoint(event->pos());
    if (index >= 0)
        Q_EMIT leftButtonPressed(index);
}

void UIAbstractItemContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const int index = indexAtPoint(event->pos());
    if (index < 0)
        return;
    if (event->button() == Qt::LeftButton) {
        Q_EMIT leftButtonClicked(index);
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT rightButtonClicked(index);
        Q_EMIT contextMenu(index);
    }
}

void UIAbstractItemContainer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexAtPoint(event->pos());
    if (index >= 0)
        Q_EMIT leftButtonDoubleClicked(index);
}
