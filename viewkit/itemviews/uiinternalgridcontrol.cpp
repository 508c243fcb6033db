/*
 * Fills a grid container with cells for the model's top-level rows and reports clicks on those
 * cells by model row. A row that no prototype takes has no cell, so cell positions can fall behind
 * row numbers; cellOf(), cellAtOrAfter() and rowOfCell() translate between the two by searching
 * the cells. Removal works in two steps, cells going before the model drops the rows and layout
 * following after, while a reset throws the cells away and builds them anew. All of this relies on
 * the cells staying in ascending row order.
 */
#include "uiinternalgridcontrol.h"

#include "uiabstractviewitem.h"
#include "uigridcontainer.h"
#include "uiinternalgridcontrol_p.h"

#include <QStandardItemModel>

UIInternalGridControlPrivate::~UIInternalGridControlPrivate()
{
    qDeleteAll(prototypes);
}

UIInternalGridControl::UIInternalGridControl(QGraphicsItem* parent)
    : UIAbstractItemView(*new UIInternalGridControlPrivate, parent)
{
    init();
}

UIInternalGridControl::UIInternalGridControl(UIInternalGridControlPrivate& d, QGraphicsItem* parent)
    : UIAbstractItemView(d, parent)
{
    init();
}

UIInternalGridControl::~UIInternalGridControl()
{
    // The container is still alive here and its connected lambdas read the private record through
    // rowOfCell(), so they are cut off before teardown goes further.
    disconnect(d_func()->container, nullptr, this, nullptr);
}

void UIInternalGridControl::init()
{
    UIInternalGridControlPrivate* d = d_func();
    d->container = new UIGridContainer(this);
    d->container->setObjectName(QStringLiteral("gridContainer"));
    setContentWidget(d->container);
    // Cells are told apart by their model rows, which a declined row shifts
    // away from the cell positions.
    const auto forward = [this](void (UIInternalGridControl::*signal)(int)) {
        // With rows 0, 1 and 2 where row 1 was declined, a click on cell 1 is sent on as row 2. A
        // cell without a model item is sent on as -1.
        return [this, signal](int cell) { Q_EMIT(this->*signal)(rowOfCell(cell)); };
    };
    UIGridContainer* container = d->container;
    connect(container, &UIAbstractItemContainer::leftButtonClicked, this, forward(&UIInternalGridControl::itemClicked));
    connect(container, &UIAbstractItemContainer::contextMenu, this, forward(&UIInternalGridControl::contextMenu));
    connect(container, &UIAbstractItemContainer::leftButtonDoubleClicked, this,
            forward(&UIInternalGridControl::itemDoubleClicked));
    connect(container, &UIAbstractItemContainer::rightButtonClicked, this,
            forward(&UIInternalGridControl::itemRightClicked));
}

void UIInternalGridControl::addItemPrototype(UIAbstractViewItem* prototype)
{
    UIInternalGridControlPrivate* d = d_func();
    // A prototype listed twice would be deleted twice by qDeleteAll(), hence the duplicate check.
    if (prototype && !d->prototypes.contains(prototype))
        d->prototypes.prepend(prototype);
}

void UIInternalGridControl::clearPrototype()
{
    UIInternalGridControlPrivate* d = d_func();
    qDeleteAll(d->prototypes);
    // qDeleteAll() leaves the dead pointers in the list, so it must be emptied as well.
    d->prototypes.clear();
}

void UIInternalGridControl::setPadding(const QString& padding)
{
    const QStringList parts = padding.split(QLatin1Char(','));
    if (parts.size() != 4)
        return;
    // Fractions are cut off and text that is no number counts as 0: "4, 2.9,x,6" gives 4, 2, 0, 6.
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = int(parts.at(i).trimmed().toDouble());
    d_func()->container->setPadding(QMargins(values[0], values[1], values[2], values[3]));
    relayout();
}

QString UIInternalGridControl::padding() const
{
    return QString();
}

void UIInternalGridControl::setSpacing(int spacing)
{
    d_func()->container->setSpacing(spacing);
    relayout();
}

int UIInternalGridControl::spacing() const
{
    return d_func()->container->spacing();
}

void UIInternalGridControl::setItemSize(const QSize& size)
{
    d_func()->container->setItemSize(size);
    relayout();
}

UIAbstractViewItem* UIInternalGridControl::viewItem(QStandardItem* item) const
{
    return d_func()->container->viewItemAt(cellOf(item));
}

UIGridContainer* UIInternalGridControl::container() const
{
    return d_func()->container;
}

void UIInternalGridControl::on_itemSelected()
{
}

void UIInternalGridControl::relayout()
{
    UIGridContainer* container = d_func()->container;
    container->layoutItems(container->size(), 0);
}

int UIInternalGridControl::cellOf(const QStandardItem* item) const
{
    const UIGridContainer* container = d_func()->container;
    if (!item)
        return -1;
    // A linear search, so the cost grows with the number of cells.
    for (int cell = 0; cell < container->viewItemCount(); ++cell) {
        if (container->modelItemAt(cell) == item)
            return cell;
    }
    return -1;
}

int UIInternalGridControl::cellAtOrAfter(int row) const
{
    const UIGridContainer* container = d_func()->container;
    const int count = container->viewItemCount();
    for (int cell = 0; cell < count; ++cell) {
        // Stops at the first match, which is right only while cells are in row order. With cells
        // for rows 0, 2 and 3, asking for row 1 gives cell 1, and asking for row 4 gives 3, one
        // past the last cell.
        if (container->modelItemAt(cell)->row() >= row)
            return cell;
    }
    return count;
}

int UIInternalGridControl::rowOfCell(int cell) const
{
    const QStandardItem* item = d_func()->container->modelItemAt(cell);
    return item ? item->row() : -1;
}

void UIInternalGridControl::modelReset()
{
    resetItems();
}

void UIInternalGridControl::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (parent.isValid())
        return;
    // The rows are still in the model: their cells are those with rows in range.
    const int first = cellAtOrAfter(start);
    // With cells for rows 0, 2, 3 and 5, removing rows 1 to 3 gives cells 1 to 2. If no removed
    // row has a cell, last comes out one less than first.
    const int last = cellAtOrAfter(end + 1) - 1;
    d_func()->container->removeViewItems(first, last);
}

void UIInternalGridControl::rowsRemoved(const QModelIndex& parent, int, int)
{
    if (!parent.isValid())
        relayout();
}

void UIInternalGridControl::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QStandardItemModel* rows = model();
    if (parent.isValid() || !rows)
        return;
    // The cells after the new rows already name their shifted rows.
    const int cell = cellAtOrAfter(end + 1);
    // Built in ascending row order, which keeps the order cellAtOrAfter() depends on.
    QList<UIAbstractViewItem*> made;
    for (int row = start; row <= end; ++row)
        made << createViewItem(rows->item(row));
    d_func()->container->insertViewItems(cell, made);
}

void UIInternalGridControl::itemChanged(QStandardItem* item)
{
    if (UIAbstractViewItem* cell = viewItem(item))
        cell->dataChanged();
}

UIAbstractViewItem* UIInternalGridControl::createViewItem(QStandardItem* item)
{
    const UIInternalGridControlPrivate* d = d_func();
    return createFromPrototypes(d->prototypes, item, d->container);
}

void UIInternalGridControl::resetItems()
{
    UIInternalGridControlPrivate* d = d_func();
    // Cleared before the model is looked at, so a view that has lost its model ends up empty.
    d->container->clearViewItems();
    QStandardItemModel* rows = model();
    if (!rows)
        return;
    QList<UIAbstractViewItem*> made;
    for (int row = 0; row < rows->rowCount(); ++row)
        made << createViewItem(rows->item(row));
    d->container->insertViewItems(0, made);
}
