#pragma once
// One live's picture and rate, and the x264 settings that every side of the
// comparison encodes it with: ours come from the encoder's tuning, and the
// references are told the same, so that each does the same work.

#include <string>

struct LiveShape {
    int width = 1280;
    int height = 720;
    int fps = 30;

    // "1280x720"
    std::string size() const;
    int bitrateKbps() const;
    // The facade's picture size setting for this height.
    int videoRatio() const;
    int keyIntervalFrames() const;
    // Our encoder's settings beyond preset, profile, bitrate and key
    // interval, as x264's own option list (what -x264-params takes). Ours
    // is a hard constant bitrate by x264's filler alone, without HRD
    // timing in the stream (x264's nal_hrd=none).
    std::string x264Params() const;
};
