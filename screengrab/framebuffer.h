#pragma once
// One of the capture's frame buffers, and the lease through which a receiver
// of its frame may keep it past the frame signal. Its state is the only
// hand-over between the threads:
//   Free    the capture thread may copy a frame into it;
//   Filled  a frame is complete (stored with release once it is) and waits
//           for the send thread;
//   Kept    a receiver keeps the frame it was lent; its giveBack frees the
//           buffer (release), on whatever thread the receiver is done.
// The capture thread writes only a Free buffer; the send thread lends only a
// Filled one and frees it after the signal call unless a receiver kept it.
// A kept buffer holds itself alive until it is given back: a capture that
// stops or starts again meanwhile lets go of it and makes another.

#include "framelease.h"
#include "shmsegment.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct FrameBuffer final : public KxVelvane::FrameLease, public std::enable_shared_from_this<FrameBuffer> {
    enum class State : uint8_t { Free, Filled, Kept };

    ShmSegment pixels;        // room for at least width × height × 4 bytes
    int32_t width = 0;
    int32_t height = 0;
    uint64_t timestampMs = 0; // when the copy was due
    uint64_t sequence = 0;    // copy order: the older frame goes out first

    State state() const { return m_state.load(std::memory_order_acquire); }
    // Capture thread: the frame is complete.
    void markFilled() { m_state.store(State::Filled, std::memory_order_release); }
    // Send thread: done with a frame nobody kept.
    void markFree() { m_state.store(State::Free, std::memory_order_release); }

    // Send thread, around the signal call that lends the frame; after it,
    // whether a receiver kept the frame (the buffer is then the lease's).
    void beginLending();
    bool endLending();

    bool keep() override;
    void giveBack() override;

    uint32_t sizeBytes() const { return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u; }

    // Makes room for a frame of w × h; the memory is made anew only when it
    // must grow. False when no memory could be had.
    bool resize(int32_t w, int32_t h);
    // Lets go of the memory; the buffer is free. Not while it is kept.
    void free();

private:
    std::atomic<State> m_state{State::Free};
    // Send thread only.
    bool m_lending = false;
    bool m_keptInCall = false;
    // From keep() to giveBack(): the buffer outlives its capture.
    std::shared_ptr<FrameBuffer> m_keptAlive;
};
