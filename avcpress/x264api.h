#pragma once
// Debian's x264.h, the one way we include it: it needs the fixed-width
// integer types first, and its parameter record must match the library we
// load by name (libx264.so.164).

#include <cstdint>

#include <x264.h>

static_assert(X264_BUILD == 164, "x264_param_t must match libx264.so.164");
