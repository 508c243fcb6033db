#pragma once
// The two sound inputs whose volume the main window's buttons and tips set:
// where each keeps its VolumeInfo in the session store, which signal
// announces it, and the button pictures for on and off.

#include "volumeinfo.h"

#include <QString>

class DataCenter;

enum class SoundChannel {
    Microphone = 1,
    SystemSound = 2,
};

VolumeInfo volumeOf(const DataCenter& dataCenter, SoundChannel channel);
void setVolumeOf(DataCenter& dataCenter, SoundChannel channel, const VolumeInfo& info);
// Switches the input on or off; its volume stays.
void toggleSound(DataCenter& dataCenter, SoundChannel channel);

// The store's announcement of a new volume of that input.
using VolumeSignal = void (DataCenter::*)();
VolumeSignal volumeSignalOf(SoundChannel channel);

QString soundButtonImage(SoundChannel channel, bool enabled);
