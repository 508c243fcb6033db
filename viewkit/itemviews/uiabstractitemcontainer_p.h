#pragma once
// Private record of UIAbstractItemContainer; the list and grid containers
// derive theirs from it.

#include "uiabstractitemcontainer.h"
#include "uiabstractviewitem.h"
#include "uicontrol_p.h"

#include <QPointer>

class VIEWKIT_EXPORT UIAbstractItemContainerPrivate : public UIControlPrivate {
public:
    // In row order. Guarded: an item deleted by other code reads as null
    // and is skipped rather than touched.
    QList<QPointer<UIAbstractViewItem>> items;
};
