#pragma once
// The encoder engine behind IAvcpress: one lock over every operation, a size
// change applied at the next frame, the key-frame countdown, and the encoding
// module between init and uninit.
//
// The encoded frame is emitted after the lock is left, so settings calls from
// the GUI thread wait for one frame's encoding at most, never for the frame's
// receivers. The module it came from is held until the emission returns, so
// an uninit meanwhile cannot free the lent buffers.

#include "avcpressmodule.h"
#include "avcpresstuning.h"
#include "iavcpress.h"
#include "kxcriticalsection.h"
#include "sigslot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
    bool applyPendingSize();
    void runKeyFrameCountdown();
    void clearKeyFrameRequest();

    const std::string m_x264LibraryFile;
    const ClockMs m_clockMs;

    // Taken by encodeFrame only, around encoding and emission: one frame at a
    // time uses the module's output buffers.
    std::mutex m_frameLock;

    KxCriticalSection m_lock;  // guards everything below
    std::shared_ptr<AvcpressModule> m_module;
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
    bool m_sizePending = false;
    int m_keyFrameRemainingMs = 0;
    bool m_keyFrameArmed = false;
    int32_t m_keyFrameStartMs = 0;
    bool m_paramFlag = true;  // kept, never consulted
};
