#pragma once
// The edit record the preview container hands to a layer's settings window
// and gets back, the same pointer, with confirmed or discarded. The
// container owns it; the window reads it and may change the kind's fields.

#include "cameraparam.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class BasicLayer;

struct BasicLayerData {
    virtual ~BasicLayerData() = default;

    int type = 0;           // a CMLayer::Type: picture, text or camera
    int newLayerMark = 0;   // always 0: windows apply every change to the layer at once
    BasicLayer* layer = nullptr;
    QRectF geometry;        // the layer's at opening, to restore
    int alpha = 100;        // picture and camera: the layer's; text: 255
    bool canEditSize = true;
};

struct PictureLayerData : BasicLayerData {
    QString path;
};

struct TextLayerData : BasicLayerData {
    QFont font;
    QColor color;
    QString text;
    QRectF canvas;  // the container's rectangle
};

struct CameraLayerData : BasicLayerData {
    CameraParam param;
};
