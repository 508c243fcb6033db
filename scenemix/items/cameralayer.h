#pragma once
// The camera layer's item: the latest camera picture (or the no-camera
// picture on grey) centred in the layer, an optional title band with the
// layer's name above it, the layer's opacity, and the camera choice, which
// re-lays the layer for the capture's aspect ratio.

#include "basiclayer.h"
#include "cmlayer.h"
#include "cameraparam.h"
#include "sigslot.h"

#include <QPixmap>

class CameraLayerPrivate;

class CameraLayer : public BasicLayer, public sigslot::has_slots {
    Q_OBJECT
public:
    CameraLayer(QGraphicsItem* parent, PreviewCenterData* center);
    ~CameraLayer() override;

    int layerType() const override { return CMLayer::TypeCamera; }
    void showMenu() override;

    int alpha() const;
    void setAlpha(int alpha);
    const CameraParam& cameraParam() const;
    // Re-lays a layer that has a size for the capture size, stores the
    // record and announces it.
    void setCameraParam(const CameraParam& param) override;
    // A null picture shows the no-camera picture on grey.
    void setPicture(const QImage& picture) override;
    void setPicture(const QPixmap& picture);
    // The picture shown now (the no-camera picture without a camera).
    QPixmap shownPicture() const;
    void showTitleBand() override;
    void hideTitleBand() override;
    bool isTitleBandShown() const;

signals:
    void sigAlphaChanged(int alpha);
    void sigCameraParamChanged(CameraParam cameraParam);
    // Declared for the composition layer; nothing here edits the key colour.
    void sigKeyColorParamChanged(CameraParam cameraParam);

public slots:
    void onEdit();
    void onDelete();
    void on_alphaChanged(int alpha);
    void on_CameraParamChanged(CameraParam cameraParam);
    void on_sigResizedOk(QRectF newRc);
    void on_timer_update();

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    UI_DECLARE_PRIVATE(CameraLayer)
    // The layer's rectangle for a capture of w x h.
    void relayoutFor(int w, int h);
    double bandHeight() const;
};
