#pragma once
// The layer manager's drags carry nothing: the rows are the list's own, and
// the list reports where one was dropped.

#include "uidragdropdataformater.h"

class LayersDragDropDataFormater : public UIDragDropDataFormater {
public:
    QMimeData* createMimeData(const QList<QStandardItem*>& items) override;
};
