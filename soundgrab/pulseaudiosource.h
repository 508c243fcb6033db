#pragma once
// An audio source on a PulseAudio device, in place of a Core Audio endpoint:
// the system sound is a record stream on a sink's monitor, the microphone a
// record stream on a source. It records the device's own rate and channel
// layout as 32-bit floats (the base class down-mixes and resamples), stamps
// each piece on the performance-counter clock by a model of the device's
// clock fitted to when its frames arrive (see DeviceClock; what a new stream
// gives in its first second is held until the model has seen that second
// whole), and re-opens a lost device at most once a second. Sound the server
// had to drop (the reader fell behind) is logged, and the model starts again
// after it.
//
// What the server sent is read first; the server is looked at again at most
// once a poll interval, on a connection that the engine's two sources share.
//
// Opened on the caller's thread, then read by the audio thread only;
// StartCapture only marks the wish, the audio thread starts the stream.

#include "audiosource.h"
#include "deviceclock.h"
#include "pulseconnection.h"
#include "soundgrabtuning.h"
#include "timeunits.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct pa_stream;

class PulseAudioSource : public AudioSource {
public:
    // On `connection` (which other sources read on the same thread may
    // share), or on a connection of its own; queueCapacity as AudioSource's.
    explicit PulseAudioSource(std::shared_ptr<PulseConnection> connection = nullptr,
                              unsigned queueCapacity = soundgrab::tuning::kSegmentQueueCapacity);
    ~PulseAudioSource() override;

    enum class Opened { Yes, NoServer, No };
    // deviceId: a sink name for the system sound, a source name for the
    // microphone, or "Default" for the server's default one. NoServer when
    // the sound server could not be reached.
    Opened Initialize(bool isMic, const std::wstring& deviceId);
    // A source whose sound server was not there: it is tried again as a lost
    // device is, and its sound starts when the server comes.
    void waitForServer();

    void StartCapture() override;
    // After the audio thread has ended.
    void StopCapture() override;
    std::wstring GetDeviceName() override { return m_deviceName; }
    bool GetNextBuffer(void** data, unsigned* frames, uint64_t* stampNs) override;
    void ReleaseBlock() override;
    double framePeriodNs() const override { return m_clock.framePeriodNs(); }
    uint64_t deliveryGapMs() const override { return m_clock.longestGapMs(); }
    bool isLearning() const override { return !m_lost && m_clock.learning(); }

    bool isLost() const override { return m_lost; }

private:
    struct StreamClose {
        void operator()(pa_stream* stream) const;
    };

    // Finds the device, opens its stream corked and sets the format. Quiet
    // while lost.
    bool reinitialize();
    bool streamIsGood() const;
    void markLost();
    // The server dropped sound it could not keep for us.
    static void onOverflow(pa_stream* stream, void* self);
    void logOverflow();
    void uncorkIfWanted();
    // Reads the packets already received until a whole block is buffered
    // (with everything, all of them); false when less than a block is.
    bool readUntilBlock(bool everything);

    // Declared before the stream, which goes first.
    std::shared_ptr<PulseConnection> m_pulse;
    std::unique_ptr<pa_stream, StreamClose> m_stream;
    bool m_isMic = false;
    bool m_lost = false;
    uint64_t m_lastRetryMs = 0;
    std::wstring m_deviceId;
    std::wstring m_deviceName;
    unsigned m_channels = 2;
    unsigned m_rate = 44100;
    unsigned m_framesPer10ms = 441;
    std::vector<float> m_inputBuffer;
    size_t m_bufferedSamples = 0;
    // The stream position of m_inputBuffer's first frame.
    uint64_t m_bufferStartFrame = 0;
    DeviceClock m_clock;
    bool m_overflowed = false;
    LogThrottle m_overflowLog{soundgrab::tuning::kLossLogIntervalMs};
    // The connection's dispatch after which everything received was read;
    // nothing more can have come before the next one.
    uint64_t m_drainedAtDispatch = kNotDrained;
    static constexpr uint64_t kNotDrained = ~uint64_t(0);
    std::atomic<bool> m_captureWanted{false};
    bool m_corked = true;
};

// What a source whose sound server is not there becomes.
enum class WithoutServer {
    Fail = 1,   // none
    Retry = 2,  // one that tries the server again, as a lost device
};

// A source opened on the device, or null when opening failed; on
// `connection` when one is given.
std::unique_ptr<PulseAudioSource> createDeviceSource(bool isMic, const std::wstring& deviceId,
                                                     std::shared_ptr<PulseConnection> connection = nullptr,
                                                     WithoutServer withoutServer = WithoutServer::Fail);
