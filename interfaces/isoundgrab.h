#pragma once
// The audio engine's interface: system sound and microphone, mixed and
// encoded to AAC packets on the engine's audio thread.

#include "sigslot.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// One audio endpoint as the device lists show it.
struct AudioDeviceItem {
    std::wstring id;    // endpoint id, or the pseudo ids "Disable" and "Default"
    std::wstring name;  // friendly name, "禁用" for "Disable", "默认" for "Default"
};

// An array of entries that the engine appends to. The entries hold strings,
// so the engine grows the array by moving them into a new block (never by
// realloc); the caller owns the list and releases it with freeAudioDeviceList.
struct AudioDeviceList {
    AudioDeviceItem* items = nullptr;
    unsigned count = 0;
};

// Destroys every entry, frees the array and leaves the list empty. The array
// comes from the C runtime's malloc, which every library of the process shares.
inline void freeAudioDeviceList(AudioDeviceList& list)
{
    for (unsigned i = 0; i < list.count; ++i)
        list.items[i].~AudioDeviceItem();
    std::free(list.items);
    list.items = nullptr;
    list.count = 0;
}

namespace KxVelvane {

using ::AudioDeviceItem;
using ::AudioDeviceList;
using ::freeAudioDeviceList;

// One encoded packet, lent for the duration of the signal call. Both buffers
// start with the two bytes of an FLV AAC audio tag and belong to the encoder:
// the header stays the same while capture runs, the data is overwritten by the
// next packet.
struct AudioFrameInfo {
    const char* header = nullptr;  // 0xAF 0x00 + AudioSpecificConfig
    uint32_t headerLen = 0;
    const char* data = nullptr;  // 0xAF 0x01 + one raw AAC frame
    uint32_t dataLen = 0;
    uint64_t timestampMs = 0;  // performance-counter clock
};

// A new engine per factory call. Released through release() only: the
// interface has no virtual destructor, so deleting an ISoundgrab* is not
// allowed (the destructor is protected).
class ISoundgrab {
public:
    // Emitted on the engine's audio thread for every packet; receivers must
    // return quickly.
    xsignals::signal<void(const AudioFrameInfo&)> sigAudioFrame;

    // Does nothing while capture runs. noiseGateValue is 96 minus the
    // anchor's noise threshold.
    virtual void startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId,
                              int noiseGateValue) = 0;
    // Safe when idle.
    virtual void stopCapture() = 0;
    // Appends to list. flow: 0 output devices, 1 capture devices, any other
    // value both; activeOnly leaves unplugged devices out; addDisable puts the
    // "Disable" entry first. "Default" is always added.
    virtual void getAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) = 0;
    virtual void setMicVolume(float percent) = 0;
    virtual void setDesktopVolume(float percent) = 0;
    virtual void setNoiseGateThreshold(int value) = 0;
    // Stops capture and deletes the engine.
    virtual void release() = 0;
    // The header every packet of the running capture carries (0xAF 0x00 +
    // AudioSpecificConfig), known from startCapture on, before the first
    // packet; empty while no capture runs.
    virtual std::string streamHeader() = 0;
    // Opens the two devices' streams ahead of the capture without reading
    // them. A sound server hands a new stream its first sound only once the
    // device runs at the pace the stream asks for, which a sink that plays
    // for no one else reaches only at the end of its current step of up to
    // 2 s: opened early, the capture has the sound that plays when it
    // starts. startCapture takes what was opened for its devices;
    // stopCapture closes it. Does nothing while capture runs.
    virtual void prepareCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId) = 0;

protected:
    ~ISoundgrab() = default;
};

} // namespace KxVelvane

extern "C" {
using CreateSoundgrabFunc = KxVelvane::ISoundgrab* (*)();
}
