#pragma once
// Private record of UILineEditControl: the line edit widget and its frame.
// GUI thread only.

#include "uicontrol_p.h"
#include "uilineeditcontrol.h"

class QGraphicsProxyWidget;
class QLineEditEx;
class UIFrameControl;

class VIEWKIT_EXPORT UILineEditControlPrivate : public UIControlPrivate {
public:
    QLineEditEx* edit = nullptr;          // owned by the proxy
    QGraphicsProxyWidget* proxy = nullptr;
    UIFrameControl* frame = nullptr;
    bool defaultContextMenuEnable = true;
    bool frameEnabled = true;
    QMargins editMargins;
};
