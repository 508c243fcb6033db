#pragma once
// Private record of BasicLayer; the kinds derive theirs from it.

#include "basiclayer.h"
#include "uicontrol_p.h"

class BasicLayerPrivate : public UIControlPrivate {
public:
    PreviewCenterData* center = nullptr;
    LayerMenu* menu = nullptr;  // a child object of the layer
    double aspectRatio = 1.0;
    BasicLayer::ResizeRegion resizeRegion = BasicLayer::RegionNone;
    int editState = BasicLayer::EditIdle;
    bool pressed = false;
    bool editable = true;
    bool canEditSize = true;
    QRectF bounds;
    QPointF lastScenePos;  // of the mouse at the last press or move
    QString name;
};
