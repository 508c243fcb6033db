#pragma once
// A composition layer's handle: a 32-bit number given from a counter when
// the layer is created, never an address cut short. The layer manager's rows
// carry it as they are (an unsigned int in the item model).

#include <cstdint>

using LayerHandle = uint32_t;

// Names no layer.
constexpr LayerHandle kNoLayerHandle = 0;

// The next handle of the process: never kNoLayerHandle, and not repeated
// before 2^32 - 1 layers were made. Any thread.
LayerHandle nextLayerHandle();
