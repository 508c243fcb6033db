#pragma once
// Private record of UIScrollAreaControl; the item views derive theirs from it.

#include "uicontrol_p.h"
#include "uiscrollareacontrol.h"

#include <QPointer>

class VIEWKIT_EXPORT UIScrollAreaControlPrivate : public UIControlPrivate {
public:
    QPointer<UIControl> contentWidget;
    UIScrollBarControl* scrollBar = nullptr;
    Qt::ScrollBarPolicy scrollBarPolicy = Qt::ScrollBarAsNeeded;
    // The content the area made itself, until another replaces it.
    UIControl* ownContent = nullptr;
};
