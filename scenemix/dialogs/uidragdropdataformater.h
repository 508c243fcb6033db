#pragma once
// What a drag started in a layer list carries: the list's owner decides.

#include <QList>

class QMimeData;
class QStandardItem;

class UIDragDropDataFormater {
public:
    virtual ~UIDragDropDataFormater() = default;
    // The data of a drag of these rows (owned by the drag that receives it),
    // or null to refuse the drag.
    virtual QMimeData* createMimeData(const QList<QStandardItem*>& items) = 0;
};
