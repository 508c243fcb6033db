#pragma once
// Screengrab's tuning constants, in one place.

#include <cstdint>

namespace screengrab::tuning {

// The frame-rate log writes one line per this many milliseconds: often enough
// to see a drop in the log, rarely enough to keep it small.
constexpr uint32_t kFpsLogWindowMs = 60000;

// The tag under which the capture counts its frames in the frame-rate log.
constexpr const wchar_t* kCaptureFpsTag = L"desktop-capture";

} // namespace screengrab::tuning
