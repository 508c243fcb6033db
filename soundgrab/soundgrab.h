#pragma once
// The audio engine: captures the system sound and one microphone, gates the
// microphone, mixes both into 44.1 kHz stereo in 10 ms blocks on its audio
// thread, encodes AAC and emits every packet through sigAudioFrame.
//
// Every operation runs on the caller's (GUI) thread; the audio thread only
// exists between startCapture and stopCapture, and everything it touches is
// built before it starts and freed after it ends. prepareCapture opens the
// devices' streams ahead of it, on the caller's thread, and reads nothing.
// Volumes and the gate's thresholds are atomics, read by the audio thread.

#include "isoundgrab.h"
#include "kxcriticalsection.h"
#include "sounddelaystats.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class AudioEncoder;
struct EncodedPacket;
class AudioMixer;
class AudioSource;
class NoiseGateFilter;
class PulseAudioSource;
class PulseConnection;

class Soundgrab : public KxVelvane::ISoundgrab, public sigslot::has_slots {
public:
    Soundgrab();
    ~Soundgrab() override;

    void startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId,
                      int noiseGateValue) override;
    void stopCapture() override;
    void getAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) override;
    void setMicVolume(float percent) override;
    void setDesktopVolume(float percent) override;
    void setNoiseGateThreshold(int value) override;
    void release() override;
    std::string streamHeader() override;
    void prepareCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId) override;

private:
    void mainAudioThread();
    // Mixes, encodes and emits the block the mixer found ready.
    void encodeNextBlock();
    void emitPacket(const EncodedPacket& packet, uint64_t stamp);
    // The microphone's endpoint for micDeviceId, or empty for none.
    static std::wstring resolveMicDevice(const std::wstring& micDeviceId);

    // A device's stream opened ahead of the capture (prepareCapture).
    struct PreparedSource {
        std::wstring deviceId;
        std::unique_ptr<PulseAudioSource> source;
    };
    // Makes `prepared` hold a source opened for deviceId (none for an empty
    // id); false when that device did not open.
    bool prepare(PreparedSource& prepared, bool isMic, const std::wstring& deviceId);
    // The source prepared for deviceId, else one opened now (null when it
    // does not open); `prepared` is empty afterwards.
    std::unique_ptr<PulseAudioSource> takeOrOpen(PreparedSource& prepared, bool isMic, const std::wstring& deviceId);

    // The sound server's connection that both devices' streams share, so
    // that the audio thread looks at the server once for both; it lasts as
    // long as a source holds it. Used by the caller's thread while the
    // audio thread does not run.
    std::weak_ptr<PulseConnection> m_soundServer;
    std::shared_ptr<PulseConnection> soundServer();
    // Either may be missing: the mix then goes on without it.
    std::unique_ptr<AudioSource> m_desktopSource;
    std::unique_ptr<AudioSource> m_micSource;
    // Opened by prepareCapture, taken by startCapture; GUI thread only.
    PreparedSource m_preparedDesktop;
    PreparedSource m_preparedMic;
    std::unique_ptr<NoiseGateFilter> m_noiseGate;
    std::unique_ptr<AudioEncoder> m_encoder;
    std::unique_ptr<AudioMixer> m_mixer;
    const char* m_headerBytes = nullptr;
    unsigned m_headerLen = 0;

    std::atomic<float> m_desktopVolume{1.0f};
    std::atomic<float> m_micVolume{1.0f};

    std::thread m_thread;
    KxCriticalSection m_emitLock;
    // Audio thread only, between start and stop.
    SoundDelayStats m_delays;
    bool m_started = false;
    std::atomic<bool> m_running{false};
};
