#pragma once
// The palette every hosted editor starts with: Base and Window transparent,
// so the control's frame image shows through, and disabled text black.

#include "viewkit_global.h"

#include <QPalette>

namespace editpalette {

// Made once, on first use, from the application palette of that moment.
VIEWKIT_EXPORT const QPalette& transparentPalette();

} // namespace editpalette
