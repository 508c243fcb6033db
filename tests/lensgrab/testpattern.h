#pragma once
// The picture the synthetic camera shows: four quadrants of distinct,
// moderate colours (no channel near the limits, so YUV round trips do not
// clip), as samples in each camera format.

#include "cameramode.h"

#include <cstdint>
#include <string>

namespace lensgrabtest {

struct Rgb {
    int r;
    int g;
    int b;
};

// The colour of the quadrant that holds (x, y) in a width x height picture.
Rgb patternColourAt(int x, int y, int width, int height);

// BT.601 limited-range YUV of a colour, as cameras deliver YUYV.
void rgbToYuv601(const Rgb& rgb, int& y, int& u, int& v);

// One sample of the pattern in `format`; an MJPEG sample is a real JPEG.
std::string patternSample(lensgrab::CameraPixelFormat format, int width, int height);

// A B, G, R picture with a 3-byte pixel at each corner of its own colour,
// stored bottom-up as a Windows DIB is.
std::string bottomUpCornerPicture(int width, int height);
Rgb cornerColour(int corner);  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right

} // namespace lensgrabtest
