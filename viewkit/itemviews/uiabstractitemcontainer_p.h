#pragma once
// Private record of UIAbstractItemContainer; the list and grid containers
// derive theirs from it.

#include "uiabstractitemcontainer.h"
#include "uiabstractviewitem.h"
#include "uicontrol_p.h"

#include <QPointer>

class VIEWKIT_EXPORT UIAbstractItemContainerPrivate : public UIControlPrivate {
public:
    // One entry per row, in row order.
    struct Row {
        // Null while the row has no item (views that make items only for the
        // rows in sight leave the others without). Guarded: an item deleted
        // by other code reads as null and is skipped rather than touched.
        QPointer<UIAbstractViewItem> item;
        QStandardItem* modelItem = nullptr;
        // The row's selection while it has no item; its item's flag otherwise.
        bool selected = false;
        // Where the layout put the row; a height below 0 is not measured yet.
        qreal top = 0;
        qreal height = -1;
    };

    // Keeps itemsFirst and itemsLast around every row that has an item as
    // rows come and go.
    void rowsInserted(int index, int count, bool withItems);
    void rowsRemoved(int first, int last);
    void rowGotItem(int index);

    QList<Row> rows;
    // Every row with an item lies in [itemsFirst, itemsLast] (empty when
    // itemsLast < itemsFirst), so lookups by item or point scan only those.
    int itemsFirst = 0;
    int itemsLast = -1;
};
