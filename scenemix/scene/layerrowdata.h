#pragma once
// One row of the layer manager: a composition layer as the container lists
// it, bottom first.

#include "layerhandle.h"

#include <QString>

struct LayerRowData {
    int type = 0;      // a CMLayer::Type
    int reserved = 0;  // always 0
    LayerHandle handle = kNoLayerHandle;
    int combine = 1;   // whether the layer takes part in the composition
    QString name;
};
