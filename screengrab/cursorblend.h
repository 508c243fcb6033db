#pragma once
// Blends a cursor image (premultiplied A, R, G, B in 32-bit words, as the X
// server hands it) over a frame of 32-bit B, G, R, X pixels, with the
// cursor's top-left at (x, y) of the frame; what falls outside is clipped.

#include <cstdint>

void blendCursor(const uint32_t* argb, int cursorWidth, int cursorHeight, uint8_t* bgrx, int frameWidth,
                 int frameHeight, int x, int y);
