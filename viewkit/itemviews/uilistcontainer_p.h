#pragma once
// Private record of UIListContainer.

#include "uiabstractitemcontainer_p.h"
#include "uilistcontainer.h"
#include "uiviewitempool.h"
#include "viewkittuning.h"

class VIEWKIT_EXPORT UIListContainerPrivate : public UIAbstractItemContainerPrivate {
public:
    int currentIndex = -1;
    int fixItemHeight = -1;
    int selectMode = 0;
    QPointF pressPos;
    UIInternalListControl* view = nullptr;
    UIViewItemPool pool{viewkit::tuning::listKeptItemsPerPrototype};
    // The width and fixed height the rows' heights were measured for.
    qreal measuredWidth = -1;
    int measuredFixHeight = -1;
    // Set while the layout resizes the container, which would lay it out again.
    bool layingOut = false;
};
