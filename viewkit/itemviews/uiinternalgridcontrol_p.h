#pragma once
// Private record of UIInternalGridControl.

#include "uiabstractitemview_p.h"
#include "uiinternalgridcontrol.h"

class VIEWKIT_EXPORT UIInternalGridControlPrivate : public UIAbstractItemViewPrivate {
public:
    ~UIInternalGridControlPrivate() override;

    // Owned; asked front first.
    QList<UIAbstractViewItem*> prototypes;
    UIGridContainer* container = nullptr;
};
