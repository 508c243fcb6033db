/*
 * Lays rows out one below the other, gives items to the rows in sight and turns keys and clicks
 * into selection changes. layoutItems settles heights and tops first; realiseRowsInSight then
 * searches those tops for the visible band and moves items between rows through the pool.
 * Scrolling comes in through itemChange and needs no new layout. A row's selection is read from
 * its item while it has one and from the row's own flag otherwise, so setRowSelected writes both
 * and takeRowItem copies the state back.
 */
#include "uilistcontainer.h"

#include "uiinternallistcontrol.h"
#include "uilistcontainer_p.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

using Row = UIAbstractItemContainerPrivate::Row;

// Keypad keys carry a modifier of their own on X11; it does not count.
bool onlyModifier(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifier wanted)
{
    // The match is exact: Control with Keypad counts as Control, Control with Shift does not.
    return (modifiers & ~Qt::KeypadModifier) == wanted;
}

} // namespace

UIListContainer::UIListContainer(UIInternalListControl* view)
    : UIAbstractItemContainer(*new UIListContainerPrivate, view)
{
    d_func()->view = view;
    // Qt reports ItemPositionHasChanged to itemChange only with this flag; without it, scrolling
    // would not bring items to the rows coming into sight.
    setFlag(ItemSendsGeometryChanges);
}

UIListContainer::~UIListContainer() = default;

int UIListContainer::currentIndex() const
{
    return d_func()->currentIndex;
}

int UIListContainer::fixItemHeight() const
{
    return d_func()->fixItemHeight;
}

void UIListContainer::setFixItemHeight(int height)
{
    // Every negative height becomes -1, so layoutItems, which compares this value with the last
    // one it used, does not measure all rows again for a mere change from -5 to -1.
    d_func()->fixItemHeight = height < 0 ? -1 : height;
}

int UIListContainer::selectMode() const
{
    return d_func()->selectMode;
}

void UIListContainer::setSelectMode(int mode)
{
    d_func()->selectMode = mode;
}

bool UIListContainer::isSelected(int index) const
{
    const UIListContainerPrivate* d = d_func();
    if (index < 0 || index >= d->rows.size())
        return false;
    const Row& row = d->rows.at(index);
    return row.item ? row.item->selected() : row.selected;
}

// The index is not checked here, so callers must pass an existing row.
void UIListContainer::setRowSelected(int index, bool selected)
{
    Row& row = d_func()->rows[index];
    row.selected = selected;
    if (row.item) {
        row.item->setSelected(selected);
        row.item->update();
    }
}

void UIListContainer::setSelected(int index, bool selected)
{
    if (index >= 0 && index < viewItemCount())
        setRowSelected(index, selected);
}

QList<int> UIListContainer::selectedIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < viewItemCount(); ++i) {
        if (isSelected(i))
            indexes << i;
    }
    return indexes;
}

int UIListContainer::firstSelectedIndex() const
{
    for (int i = 0; i < viewItemCount(); ++i) {
        if (isSelected(i))
            return i;
    }
    return -1;
}

// Adds up the heights above the row, and its own height when the move goes down. With rows 20
// high, index 3 gives 80 when coming from row 1 (its bottom) and 60 when coming from row 5 (its
// top). Coming from -1 counts as moving down.
int UIListContainer::selectPosition(int index, int current) const
{
    const UIListContainerPrivate* d = d_func();
    int position = 0;
    for (int i = 0; i < index; ++i)
        position += int(d->rows.at(i).height);
    if (current < index)
        position += int(d->rows.at(index).height);
    return position;
}

void UIListContainer::select(int index)
{
    UIListContainerPrivate* d = d_func();
    const int count = viewItemCount();
    if (index < 0 || index >= count)
        index = -1;
    const int current = d->currentIndex;
    // isSelected answers false for -1, so having no current row needs no case of its own.
    if (isSelected(current))
        setRowSelected(current, false);
    if (index >= 0 && !isSelected(index))
        setRowSelected(index, true);
    if (index < 0)
        return;
    const int position = selectPosition(index, current);
    // Stored before the signal goes out, so a slot that asks currentIndex() gets the new row.
    d->currentIndex = index;
    Q_EMIT selectPosChanged(position);
}

void UIListContainer::move(int delta)
{
    const int count = viewItemCount();
    if (count == 0)
        return;
    const int current = d_func()->currentIndex;
    // With 10 rows, 8 + 5 is cut to 9. With no current row, both -1 and +1 lead to row 0. At
    // either end the target equals the current row and no signal is sent.
    const int target = qBound(0, current + delta, count - 1);
    if (target != current)
        select(target);
}

void UIListContainer::toggle(int index)
{
    if (index < 0 || index >= viewItemCount())
        return;
    // The row becomes current even when the flip deselects it, so a following selectRange starts
    // from it.
    d_func()->currentIndex = index;
    setRowSelected(index, !isSelected(index));
}

void UIListContainer::selectRange(int index)
{
    const int current = d_func()->currentIndex;
    // Current row 5 and index 2 give rows 2 to 5; with no current row the range starts at 0. The
    // current row is not moved, so repeated calls all measure from the same end.
    const int low = qMax(0, qMin(current, index));
    const int high = qMax(current, index);
    for (int i = 0; i < viewItemCount(); ++i) {
        const bool wanted = i >= low && i <= high;
        // Rows already in the wanted state are left alone, which saves their items a repaint.
        if (isSelected(i) != wanted)
            setRowSelected(i, wanted);
    }
}

void UIListContainer::selectExclusive(int index)
{
    UIListContainerPrivate* d = d_func();
    // Pressing a row that is already selected only makes it current and leaves the other rows
    // selected; mouseReleaseEvent drops those when neither Control nor Shift is held.
    if (index >= 0 && index < viewItemCount() && !isSelected(index)) {
        const int position = selectPosition(index, d->currentIndex);
        setRowSelected(index, true);
        for (int i = 0; i < viewItemCount(); ++i) {
            if (i != index && isSelected(i))
                setRowSelected(i, false);
        }
        d->currentIndex = index;
        Q_EMIT selectPosChanged(position);
        return;
    }
    d->currentIndex = index;
}

void UIListContainer::insertModelRows(int index, const QList<QStandardItem*>& modelItems)
{
    UIListContainerPrivate* d = d_func();
    index = qBound(0, index, viewItemCount());
    // Inserting 2 rows at 3 moves a current row 4 to 6. A current row of -1 stays, because the
    // bounded index is never below 0.
    if (d->currentIndex >= index)
        d->currentIndex += int(modelItems.size());
    insertRows(index, modelItems);
}

void UIListContainer::resetCurrentToSelection()
{
    d_func()->currentIndex = firstSelectedIndex();
}

void UIListContainer::refreshRow(int index)
{
    UIListContainerPrivate* d = d_func();
    if (index < 0 || index >= d->rows.size())
        return;
    if (UIAbstractViewItem* item = d->rows.at(index).item)
        item->dataChanged();
    // With a fixed height the data cannot change the row's height, so no layout is needed.
    if (d->fixItemHeight >= 0)
        return;
    const qreal height = measure(index, size().width());
    if (height != d->rows.at(index).height) {
        // The new height has to be stored before the layout, which reuses any known height as long
        // as width and fixed height are unchanged.
        d->rows[index].height = height;
        layoutItems(size(), index);
    }
}

UIAbstractViewItem* UIListContainer::obtainItem(QStandardItem* modelItem)
{
    UIListContainerPrivate* d = d_func();
    if (!d->view)
        return nullptr;
    UIAbstractViewItem* item = d->pool.obtain(d->view->itemPrototypes(), modelItem, this);
    if (item)
        adopt(item);
    return item;
}

// A row with an item asks that item. For any other row an item is borrowed from the pool and
// released at once, so measuring a long run of rows can use the same item again and again. The
// result is 0 when no prototype takes the row.
qreal UIListContainer::measure(int index, qreal width)
{
    UIListContainerPrivate* d = d_func();
    if (UIAbstractViewItem* item = d->rows.at(index).item)
        return item->calcPreferredSize(width).height();
    // A row out of sight is measured with a kept item bound to it for the moment.
    UIAbstractViewItem* probe = obtainItem(d->rows.at(index).modelItem);
    if (!probe)
        return 0;
    const qreal height = probe->calcPreferredSize(width).height();
    d->pool.release(probe);
    return height;
}

void UIListContainer::realiseRow(int index)
{
    UIListContainerPrivate* d = d_func();
    UIAbstractViewItem* item = obtainItem(d->rows.at(index).modelItem);
    if (!item)
        return;
    Row& row = d->rows[index];
    row.item = item;
    d->rowGotItem(index);
    // A row not measured yet has a negative height, which is cut to 0 here.
    item->setGeometry(QRectF(0, row.top, size().width(), qMax(row.height, qreal(0))));
    // The item may come from another row, so the state saved in this row's flag is put on it.
    item->setSelected(row.selected);
    // Items released to the pool were hidden, so a kept one must be shown again.
    item->show();
}

// The row must have an item. The selection is copied to the flag before the link is cut, since
// isSelected reads the flag from then on.
UIAbstractViewItem* UIListContainer::takeRowItem(int index)
{
    Row& row = d_func()->rows[index];
    UIAbstractViewItem* item = row.item;
    row.selected = item->selected();
    row.item = nullptr;
    return item;
}

void UIListContainer::releaseViewItem(UIAbstractViewItem* item)
{
    d_func()->pool.release(item);
}

void UIListContainer::realiseRowsInSight()
{
    UIListContainerPrivate* d = d_func();
    if (d->layingOut)
        return;  // the layout does it when it is done
    const QList<Row>& rows = d->rows;
    const int count = int(rows.size());
    // The band of the container that the parent (the clipping view) shows.
    qreal top = 0;
    qreal bottom = size().height();
    if (QGraphicsItem* parent = parentItem()) {
        const QRectF shown = mapRectFromParent(parent->boundingRect());
        top = qMax(top, shown.top());
        bottom = qMin(bottom, shown.bottom());
    }
    int first = 0;
    int last = -1;
    if (count > 0 && bottom > top) {
        // Both searches rely on rows being ordered by top, as layoutItems leaves them. With rows
        // 20 high and a band from 50 to 150, row 2 (40 to 60) is the first whose bottom lies below
        // 50 and row 7 (top 140) the last that starts above 150. Rows that only touch the band's
        // edge stay out.
        first = int(std::partition_point(rows.begin(), rows.end(),
                                         [top](const Row& row) { return row.top + row.height <= top; })
                    - rows.begin());
        last = int(std::partition_point(rows.begin() + first, rows.end(),
                                        [bottom](const Row& row) { return row.top < bottom; })
                   - rows.begin())
             - 1;
    }
    // Rows may have been removed since the last pass, so the old range is cut to the rows that
    // still exist.
    const int keptLast = qMin(d->itemsLast, count - 1);
    // Items of rows that left sight pass straight to the rows that came in.
    for (int i = d->itemsFirst; i <= keptLast; ++i) {
        if ((i < first || i > last) && d->rows.at(i).item)
            d->pool.park(takeRowItem(i));
    }
    // Runs after the parking loop, so rows coming in can take over items that are still shown;
    // hideParked then hides only what is left over.
    for (int i = first; i <= last; ++i) {
        if (!d->rows.at(i).item)
            realiseRow(i);
    }
    d->pool.hideParked();
    // Only this range is searched for items to take back next time, so it must cover the rows that
    // hold one. 0 to -1 stands for none.
    d->itemsFirst = last >= first ? first : 0;
    d->itemsLast = last >= first ? last : -1;
}

void UIListContainer::layoutItems(const QSizeF& size, int from)
{
    UIListContainerPrivate* d = d_func();
    if (d->layingOut)
        return;
    const qreal width = size.width();
    // Heights hold for one width and one fixed height. When either changes, they are all worked
    // out again from row 0, whatever `from` says.
    const bool remeasure = width != d->measuredWidth || d->fixItemHeight != d->measuredFixHeight;
    if (remeasure)
        from = 0;
    d->measuredWidth = width;
    d->measuredFixHeight = d->fixItemHeight;
    const int count = viewItemCount();
    from = qBound(0, from, count);
    // Rows before `from` keep their place: after two rows of 20 and 30, the layout goes on at y
    // 50.
    qreal y = from > 0 ? d->rows.at(from - 1).top + d->rows.at(from - 1).height : 0;
    for (int i = from; i < count; ++i) {
        qreal height = d->rows.at(i).height;
        if (d->fixItemHeight >= 0)
            height = d->fixItemHeight;
        else if (remeasure || height < 0)
            height = measure(i, width);
        Row& row = d->rows[i];
        row.height = height;
        row.top = y;
        y += height;
        if (row.item)
            row.item->setGeometry(QRectF(0, row.top, width, height));
    }
    d->layingOut = true;
    // Only the width of the given size counts; the height is the sum of the rows. The flag makes a
    // layout started by this resize return at once, and also holds back realiseRowsInSight, which
    // is why that is called afterwards.
    resize(width, y);
    d->layingOut = false;
    realiseRowsInSight();
}

QVariant UIListContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    const QVariant result = UIAbstractItemContainer::itemChange(change, value);
    // Scrolling moves this container inside its parent, so a new position means a new band of rows
    // in sight.
    if (change == ItemPositionHasChanged)
        realiseRowsInSight();
    return result;
}

void UIListContainer::keyPressEvent(QKeyEvent* event)
{
    const int count = viewItemCount();
    if (count == 0) {
        // An ignored key is offered by Qt to the parent items; an empty list has no use for any
        // key.
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        select(0);
        break;
    case Qt::Key_End:
        select(count - 1);
        break;
    case Qt::Key_Up:
        move(-1);
        break;
    case Qt::Key_Down:
        move(1);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void UIListContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UIListContainerPrivate* d = d_func();
    // Accepted even when no row is hit, because Qt sends the matching release only to an item that
    // accepted the press.
    event->accept();
    const int index = indexAtPoint(event->pos());
    if (index < 0)
        return;
    const bool left = event->button() == Qt::LeftButton;
    if (d->selectMode != 0) {
        // Control with Shift matches neither test and is handled as a plain left press.
        if (left && onlyModifier(event->modifiers(), Qt::ControlModifier))
            toggle(index);
        else if (left && onlyModifier(event->modifiers(), Qt::ShiftModifier))
            selectRange(index);
        else if (left)
            selectExclusive(index);
        else if (!isSelected(index))
            select(index);
    } else {
        // Sent before select(), so a slot still sees the previous current row.
        if (left)
            Q_EMIT leftButtonPressed(index);
        if (index != d->currentIndex)
            select(index);
    }
    d->pressPos = event->pos();
}

void UIListContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    UIListContainerPrivate* d = d_func();
    d->pressPos = QPointF();
    const int index = indexAtPoint(event->pos());
    if (index < 0)
        return;
    if (d->selectMode == 0) {
        UIAbstractItemContainer::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        const QList<int> selection = selectedIndexes();
        // With two or more rows selected, the whole selection is reported instead of the row under
        // the mouse.
        if (selection.size() < 2) {
            Q_EMIT rightButtonClicked(index);
            Q_EMIT contextMenu(index);
        } else {
            Q_EMIT rightButtonMultiClicked(selection);
        }
        return;
    }
    // Completes a plain press: selectExclusive kept a multiple selection when the pressed row was
    // part of it, and here it shrinks to the clicked row. With Control or Shift the selection
    // stays and no click is reported.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        for (int i = 0; i < viewItemCount(); ++i) {
            if (i != index && isSelected(i))
                setRowSelected(i, false);
        }
        Q_EMIT leftButtonClicked(index);
    }
}
