#pragma once
// Private record of UIButtonControl; UIButtonControlExPrivate derives from it.
// GUI thread only.

#include "uibuttoncontrol.h"
#include "uicontrol_p.h"

class UIFrameControl;
class UIImageControl;
class UILabelControl;

class VIEWKIT_EXPORT UIButtonControlPrivate : public UIControlPrivate {
public:
    UIButtonControl::DisableStyle disableStyle = UIButtonControl::GrayAll;
    UIButtonControl::ButtonStyles buttonStyle = UIButtonControl::ButtonTextBesideIcon;
    bool acceptCursor = false;
    bool checked = false;  // the toggle state; the frame's checked bit is only the look
    qreal iconTextSpacing = 0;
    UIFrameControl* frame = nullptr;
    UILabelControl* textLabel = nullptr;
    UIImageControl* icon = nullptr;
    UIControl* content = nullptr;  // holds label and icon, inside the space margins
    QSizeF iconSize = QSizeF(0, 0);
    QColor textColor = QColor(0, 0, 0, 255);
    QString iconPath;
    QMargins spaceMargins;
};
