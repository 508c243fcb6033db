#pragma once
// One reusable canvas between the composing thread and the output thread.
// `consumed` is the hand-off: the composing thread writes only a slot that
// holds 1 and stores 0 (release) once the canvas is complete; the output
// thread reads only a slot that holds 0 (acquire) and stores 1 (release)
// after its emission returned.

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

struct FrameSlot {
    std::atomic<uint32_t> consumed{1};
    QImage image;             // Format_RGB32, the canvas
    QSize size;               // the canvas size the image was made for
    unsigned long timestampMs = 0;  // the desktop frame's
};
