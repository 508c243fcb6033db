#pragma once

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
