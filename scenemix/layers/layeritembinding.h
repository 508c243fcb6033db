#pragma once
// What a composition layer needs of its layer item in the preview. The
// preview's layer items (GUI thread) implement it; the composition layer
// calls it on the GUI thread only.
//
// The item is a QObject (a graphics widget) and announces its changes through
// Qt signals, which the composition layer connects by signature:
//   every kind  sigResized(QRectF), sigPosChanged(QRectF)
//   game        sigAlphaChanged(int)
//   picture     sigAlphaChanged(int), sigPicPathChanged(QString)
//   text        sigInfoChanged(FontInfoConfig,QString)
//   camera      sigResized(QRectF), sigAlphaChanged(int),
//               sigCameraParamChanged(CameraParam), sigKeyColorParamChanged(CameraParam)

#include "cameraparam.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QObject;

class LayerItemBinding {
public:
    virtual ~LayerItemBinding() = default;

    // The item as a QObject: guarded by the layer and the sender of the signals above.
    virtual QObject* itemObject() = 0;
    // A CMLayer::Type.
    virtual int layerType() const = 0;

    virtual void setItemZValue(double z) = 0;
    virtual double itemZValue() const = 0;
    virtual void setItemVisible(bool visible) = 0;
    virtual void setName(const QString& name) = 0;
    // Geometry in preview coordinates, then the aspect ratio kept by resizing.
    virtual void setLayerGeometry(const QRectF& rect) = 0;
    virtual void setAspectRatio(double ratio) = 0;

    // Game kind: the latest frame, scaled to the item's size.
    virtual void setImage(const QImage& image) {}
    // Camera kind: the latest camera picture; a null picture shows the
    // no-camera picture.
    virtual void setPicture(const QImage& picture) {}
    virtual void setCameraParam(const CameraParam& param) {}
    virtual void showTitleBand() {}
    virtual void hideTitleBand() {}
};
