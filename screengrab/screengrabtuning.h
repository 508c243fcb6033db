#pragma once
// Screengrab's tuning constants, in one place.

#include <cstdint>

namespace screengrab::tuning {

// The frame-rate log writes one line per this many milliseconds: often enough
// to see a drop in the log, rarely enough to keep it small.
constexpr uint32_t kFpsLogWindowMs = 60000;

// Frame buffers (shared-memory segments) of a capture. A receiver keeps the
// frame it is lent until it has drawn the scene over it and converted it for
// the encoder, so the buffers cover one being copied, one waiting for the
// send thread and the scene's three canvases, which wait for the encoder
// when it is behind. A buffer's memory is made when a copy first needs it:
// while the encoder keeps up, two are used.
constexpr int kCaptureBuffers = 5;

// A reparenting window manager nests a client a few windows below the
// root; a longer chain of parents is not a frame.
constexpr int kMostFrameAncestors = 8;

// The tag under which the capture counts its frames in the frame-rate log.
constexpr const wchar_t* kCaptureFpsTag = L"desktop-capture";

} // namespace screengrab::tuning
