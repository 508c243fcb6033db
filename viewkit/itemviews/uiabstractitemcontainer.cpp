/*
 * Keeps the list of rows and the view items some of them carry, together with an index range that
 * bounds where items can be found. Inserts and removals change the row list first and then shift
 * the range through rowsInserted or rowsRemoved; inserts end with the subclass's layoutItems from
 * the first new row. Lookups by item or by point scan just that range, and the mouse handlers use
 * them to turn a position into the row index they announce.
 */
#include "uiabstractitemcontainer.h"

#include "uiabstractitemcontainer_p.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>

// Works out where the range lies once the rows are in the list. From [2, 4], two bare rows at 1
// give [4, 6], at 3 give [2, 6] and at 5 change nothing; two rows with items at 5 give [2, 6].
void UIAbstractItemContainerPrivate::rowsInserted(int index, int count, bool withItems)
{
    if (count <= 0)
        return;
    // An empty range has nothing to shift: rows with items become the whole range, bare rows leave
    // it empty.
    if (itemsLast < itemsFirst) {
        if (withItems) {
            itemsFirst = index;
            itemsLast = index + count - 1;
        }
        return;
    }
    if (index <= itemsFirst) {
        // New items above the range pull its start up to them, even across bare rows in between;
        // the scans skip those.
        itemsFirst = withItems ? index : itemsFirst + count;
        itemsLast += count;
    } else if (index <= itemsLast) {
        itemsLast += count;
    } else if (withItems) {
        itemsLast = index + count - 1;
    }
}

// The positions are those before the removal. From [2, 6], removing 0 to 1 gives [0, 4], removing
// 4 to 8 gives [2, 3], and removing 1 to 7 gives start 1 and end 0, which is empty and becomes 0
// and -1.
void UIAbstractItemContainerPrivate::rowsRemoved(int first, int last)
{
    if (itemsLast < itemsFirst || last < first)
        return;
    const int count = last - first + 1;
    // A bound inside the removed rows moves to the rows on either side.
    itemsFirst = itemsFirst > last ? itemsFirst - count : qMin(itemsFirst, first);
    itemsLast = itemsLast > last ? itemsLast - count : qMin(itemsLast, first - 1);
    if (itemsLast < itemsFirst) {
        itemsFirst = 0;
        itemsLast = -1;
    }
}

// No row moves here, so the range just widens: an item for row 7 turns [2, 4] into [2, 7], the
// bare rows 5 and 6 included.
void UIAbstractItemContainerPrivate::rowGotItem(int index)
{
    if (itemsLast < itemsFirst) {
        itemsFirst = itemsLast = index;
        return;
    }
    itemsFirst = qMin(itemsFirst, index);
    itemsLast = qMax(itemsLast, index);
}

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
    return index >= 0 && index < d->rows.size() ? d->rows.at(index).item.data() : nullptr;
}

int UIAbstractItemContainer::viewItemIndex(const UIAbstractViewItem* item) const
{
    const UIAbstractItemContainerPrivate* d = d_func();
    // A null item would match the rows without one.
    if (!item)
        return -1;
    // The cut to the row count keeps the scan inside the list whatever the range says.
    const int last = qMin(d->itemsLast, int(d->rows.size()) - 1);
    for (int i = d->itemsFirst; i <= last; ++i) {
        if (d->rows.at(i).item == item)
            return i;
    }
    return -1;
}

int UIAbstractItemContainer::viewItemCount() const
{
    return int(d_func()->rows.size());
}

QStandardItem* UIAbstractItemContainer::modelItemAt(int index) const
{
    const UIAbstractItemContainerPrivate* d = d_func();
    return index >= 0 && index < d->rows.size() ? d->rows.at(index).modelItem : nullptr;
}

void UIAbstractItemContainer::adopt(UIAbstractViewItem* item)
{
    if (item->parentItem() != this)
        item->setParentItem(this);
    // Set apart from the graphics parent, so that QObject ownership follows the container even
    // when the item was already its graphics child.
    item->setParent(this);
}

void UIAbstractItemContainer::insertViewItem(int index, UIAbstractViewItem* item)
{
    insertViewItems(index, {item});
}

void UIAbstractItemContainer::appendViewItem(UIAbstractViewItem* item)
{
    insertViewItem(viewItemCount(), item);
}

void UIAbstractItemContainer::insertViewItems(int index, const QList<UIAbstractViewItem*>& items)
{
    UIAbstractItemContainerPrivate* d = d_func();
    index = qBound(0, index, int(d->rows.size()));
    // Moves on only for items taken: {a, null, b} at 3 fills rows 3 and 4, and rowsInserted is
    // told of 2 rows.
    int at = index;
    for (UIAbstractViewItem* item : items) {
        if (!item)
            continue;
        adopt(item);
        UIAbstractItemContainerPrivate::Row row;
        row.item = item;
        // Copied into the row, so that modelItemAt answers for rows with and without an item
        // alike.
        row.modelItem = item->modelItem();
        row.selected = item->selected();
        d->rows.insert(at++, row);
    }
    if (at == index)
        return;
    d->rowsInserted(index, at - index, true);
    layoutItems(size(), index);
}

void UIAbstractItemContainer::insertRows(int index, const QList<QStandardItem*>& modelItems)
{
    UIAbstractItemContainerPrivate* d = d_func();
    if (modelItems.isEmpty())
        return;
    index = qBound(0, index, int(d->rows.size()));
    UIAbstractItemContainerPrivate::Row row;
    // All places are opened in one insert, so the rows behind them move once; the loop then fills
    // in the model items.
    d->rows.insert(index, modelItems.size(), row);
    for (int i = 0; i < modelItems.size(); ++i)
        d->rows[index + i].modelItem = modelItems.at(i);
    d->rowsInserted(index, int(modelItems.size()), false);
    layoutItems(size(), index);
}

void UIAbstractItemContainer::removeViewItems(int first, int last)
{
    UIAbstractItemContainerPrivate* d = d_func();
    first = qMax(first, 0);
    // A span outside the list shrinks to nothing: 5 to 9 in a list of five rows becomes 5 to 4 and
    // returns.
    last = qMin(last, int(d->rows.size()) - 1);
    if (last < first)
        return;
    // Out of the list first: releasing an item may reach back into it.
    QList<QPointer<UIAbstractViewItem>> gone;
    // Items are collected as guarded pointers, because releasing one may delete another; that one
    // then reads as null and is passed over below.
    for (int i = first; i <= last; ++i) {
        if (d->rows.at(i).item)
            gone << d->rows.at(i).item;
    }
    d->rows.remove(first, last - first + 1);
    d->rowsRemoved(first, last);
    for (const QPointer<UIAbstractViewItem>& item : gone) {
        if (item)
            releaseViewItem(item);
    }
}

void UIAbstractItemContainer::clearViewItems()
{
    UIAbstractItemContainerPrivate* d = d_func();
    // The rows are moved out before any item is released, so code reached from releaseViewItem
    // finds no rows and an empty range.
    const QList<UIAbstractItemContainerPrivate::Row> rows = std::move(d->rows);
    d->rows.clear();
    d->itemsFirst = 0;
    d->itemsLast = -1;
    for (const UIAbstractItemContainerPrivate::Row& row : rows) {
        if (row.item)
            releaseViewItem(row.item);
    }
    layoutItems(size(), 0);
}

// Both callers have taken the row out of the list by now, so an override may keep the item for
// another row instead of deleting it.
void UIAbstractItemContainer::releaseViewItem(UIAbstractViewItem* item)
{
    delete item;
}

UIAbstractViewItem* UIAbstractItemContainer::viewItemAtPoint(const QPointF& pos) const
{
    const UIAbstractItemContainerPrivate* d = d_func();
    const int last = qMin(d->itemsLast, int(d->rows.size()) - 1);
    for (int i = d->itemsFirst; i <= last; ++i) {
        UIAbstractViewItem* item = d->rows.at(i).item;
        // The point is mapped into the item's own coordinates, which is what contains() expects.
        if (item && item->contains(item->mapFromItem(this, pos)))
            return item;
    }
    return nullptr;
}

int UIAbstractItemContainer::indexAtPoint(const QPointF& pos) const
{
    // A miss gives a null item, which viewItemIndex answers with -1.
    return viewItemIndex(viewItemAtPoint(pos));
}

void UIAbstractItemContainer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    // The layout gets the event's new size and starts at 0, since a new width can move every row.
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
    // The row is the one under the release point: a press on row 2 released over row 5 announces
    // 5.
    const int index = indexAtPoint(event->pos());
    if (index < 0)
        return;
    if (event->button() == Qt::LeftButton) {
        Q_EMIT leftButtonClicked(index);
    } else if (event->button() == Qt::RightButton) {
        // Directly connected slots of rightButtonClicked have finished before contextMenu goes out
        // with the same index.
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
