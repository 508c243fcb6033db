#pragma once
// Private record of UIInternalListControl.

#include "uiabstractitemview_p.h"
#include "uiinternallistcontrol.h"

class VIEWKIT_EXPORT UIInternalListControlPrivate : public UIAbstractItemViewPrivate {
public:
    ~UIInternalListControlPrivate() override;

    // Owned; asked front first.
    QList<UIAbstractViewItem*> prototypes;
    UIListContainer* container = nullptr;
    // Rows inserted while set wait for endBatchInsert.
    bool batchPending = false;
};
