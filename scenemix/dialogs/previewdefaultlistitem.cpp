#include "previewdefaultlistitem.h"

PreviewDefaultListItem::PreviewDefaultListItem(QStandardItem* item, QGraphicsItem* parent)
    : UIDefaultListViewItem(item, parent)
{
}

UIAbstractViewItem* PreviewDefaultListItem::createItem(QStandardItem* item, QGraphicsItem* parent)
{
    return new PreviewDefaultListItem(item, parent);
}
