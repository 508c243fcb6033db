#pragma once
// Private record of UIEditLabelControl: the label and its editor while one is open.
// GUI thread only.

#include "uicontrol_p.h"
#include "uieditlabelcontrol.h"

#include <QPointer>

class UIFrameControl;
class UILabelControl;
class UILineEditControl;

class VIEWKIT_EXPORT UIEditLabelControlPrivate : public UIControlPrivate {
public:
    // The editor until it is deleted (a little after the edit ends).
    QPointer<UILineEditControl> editor;
    bool editing = false;
    UILabelControl* label = nullptr;
    int maxLength = -1;
    int maxBytes = -1;
    bool menuOpen = false;  // the editor's context menu has the focus
    UIFrameControl* background = nullptr;
};
