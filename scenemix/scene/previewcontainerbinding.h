#pragma once
// What the scene engine needs of the preview container, the scene's view:
// the GUI toolkit's container (GUI thread) implements it. The scene document
// has it create the layer item of each composition layer (each add returns
// the new item, or null); the preview logic shows, hides and sizes it and
// forwards the facade's layer operations to it.

#include "fontinfoconfig.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class LayerItemBinding;
class QGraphicsWidget;
class QObject;

class PreviewContainerBinding {
public:
    // Made by the preview logic's factory when the preview is first shown.
    using Factory = std::function<PreviewContainerBinding*(QGraphicsWidget* parent, int width, int height)>;

    // Deleting the container deletes its items.
    virtual ~PreviewContainerBinding() = default;

    // The container as a QObject: the sender of sigAboutToClose().
    virtual QObject* containerObject() = 0;

    virtual LayerItemBinding* addPicLayer(const QString& path, bool canEditSize, const QPoint& pos,
                                          const QSize& size, int alpha, bool isNew) = 0;
    virtual LayerItemBinding* addTextLayer(const FontInfoConfig& config, const QString& text,
                                           const QPoint& pos, bool isNew) = 0;
    virtual LayerItemBinding* addCameraLayer(const QString& name, const QPoint& pos, const QSize& size,
                                             int alpha, const QString& device, const QSize& deviceSize,
                                             bool isNew, bool showTip, bool flag, unsigned keyColor,
                                             float sensitivity, float blend) = 0;
    virtual LayerItemBinding* addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha) = 0;
    virtual void removeCameraLayers() = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPreviewGeometry(const QRect& rect) = 0;
    virtual void setLayersEditable(bool editable) = 0;
    virtual bool hasLayerItem(QObject* item) const = 0;
    virtual void showLayerManager() = 0;
};
