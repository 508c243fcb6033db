#pragma once
// The layer list's item for rows no other prototype claims: the toolkit's
// one-line list item (the row's text, its tooltip, 24 pixels high).

#include "uidefaultlistviewitem.h"

class PreviewDefaultListItem : public UIDefaultListViewItem {
    Q_OBJECT
public:
    // The prototype.
    PreviewDefaultListItem() = default;
    PreviewDefaultListItem(QStandardItem* item, QGraphicsItem* parent);

    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override;
};
