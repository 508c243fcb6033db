/*
 * Drives a list container from the model's top-level rows, with container positions equal to model
 * rows, so row numbers pass through unconverted. Inserted rows are handed over as model items, not
 * as finished view items, and createViewItem() makes a view item from the prototypes when one is
 * asked for. Keys and selection calls go to the container, and its selectPosChanged signal comes
 * back later to scroll the view. Between beginBatchInsert() and endBatchInsert() single insertions
 * are held back, then delivered as one range.
 */
#include "uiinternallistcontrol.h"

#include "uidefaultlistviewitem.h"
#include "uiinternallistcontrol_p.h"
#include "uilistcontainer.h"
#include "uiscrollbarcontrol.h"

#include <QGraphicsSceneHoverEvent>
#include <QKeyEvent>
#include <QStandardItemModel>

namespace {
constexpr qreal kScrollSingleStep = 24;

// The view is still under construction when a maker runs, and its container() is null until the
// maker has returned.
UIListContainer* makeListContainer(UIInternalListControl* view)
{
    return new UIListContainer(view);
}
} // namespace

UIInternalListControlPrivate::~UIInternalListControlPrivate()
{
    qDeleteAll(prototypes);
}

UIInternalListControl::UIInternalListControl(QGraphicsItem* parent)
    : UIAbstractItemView(*new UIInternalListControlPrivate, parent)
{
    init(&makeListContainer);
}

UIInternalListControl::UIInternalListControl(UIInternalListControlPrivate& d, QGraphicsItem* parent)
    : UIAbstractItemView(d, parent)
{
    init(&makeListContainer);
}

// A virtual call from this constructor would not reach a derived class, so the derived class
// passes a function that makes its own container.
UIInternalListControl::UIInternalListControl(UIInternalListControlPrivate& d, QGraphicsItem* parent,
                                             ContainerMaker makeContainer)
    : UIAbstractItemView(d, parent)
{
    init(makeContainer);
}

UIInternalListControl::~UIInternalListControl()
{
    // The container goes with the item after the record: stop listening first.
    disconnect(d_func()->container, nullptr, this, nullptr);
}

void UIInternalListControl::init(ContainerMaker makeContainer)
{
    UIInternalListControlPrivate* d = d_func();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptHoverEvents(true);
    // Goes in first; addItemPrototype() puts later ones in front, so this one stays the last
    // resort.
    d->prototypes << new UIDefaultListViewItem;
    d->container = makeContainer(this);
    d->container->setObjectName(QStringLiteral("listContainer"));
    setContentWidget(d->container);
    scrollBar()->setSingleStep(kScrollSingleStep);
    UIListContainer* container = d->container;
    connect(container, &UIAbstractItemContainer::leftButtonClicked, this, &UIInternalListControl::leftButtonClicked);
    connect(container, &UIAbstractItemContainer::rightButtonClicked, this, &UIInternalListControl::rightButtonClicked);
    connect(container, &UIAbstractItemContainer::rightButtonMultiClicked, this,
            &UIInternalListControl::rightButtonMultiClicked);
    connect(container, &UIAbstractItemContainer::leftButtonDoubleClicked, this,
            &UIInternalListControl::leftButtonDoubleClicked);
    connect(container, &UIAbstractItemContainer::leftButtonPressed, this, &UIInternalListControl::leftButtonPressed);
    // After the current event: the scroll range follows the container's size
    // through a queued connection as well, and must be up to date first.
    connect(container, &UIAbstractItemContainer::selectPosChanged, this, &UIInternalListControl::on_selectPosChanged,
            Qt::QueuedConnection);
}

void UIInternalListControl::addItemPrototype(UIAbstractViewItem* prototype)
{
    UIInternalListControlPrivate* d = d_func();
    // The record's destructor deletes what is listed, so a second entry for the same prototype
    // would be deleted twice.
    if (prototype && !d->prototypes.contains(prototype))
        d->prototypes.prepend(prototype);
}

const QList<UIAbstractViewItem*>& UIInternalListControl::itemPrototypes() const
{
    return d_func()->prototypes;
}

void UIInternalListControl::setFixItemHeight(int height)
{
    d_func()->container->setFixItemHeight(height);
}

void UIInternalListControl::setSelectionMode(SelectMode mode)
{
    d_func()->container->setSelectMode(mode);
}

void UIInternalListControl::selectIndex(int index)
{
    d_func()->container->select(index);
}

void UIInternalListControl::setSelectIndex(int index, bool select)
{
    UIListContainer* container = d_func()->container;
    // With 5 rows only 0 to 4 get past this; selectIndex() has no such check and hands on whatever
    // it is given.
    if (index < 0 || index >= container->viewItemCount())
        return;
    if (select) {
        container->select(index);
        return;
    }
    container->setSelected(index, false);
}

int UIInternalListControl::indexSelected() const
{
    return d_func()->container->currentIndex();
}

UIAbstractViewItem* UIInternalListControl::viewItemAt(int index) const
{
    return d_func()->container->viewItemAt(index);
}

UIListContainer* UIInternalListControl::container() const
{
    return d_func()->container;
}

void UIInternalListControl::on_selectPosChanged(int pos)
{
    UIScrollBarControl* bar = scrollBar();
    const int value = int(bar->value());
    const int areaHeight = height();
    // With the bar at 100 and a view 200 high, a pos of 60 scrolls to 60, a pos of 350 scrolls to
    // 150, and anything from 100 to 300 leaves the bar alone.
    if (pos < value)
        bar->setValue(pos);
    else if (value + areaHeight < pos)
        bar->setValue(pos - areaHeight);
    // Sent whether or not the bar moved; the number is the edge's position, not a row.
    Q_EMIT selectItemChange(this, pos);
}

void UIInternalListControl::onItemSelected()
{
    // Works only as a slot connected to a view item's signal, since sender() is null on a direct
    // call.
    auto* item = qobject_cast<UIAbstractViewItem*>(sender());
    UIListContainer* container = d_func()->container;
    const int index = container->viewItemIndex(item);
    if (index >= 0 && item->isVisible())
        container->select(index);
}

void UIInternalListControl::modelReset()
{
    // The rows of the reset model (none after a clear).
    resetItems();
}

void UIInternalListControl::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (parent.isValid())
        return;
    // Positions equal rows, so the model's range fits as it is. This must happen while the model
    // still holds the rows; rowsRemoved() does the layout afterwards.
    d_func()->container->removeViewItems(start, end);
}

void UIInternalListControl::rowsRemoved(const QModelIndex& parent, int start, int)
{
    if (parent.isValid())
        return;
    UIListContainer* container = d_func()->container;
    container->layoutItems(container->size(), start);
    container->resetCurrentToSelection();
}

void UIInternalListControl::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // During a batch the rows are left to endBatchInsert(); inserting them here too would put them
    // in twice.
    if (parent.isValid() || d_func()->batchPending)
        return;
    insertModelRows(start, end);
}

void UIInternalListControl::insertModelRows(int first, int last)
{
    QStandardItemModel* rows = model();
    if (!rows)
        return;
    QList<QStandardItem*> items;
    // Both ends are included: rows 3 to 5 make 3 items.
    items.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        items << rows->item(row);
    d_func()->container->insertModelRows(first, items);
}

void UIInternalListControl::itemChanged(QStandardItem* item)
{
    UIListContainer* container = d_func()->container;
    if (!item || item->parent() || item->column() != 0)
        return;
    const int row = item->row();
    // The container can lag behind the model, for example during a batch, so the position may hold
    // a different item or none; only a true match is refreshed.
    if (container->modelItemAt(row) == item)
        container->refreshRow(row);
}

UIAbstractViewItem* UIInternalListControl::createViewItem(QStandardItem* item)
{
    const UIInternalListControlPrivate* d = d_func();
    return createFromPrototypes(d->prototypes, item, d->container);
}

void UIInternalListControl::resetItems()
{
    UIInternalListControlPrivate* d = d_func();
    UIListContainer* container = d->container;
    container->clearViewItems();
    container->resetCurrentToSelection();
    // An empty model is left out because its last row would come out as -1.
    if (QStandardItemModel* rows = model(); rows && rows->rowCount() > 0)
        insertModelRows(0, rows->rowCount() - 1);
}

void UIInternalListControl::beginBatchInsert()
{
    // A flag and not a counter: a second begin changes nothing, and the first end closes the
    // batch.
    d_func()->batchPending = true;
}

void UIInternalListControl::endBatchInsert(int first, int last)
{
    UIInternalListControlPrivate* d = d_func();
    // Without a batch rowsInserted() has already put the rows in. With one, 1000 rows added after
    // 50 arrive here as 50 to 1049 and go in as a single list.
    if (!d->batchPending)
        return;
    d->batchPending = false;
    insertModelRows(first, last);
}

void UIInternalListControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIAbstractItemView::resizeEvent(event);
    // A taller view shows more rows without the container changing.
    d_func()->container->realiseRowsInSight();
}

void UIInternalListControl::keyPressEvent(QKeyEvent* event)
{
    UIListContainer* container = d_func()->container;
    const int count = container->viewItemCount();
    // An empty list leaves its keys to the base class, so End can't select row -1.
    if (count == 0) {
        UIAbstractItemView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        container->select(0);
        break;
    case Qt::Key_End:
        container->select(count - 1);
        break;
    case Qt::Key_Up:
        container->move(-1);
        break;
    case Qt::Key_Down:
        container->move(1);
        break;
    case Qt::Key_Menu:
        Q_EMIT rightButtonClicked(container->currentIndex());
        break;
    default:
        UIAbstractItemView::keyPressEvent(event);
        // Returns ahead of accept() so that the base class decides what becomes of keys not
        // handled here.
        return;
    }
    event->accept();
}

void UIInternalListControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIAbstractItemView::hoverEnterEvent(event);
    UIListContainer* container = d_func()->container;
    const QPointF pos = container->mapFromScene(event->scenePos());
    // Clears hover flags from the top until it meets the item that is both flagged and under the
    // pointer; items below that one are not touched.
    for (int i = 0; i < container->viewItemCount(); ++i) {
        UIAbstractViewItem* item = container->viewItemAt(i);
        // Rows out of sight have no view item.
        if (!item)
            continue;
        if (item->isHover() && item->contains(item->mapFromItem(container, pos)))
            break;
        item->setHover(false);
    }
}
