#pragma once

#include "uibuttoncontrol_p.h"
#include "uibuttoncontrolex.h"

class VIEWKIT_EXPORT UIButtonControlExPrivate : public UIButtonControlPrivate {
public:
    // Invalid until set.
    QColor hoverTextColor;
    QColor pressTextColor;
    QColor normalTextColor;
};
