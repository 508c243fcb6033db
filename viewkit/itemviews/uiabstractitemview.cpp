/*
 * Takes over a QStandardItemModel and connects its change signals to virtual slots that are empty
 * here, so a derived view overrides those it needs. setModel moves the connections to the new
 * model, has the view rebuild through resetItems and only then lets go of the old one.
 */
#include "uiabstractitemview.h"

#include "uiabstractitemview_p.h"
#include "uiabstractviewitem.h"
#include "viewkitlog.h"

#include <QStandardItemModel>

UIAbstractItemView::UIAbstractItemView(UIAbstractItemViewPrivate& d, QGraphicsItem* parent)
    : UIScrollAreaControl(d, parent)
{
}

UIAbstractItemView::~UIAbstractItemView()
{
    // The model dies with the object after the record: no more news of it.
    if (QStandardItemModel* model = d_func()->model)
        disconnect(model, nullptr, this, nullptr);
}

void UIAbstractItemView::setModel(QStandardItemModel* model)
{
    UIAbstractItemViewPrivate* d = d_func();
    if (!model) {
        qCWarning(lcViewkit) << "UIAbstractItemView::setModel refused a null model; view =" << objectName();
        return;
    }
    if (model == d->model)
        return;
    // Guarded, because resetItems runs before this pointer is read again and the model might be
    // deleted meanwhile.
    QPointer<QStandardItemModel> old = d->model;
    if (old)
        disconnect(old, nullptr, this, nullptr);
    d->model = model;
    model->setParent(this);
    // This signal comes while the rows are still in the model, rowsRemoved once they have left, so
    // view items that point at those rows must go on this one.
    connect(model, &QStandardItemModel::rowsAboutToBeRemoved, this, &UIAbstractItemView::rowsAboutToBeRemoved);
    connect(model, &QStandardItemModel::rowsRemoved, this, &UIAbstractItemView::rowsRemoved);
    connect(model, &QStandardItemModel::rowsInserted, this, &UIAbstractItemView::rowsInserted);
    connect(model, &QStandardItemModel::modelReset, this, &UIAbstractItemView::modelReset);
    connect(model, &QStandardItemModel::itemChanged, this, &UIAbstractItemView::itemChanged);
    // d->model is already the new model here, so the subclass can build its items from model().
    resetItems();
    // Released after the items that pointed into it are gone; later, because
    // this may run inside one of the old model's own signals.
    if (old && old->parent() == this)
        old->deleteLater();
}

QStandardItemModel* UIAbstractItemView::model() const
{
    return d_func()->model;
}

void UIAbstractItemView::modelReset()
{
}

void UIAbstractItemView::rowsAboutToBeRemoved(const QModelIndex&, int, int)
{
}

void UIAbstractItemView::rowsRemoved(const QModelIndex&, int, int)
{
}

void UIAbstractItemView::rowsInserted(const QModelIndex&, int, int)
{
}

void UIAbstractItemView::itemChanged(QStandardItem*)
{
}

void UIAbstractItemView::beginBatchInsert()
{
}

void UIAbstractItemView::endBatchInsert(int, int)
{
}

UIAbstractViewItem* UIAbstractItemView::createFromPrototypes(const QList<UIAbstractViewItem*>& prototypes,
                                                             QStandardItem* item, QGraphicsItem* parent)
{
    for (UIAbstractViewItem* prototype : prototypes) {
        if (!prototype)
            continue;
        // Null means the prototype declines the row, so the search goes on; a prototype that takes
        // every row belongs at the end of the list.
        if (UIAbstractViewItem* made = prototype->createItem(item, parent))
            return made;
    }
    return nullptr;
}
