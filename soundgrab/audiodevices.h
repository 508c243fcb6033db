#pragma once
// The audio endpoint lists of the settings window and the engine's start,
// from the sound server: render endpoints are sinks, capture endpoints are
// sources other than the monitors of sinks.

#include "isoundgrab.h"

#include <string>
#include <vector>

class AudioDevices {
public:
    // Appends {"Disable", "禁用"} when addDisable, always {"Default", "默认"},
    // then the endpoints of flow (0 render, 1 capture, any other value both);
    // activeOnly leaves unplugged ones out. Without a server the list is left
    // as it was.
    static void GetAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable);
};

// Appends entries to a list that the caller frees with freeAudioDeviceList.
// The array is grown by moving the entries into a new malloc block, never by
// realloc: the entries hold strings.
void appendAudioDevices(AudioDeviceList& list, std::vector<AudioDeviceItem>&& items);

// The default capture endpoint (flow 1) or render endpoint (any other flow).
// A server that falls back to a sink's monitor as its default source has no
// microphone: false then, and when there is no server.
bool GetDefaultDeviceId(std::wstring& id, int flow);
