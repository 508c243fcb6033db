#pragma once
// The encoder engine behind IAvcpress: a size change applied at the next
// frame, the key-frame countdown, and the encoding module between init and
// uninit.
//
// encodeFrame checks the frame against the settings, converts it to I420 and
// hands it to the encoder thread (waiting while all the hand-off's buffers
// are taken), so a slow x264 call holds up neither the frame path nor the
// scene's canvases. The encoder thread encodes the frames in order and emits
// them outside every lock: settings calls from the GUI thread wait for one
// x264 call at most, never for the frame's receivers. The module a frame
// came from is held until its emission returns, so an uninit meanwhile cannot
// free the lent buffers.
//
// uninit lets the frames already handed in through, retires the module and
// emits the frames x264 still holds before the encoder closes, so the last
// frames of a live reach the publisher. Emissions never overlap: each takes
// the frame turn, which uninit waits for at most the flush limit; when a
// receiver holds a frame longer, the encoder thread empties the retired
// module once its receivers return.
//
// Lock order: the frame turn, the engine's lock (the settings and the module
// pointer), the encoder lock (every call into x264).

#include "avcpressmodule.h"
#include "avcpresstuning.h"
#include "encodehandoff.h"
#include "frameturn.h"
#include "iavcpress.h"
#include "kxcriticalsection.h"
#include "locked.h"
#include "sigslot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CAvcpressImpl final : public KxVelvane::IAvcpress, public sigslot::has_slots {
public:
    // Milliseconds, any origin; only differences are taken (in 32 bits).
    using ClockMs = std::function<uint32_t()>;

    CAvcpressImpl();
    // For tests: another x264 library file and another clock.
    CAvcpressImpl(std::string x264LibraryFile, ClockMs clockMs);
    ~CAvcpressImpl() override;

    bool init(const KxVelvane::EncoderParam& param) override;
    void uninit() override;
    void release() override;
    bool encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                     unsigned long timestampMs) override;
    void setVideoSize(int width, int height) override;
    bool resetEncoderParam(int fps, int bitrateKbps) override;
    void requestKeyFrame(int delayMs) override;
    uint64_t droppedFrames() override { return m_droppedFrames.load(std::memory_order_relaxed); }

    // For tests: the module while initialised (null otherwise).
    std::shared_ptr<const AvcpressModule> module() const;
    // For tests: true when, within `limit`, every frame handed in has been
    // through x264 and its emission has returned.
    bool waitUntilEncoded(std::chrono::milliseconds limit);

private:
    // What init, uninit, the settings calls and the frame path share.
    struct Engine {
        std::shared_ptr<AvcpressModule> module;
        // Uninitialised, their delayed frames still to be emitted.
        std::vector<std::shared_ptr<AvcpressModule>> retired;
        int pendingWidth = 0;
        int pendingHeight = 0;
        bool sizePending = false;
        int keyFrameRemainingMs = 0;
        bool keyFrameArmed = false;
        int32_t keyFrameStartMs = 0;
        bool paramFlag = true;  // kept, never consulted
    };

    void startEncoderThread();
    void encoderThreadMain();
    // Frame turn held.
    void encodeAndEmit(I420Frame& frame);
    // A new size or frame rate: the frames handed in before it are encoded
    // first, then the encoder reopens.
    void reopenForNextFrame();
    void emitFrame(const EncodedFrameInfo& frame);
    // Frame turn held: the delayed frames of every retired module for which
    // no frame waits any more, each within the flush limit, then the module
    // goes.
    void emitRetiredFrames();
    // A size that takes effect at the next frame.
    static void setPendingSize(Engine& engine, int width, int height);
    // Encoder lock held.
    static bool applyPendingSize(Engine& engine);
    // Whether a requested key frame is due now.
    bool keyFrameDue(Engine& engine) const;
    static void clearKeyFrameRequest(Engine& engine);

    const std::string m_x264LibraryFile;
    const ClockMs m_clockMs;
    // Frames handed in since init that produced no picture.
    std::atomic<uint64_t> m_droppedFrames{0};

    // Held around each encoding and every emission: one frame at a time uses
    // a module's output buffers, and the receivers get one frame at a time.
    FrameTurn m_frameTurn;

    EncodeHandOff m_handOff {avcpress::tuning::kEncodeBuffers};
    std::thread m_encoderThread;  // from the first init to destruction
    // Held around every call into x264, whichever module makes it; it guards
    // no member of its own.
    std::mutex m_encoderLock;

    // Last: its modules go first, once the encoder thread has ended.
    Locked<Engine, KxCriticalSection> m_engine;
};
