#pragma once
// What the composition needs of the preview container: creating the layer
// item of a composition layer that already exists. The preview container
// (GUI thread) implements it; each call returns the new item, or null.

#include "fontinfoconfig.h"

#include <QPoint>
#include <QSize>
#include <QString>

class LayerItemBinding;

class PreviewContainerBinding {
public:
    virtual ~PreviewContainerBinding() = default;

    virtual LayerItemBinding* addPicLayer(const QString& path, bool canEditSize, const QPoint& pos,
                                          const QSize& size, int alpha, bool isNew) = 0;
    virtual LayerItemBinding* addTextLayer(const FontInfoConfig& config, const QString& text,
                                           const QPoint& pos, bool isNew) = 0;
    virtual LayerItemBinding* addCameraLayer(const QString& name, const QPoint& pos, const QSize& size,
                                             int alpha, const QString& device, const QSize& deviceSize,
                                             bool isNew, bool showTip, bool flag, unsigned keyColor,
                                             float sensitivity, float blend) = 0;
    virtual LayerItemBinding* addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha) = 0;
};
