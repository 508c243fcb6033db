#pragma once
// The seek arithmetic of the memory serializers (internal to Toolbelt).

#include "serializer.h"

#include <algorithm>
#include <cstdint>

namespace toolbelt::detail {

// The position that a seek reaches in a buffer of `size` bytes read or
// written at `pos`: never before the start and never beyond `limit`. An
// unknown origin stays where it is.
inline uint32_t bufferSeekTarget(uint32_t pos, uint32_t size, int64_t offset, uint32_t origin, uint32_t limit)
{
    // Beyond this the result is clamped anyway; it keeps the sum from overflowing.
    constexpr int64_t kReach = int64_t(1) << 40;
    offset = std::clamp(offset, -kReach, kReach);
    int64_t target = pos;
    switch (origin) {
    case Serializer::FromBegin:
        target = offset;
        break;
    case Serializer::FromCurrent:
        target = int64_t(pos) + offset;
        break;
    case Serializer::FromEnd:
        target = int64_t(size) + offset;
        break;
    default:
        break;
    }
    return uint32_t(std::clamp<int64_t>(target, 0, limit));
}

} // namespace toolbelt::detail
