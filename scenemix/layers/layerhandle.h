#pragma once
// A composition layer's handle: a number given from a counter when the layer
// is created, never reused in a process. 64-bit, so it never stands for an
// address cut short.

#include <cstdint>

using LayerHandle = uint64_t;

// Names no layer.
constexpr LayerHandle kNoLayerHandle = 0;
