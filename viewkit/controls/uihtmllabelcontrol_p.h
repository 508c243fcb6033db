#pragma once

#include "uicontrol_p.h"
#include "uihtmllabelcontrol.h"

class QGraphicsTextItem;

class VIEWKIT_EXPORT UIHtmlLabelControlPrivate : public UIControlPrivate {
public:
    QGraphicsTextItem* textItem = nullptr;
};
