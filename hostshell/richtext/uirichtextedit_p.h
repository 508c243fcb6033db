#pragma once
// Private record of UIRichTextEdit; the chat edit derives its record from it.
// GUI thread only, as every Viewkit control.

#include "uicontrol_p.h"
#include "uirichtextedit.h"

#include <QPointer>

class UIFrameControl;

class UIRichTextEditPrivate : public UIControlPrivate {
public:
    // A child widget of the view; deleted with the control (or with the
    // view, whichever goes first), so no widget outlives the handlers it
    // calls.
    QPointer<RichTextEdit> widget;
    UIFrameControl* frame = nullptr;  // child item
    bool defaultContextMenu = true;
};
