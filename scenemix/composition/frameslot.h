#pragma once
// One reusable canvas between the composing thread and the output thread.
// `consumed` is the hand-off: the composing thread writes only a slot that
// holds 1 and stores 0 (release) once the canvas is complete; the output
// thread reads only a slot that holds 0 (acquire) and stores 1 (release)
// after its emission returned.
//
// The canvas is the slot's own image, or a desktop frame that the desktop
// capture lent and the composition kept (a frame as large as the canvas that
// the game picture covers whole): the layers are drawn over it in place, and
// the output thread gives it back once it was emitted.

#include "framelease.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

struct FrameSlot {
    std::atomic<uint32_t> consumed{1};
    QImage image;             // Format_RGB32, the slot's own canvas, made when one is needed
    QSize size;               // the canvas size the slot holds a frame of
    unsigned long timestampMs = 0;  // the desktop frame's
    // A kept desktop frame that is the canvas, or null.
    KxVelvane::FrameLease* kept = nullptr;
    uint8_t* keptBits = nullptr;
    int keptBytesPerLine = 0;

    uint8_t* bits() { return kept ? keptBits : image.bits(); }
    int bytesPerLine() const { return kept ? keptBytesPerLine : static_cast<int>(image.bytesPerLine()); }
    // The kept frame goes back to the capture.
    void giveBack()
    {
        if (!kept)
            return;
        KxVelvane::FrameLease* lease = kept;
        kept = nullptr;
        keptBits = nullptr;
        keptBytesPerLine = 0;
        lease->giveBack();
    }
};
