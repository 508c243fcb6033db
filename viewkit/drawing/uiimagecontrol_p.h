#pragma once
// Private record of UIImageControl; the web image control derives its record
// from it. GUI thread only.

#include "uicontrol_p.h"
#include "uiimagecontrol.h"

class QGraphicsPixmapItem;
class UIFrameControl;

class VIEWKIT_EXPORT UIImageControlPrivate : public UIControlPrivate {
public:
    UIFrameControl* borderFrame = nullptr;
    QGraphicsPixmapItem* picture = nullptr;
    UIImageControl::ScaleFlag scaleFlag = UIImageControl::ScaleNormal;
    QPixmap pixmap;
    QString imagePath;
    QString maskPath;
    bool handHover = false;
    QMargins borderMargins;
    QColor effectColor = Qt::transparent;
};
