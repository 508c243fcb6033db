#pragma once
// One volume setting (microphone or system sound).

struct VolumeInfo {
    bool enabled = true;
    int volume = 100;

    bool operator==(const VolumeInfo& other) const { return enabled == other.enabled && volume == other.volume; }
    bool operator!=(const VolumeInfo& other) const { return !(*this == other); }
};
