#pragma once
// One of the capture's two frame buffers. The filled flag is the only
// hand-over between the capture thread and the send thread: the capture
// thread writes only a buffer whose flag is clear and sets it (release) once
// the frame is complete; the send thread reads only a buffer whose flag is
// set and clears it once the frame was emitted.

#include "shmsegment.h"

#include <atomic>
#include <cstdint>

struct FrameBuffer {
    ShmSegment pixels;        // room for at least width × height × 4 bytes
    int32_t width = 0;
    int32_t height = 0;
    uint64_t timestampMs = 0; // when the frame was copied
    uint64_t sequence = 0;    // copy order: the older frame goes out first
    std::atomic<bool> filled{false};

    uint32_t sizeBytes() const { return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u; }

    // Makes room for a frame of w × h; the memory is made anew only when it
    // must grow. False when no memory could be had.
    bool resize(int32_t w, int32_t h);
    void free();
};
