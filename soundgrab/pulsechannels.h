#pragma once
// PulseAudio channel positions in terms of the WAVE speaker mask that the
// down-mix works with.

#include <pulse/channelmap.h>

namespace pulsechannels {

// The WAVE mask of a device map, and in streamMap the map to record with so
// that the frame's channels come in ascending bit order (the server reorders
// them for us). When a position has no WAVE bit, or appears twice, the mask
// is 0 and streamMap is the device map as it is. A mono map gives the front
// centre bit.
unsigned waveMaskFor(const pa_channel_map& deviceMap, pa_channel_map& streamMap);

} // namespace pulsechannels
