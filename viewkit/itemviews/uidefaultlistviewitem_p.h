#pragma once
// Private record of UIDefaultListViewItem.

#include "uiabstractviewitem_p.h"
#include "uidefaultlistviewitem.h"

#include <QColor>

class UIFrameControl;

class VIEWKIT_EXPORT UIDefaultListViewItemPrivate : public UIAbstractViewItemPrivate {
public:
    UILabelControl* label = nullptr;
    // Shown exactly while the item is selected.
    UIFrameControl* highlight = nullptr;
    QColor normalColor = QColor(255, 255, 255);
    QColor hoverColor = QColor(255, 239, 214);
    QColor selectedColor = QColor(254, 249, 242);
    // The label does not show the bound row yet.
    bool textStale = false;
    // Waiting to be laid out once the event loop turns.
    bool textQueued = false;
};
