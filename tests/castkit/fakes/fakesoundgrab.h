#pragma once
// An audio engine that notes its calls and sends AAC-shaped packets when a
// test asks for them.

#include "fakes_global.h"
#include "isoundgrab.h"

#include <cstdint>

class FAKES_EXPORT FakeSoundgrab final : public KxVelvane::ISoundgrab {
public:
    static FakeSoundgrab* create();

    void startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId,
                      int noiseGateValue) override;
    void stopCapture() override;
    void getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) override;
    void setMicVolume(float percent) override;
    void setDesktopVolume(float percent) override;
    void setNoiseGateThreshold(int value) override;
    void release() override;
    std::string streamHeader() override;
    void prepareCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId) override;

    // One packet on the calling thread; its buffers are gone after the call.
    void emitPacket(uint64_t timestampMs);

private:
    FakeSoundgrab() = default;
    ~FakeSoundgrab() = default;

    bool m_capturing = false;  // GUI thread only
};
