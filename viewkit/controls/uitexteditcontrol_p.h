#pragma once
// Private record of UITextEditControl; Toolbelt's counting text edit derives
// its record from it. GUI thread only.

#include "uicontrol_p.h"
#include "uitexteditcontrol.h"

#include <QPointer>

class QTextEditEx;
class UIFrameControl;

class VIEWKIT_EXPORT UITextEditControlPrivate : public UIControlPrivate {
public:
    ~UITextEditControlPrivate() override;

    // A child widget of the view, deleted with the control (or with the
    // view, whichever goes first).
    QPointer<QTextEditEx> editor;
    UIFrameControl* frame = nullptr;
    bool defaultContextMenuEnable = true;
};
