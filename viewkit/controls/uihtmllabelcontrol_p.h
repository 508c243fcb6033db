#pragma once
// Private record of UIHtmlLabelControl. GUI thread only.

#include "uicontrol_p.h"
#include "uihtmllabelcontrol.h"

class QGraphicsTextItem;

class VIEWKIT_EXPORT UIHtmlLabelControlPrivate : public UIControlPrivate {
public:
    QGraphicsTextItem* textItem = nullptr;
};
