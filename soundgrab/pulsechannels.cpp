/*
 * Translates PulseAudio channel positions into WAVE speaker bits one by one, gathers them into a
 * mask, and sorts the positions by bit so that the mask alone tells which channel sits where in a
 * frame. A position that cannot be expressed ends the work early with mask 0.
 */
#include "pulsechannels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// WAVE speaker bit of a position, 0 for none.
unsigned waveBit(pa_channel_position_t position)
{
    switch (position) {
    // Mono shares its bit with front centre, so a map that holds both counts as having a
    // duplicate.
    case PA_CHANNEL_POSITION_MONO: return 0x4;
    case PA_CHANNEL_POSITION_FRONT_LEFT: return 0x1;
    case PA_CHANNEL_POSITION_FRONT_RIGHT: return 0x2;
    case PA_CHANNEL_POSITION_FRONT_CENTER: return 0x4;
    case PA_CHANNEL_POSITION_LFE: return 0x8;
    case PA_CHANNEL_POSITION_REAR_LEFT: return 0x10;
    case PA_CHANNEL_POSITION_REAR_RIGHT: return 0x20;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER: return 0x40;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER: return 0x80;
    case PA_CHANNEL_POSITION_REAR_CENTER: return 0x100;
    case PA_CHANNEL_POSITION_SIDE_LEFT: return 0x200;
    case PA_CHANNEL_POSITION_SIDE_RIGHT: return 0x400;
    case PA_CHANNEL_POSITION_TOP_CENTER: return 0x800;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT: return 0x1000;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER: return 0x2000;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT: return 0x4000;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT: return 0x8000;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER: return 0x10000;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT: return 0x20000;
    default: return 0;
    }
}

} // namespace

namespace pulsechannels {

unsigned waveMaskFor(const pa_channel_map& deviceMap, pa_channel_map& streamMap)
{
    // Copied before any check, so the early return leaves the device's own order, and the channel
    // count carries over to the sorted map.
    streamMap = deviceMap;
    std::array<std::pair<unsigned, pa_channel_position_t>, PA_CHANNELS_MAX> order {};
    unsigned mask = 0;
    for (unsigned i = 0; i < deviceMap.channels; ++i) {
        const unsigned bit = waveBit(deviceMap.map[i]);
        if (bit == 0 || (mask & bit) != 0)
            return 0;
        mask |= bit;
        order[i] = {bit, deviceMap.map[i]};
    }
    // Sorts just the filled entries; the zeroed rest would otherwise move to the front. Bits 0x1,
    // 0x2, 0x10, 0x20, 0x4, 0x8 come out as 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, with mask 0x3F.
    std::sort(order.begin(), order.begin() + deviceMap.channels,
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (unsigned i = 0; i < deviceMap.channels; ++i)
        streamMap.map[i] = order[i].second;
    return mask;
}

} // namespace pulsechannels
