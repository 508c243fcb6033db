#pragma once
// A scrolling view of the rows of a QStandardItemModel (first column): it
// owns the model it is given and keeps its view items in step with the
// model's rows through the operations below, which the list and grid give
// their behaviour.

#include "uiscrollareacontrol.h"

#include <QList>
#include <QModelIndex>

class QStandardItem;
class QStandardItemModel;
class UIAbstractItemViewPrivate;
class UIAbstractViewItem;

class VIEWKIT_EXPORT UIAbstractItemView : public UIScrollAreaControl {
    Q_OBJECT

public:
    ~UIAbstractItemView() override;

    // The view owns the model from now on. The same model again does nothing;
    // a model it replaces is released (deleted once control is back in the
    // event loop, unless its owner took it back with setParent), so it must
    // not be set again. Null is refused.
    void setModel(QStandardItemModel* model);
    QStandardItemModel* model() const;

public Q_SLOTS:
    virtual void modelReset();
    virtual void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end);
    virtual void rowsRemoved(const QModelIndex& parent, int start, int end);
    virtual void rowsInserted(const QModelIndex& parent, int start, int end);
    virtual void itemChanged(QStandardItem* item);

protected:
    UIAbstractItemView(UIAbstractItemViewPrivate& d, QGraphicsItem* parent);

    virtual UIAbstractViewItem* createViewItem(QStandardItem* item) = 0;
    virtual void resetItems() = 0;
    virtual void beginBatchInsert();
    virtual void endBatchInsert(int first, int last);

    // The first item that a prototype, asked in list order, makes for the
    // model item with `parent` as its parent item; null when all decline.
    static UIAbstractViewItem* createFromPrototypes(const QList<UIAbstractViewItem*>& prototypes,
                                                    QStandardItem* item, QGraphicsItem* parent);

private:
    UI_DECLARE_PRIVATE(UIAbstractItemView)
};
