#pragma once
// Private record of UIAbstractViewItem; view items with state derive theirs from it.

#include "uiabstractviewitem.h"
#include "uicontrol_p.h"

class VIEWKIT_EXPORT UIAbstractViewItemPrivate : public UIControlPrivate {
public:
    bool selected = false;
    bool hover = false;
    QStandardItem* modelItem = nullptr;
    // The prototype that made the item, when a pool did: the shelf it goes back to.
    const UIAbstractViewItem* prototype = nullptr;
};
