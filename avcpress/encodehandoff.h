#pragma once
// The hand-off between the frame path and the encoder thread. A composed
// frame is converted to I420 on the caller's thread into one of a few
// buffers, where it waits, oldest first, for the encoder thread. An x264 call
// that takes several frame periods (one of its slice threads held up on a
// busy machine) then holds up these buffers, not the scene's three canvases,
// which drop frames once all of them wait.
//
// A buffer is free, being filled by the frame path, waiting, or being encoded.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AvcpressModule;

struct I420Frame {
    // Sizes the planes for a picture (chroma rounded up); false when the
    // memory cannot be had.
    bool resize(int width, int height);

    std::vector<uint8_t> storage;
    int width = 0;
    int height = 0;
    uint8_t* planes[3] = {};
    int strides[3] = {};
    unsigned long timestampMs = 0;
    bool keyFrame = false;  // a requested key frame was due when it came in
    // The encoder it came in for, kept while the frame waits even when a stop
    // retires it meanwhile; let go once the buffer is free.
    std::shared_ptr<AvcpressModule> module;
};

class EncodeHandOff {
public:
    explicit EncodeHandOff(size_t bufferCount);

    // The frame path's side. acquire waits while every buffer is taken and
    // answers null once frames are refused or the hand-off is shut down;
    // publish queues a filled buffer; false when the stop began while it
    // was being filled (the buffer is free again and the frame is not sent).
    I420Frame* acquire();
    bool publish(I420Frame* frame);

    // The encoder thread's side: the oldest waiting frame (null at shut down).
    I420Frame* next();

    // A buffer back to the free ones: from the frame path when it could not
    // fill it, from the encoder thread once x264 has copied the picture.
    void release(I420Frame* frame);

    // Frames are refused until accepted again; a frame path waiting for a
    // buffer gives up.
    void setAccepting(bool accepting);
    // True when, within `limit`, no frame waits and none is being encoded.
    bool waitIdle(std::chrono::milliseconds limit);
    // Whether a frame for this encoder still waits.
    bool anyWaitingFor(const AvcpressModule* module);
    // Ends next() and acquire() for good.
    void shutdown();

private:
    enum class State { Free, Filling, Waiting, Encoding };
    size_t indexOf(const I420Frame* frame) const;
    void freeLocked(size_t index);
    bool idleLocked() const;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<I420Frame> m_frames;
    std::vector<State> m_states;
    std::vector<size_t> m_waiting;  // oldest first
    bool m_accepting = false;
    bool m_shutDown = false;
};
