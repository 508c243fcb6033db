#pragma once
// The audio engine's interface: system sound and microphone, mixed and
// encoded to AAC packets on the engine's audio thread.

#include "sigslot.h"

#include <cstdint>
#include <string>

namespace KxVelvane {

// One encoded packet, lent for the duration of the signal call. Both buffers
// start with the two bytes of an FLV AAC audio tag.
struct AudioFrameInfo {
    const char* header = nullptr;  // 0xAF 0x00 + AudioSpecificConfig
    uint32_t headerLen = 0;
    const char* data = nullptr;  // 0xAF 0x01 + one raw AAC frame
    uint32_t dataLen = 0;
    uint64_t timestampMs = 0;  // performance-counter clock
};

struct AudioDeviceItem {
    std::wstring id;    // endpoint id, or the pseudo ids "Disable" and "Default"
    std::wstring name;  // friendly name
};

// The caller owns the list: it destroys every entry and then frees the array
// (freeAudioDeviceList does both).
struct AudioDeviceList {
    AudioDeviceItem* items = nullptr;
    uint32_t count = 0;
};

// Releasing through ISoundgrab::release only: the interface has no virtual
// destructor.
class ISoundgrab {
public:
    xsignals::signal<void(const AudioFrameInfo&)> sigAudioFrame;

    virtual void startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId,
                              int noiseGateValue) = 0;
    virtual void stopCapture() = 0;
    // flow: 0 output devices, 1 capture devices, any other value both.
    virtual void getAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) = 0;
    virtual void setMicVolume(float percent) = 0;
    virtual void setDesktopVolume(float percent) = 0;
    virtual void setNoiseGateThreshold(int value) = 0;
    virtual void release() = 0;

protected:
    ~ISoundgrab() = default;
};

} // namespace KxVelvane

extern "C" {
using CreateSoundgrabFunc = KxVelvane::ISoundgrab* (*)();
}
