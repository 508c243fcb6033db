#pragma once
// The layer list's item for rows no other prototype claims: the toolkit's
// one-line list item (the row's text, its tooltip, 24 pixels high), its
// selection shown by the frame "backgroundframeitem" with the list's
// selection mask.

#include "uidefaultlistviewitem.h"

class PreviewDefaultListItemPrivate;

class PreviewDefaultListItem : public UIDefaultListViewItem {
    Q_OBJECT
public:
    // The prototype.
    PreviewDefaultListItem();
    PreviewDefaultListItem(QStandardItem* item, QGraphicsItem* parent);
    ~PreviewDefaultListItem() override;

    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override;

private:
    UI_DECLARE_PRIVATE(PreviewDefaultListItem)
};
