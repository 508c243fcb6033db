/*
 * Reuses the toolkit's list item and changes only the name and image of its selection frame.
 * createItem turns no row down, unlike the layer row's, which makes this the fallback.
 */
#include "previewdefaultlistitem.h"

#include "uidefaultlistviewitem_p.h"
#include "uiframecontrol.h"

// Adds no data; it gives the object handed to the base constructor the private type that
// UI_DECLARE_PRIVATE names for this class.
class PreviewDefaultListItemPrivate : public UIDefaultListViewItemPrivate {};

PreviewDefaultListItem::PreviewDefaultListItem()
    : PreviewDefaultListItem(nullptr, nullptr)
{
}

PreviewDefaultListItem::PreviewDefaultListItem(QStandardItem* item, QGraphicsItem* parent)
    : UIDefaultListViewItem(*new PreviewDefaultListItemPrivate, item, parent)
{
    // The base's selection frame, shown exactly while the row is selected.
    UIFrameControl* frame = d_func()->highlight;
    frame->setObjectName(QStringLiteral("backgroundframeitem"));
    frame->setImage(QStringLiteral(":/theme/preview/item_selected_mask.png"));
}

PreviewDefaultListItem::~PreviewDefaultListItem() = default;

UIAbstractViewItem* PreviewDefaultListItem::createItem(QStandardItem* item, QGraphicsItem* parent)
{
    return new PreviewDefaultListItem(item, parent);
}
