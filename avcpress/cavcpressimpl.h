#pragma once
// The encoder engine behind IAvcpress: one lock over every operation, a size
// change applied at the next frame, the key-frame countdown, and the encoding
// module between init and uninit.
//
// The encoded frame is emitted after the lock is left, so settings calls from
// the GUI thread wait for one frame's encoding at most, never for the frame's
// receivers. The module it came from is held until the emission returns, so
// an uninit meanwhile cannot free the lent buffers.
//
// uninit retires the module and emits the frames x264 still holds before the
// encoder closes, so the last frames of a live reach the publisher. Emissions
// never overlap: each takes the frame turn, which uninit waits for at most
// the flush limit; when a receiver holds a frame longer, the frame's own
// thread empties the retired module once its receivers return.

#include "avcpressmodule.h"
#include "avcpresstuning.h"
#include "frameturn.h"
#include "iavcpress.h"
#include "kxcriticalsection.h"
#include "sigslot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

    // For tests: the module while initialised (null otherwise).
    std::shared_ptr<const AvcpressModule> module() const;

private:
    bool encodeAndEmit(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                       unsigned long timestampMs);
    void emitFrame(const EncodedFrameInfo& frame);
    // Frame turn held: the delayed frames of every retired module, each
    // within the flush limit, then the module goes.
    void emitRetiredFrames();
    bool applyPendingSize();
    void runKeyFrameCountdown();
    void clearKeyFrameRequest();

    const std::string m_x264LibraryFile;
    const ClockMs m_clockMs;

    // Held around each encoding and every emission: one frame at a time uses
    // a module's output buffers, and the receivers get one frame at a time.
    FrameTurn m_frameTurn;

    KxCriticalSection m_lock;  // guards everything below
    std::shared_ptr<AvcpressModule> m_module;
    // Uninitialised, their delayed frames still to be emitted.
    std::vector<std::shared_ptr<AvcpressModule>> m_retired;
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
    bool m_sizePending = false;
    int m_keyFrameRemainingMs = 0;
    bool m_keyFrameArmed = false;
    int32_t m_keyFrameStartMs = 0;
    bool m_paramFlag = true;  // kept, never consulted
};
