#pragma once
// Private record of UIButtonControlEx: the text colour of each state.
// GUI thread only.

#include "uibuttoncontrol_p.h"
#include "uibuttoncontrolex.h"

class VIEWKIT_EXPORT UIButtonControlExPrivate : public UIButtonControlPrivate {
public:
    // Invalid until set.
    QColor hoverTextColor;
    QColor pressTextColor;
    QColor normalTextColor;
};
