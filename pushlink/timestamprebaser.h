#pragma once
// Turns the callers' 32-bit millisecond stamps into one 64-bit time line that
// survives the 32-bit wrap, and rebases it so each output starts at 0.

#include <cstdint>

class TimestampRebaser {
public:
    // Extends a 32-bit stamp by its distance to the previous one (audio and
    // video share one line, so the distance is always small).
    int64_t extend(uint32_t stampMs);

    // The extended stamp that becomes 0 in the output.
    void setOrigin(int64_t extendedMs) { m_origin = extendedMs; }
    int64_t origin() const { return m_origin; }
    // Output stamp: never before the origin.
    int64_t rebase(int64_t extendedMs) const { return extendedMs > m_origin ? extendedMs - m_origin : 0; }

private:
    bool m_started = false;
    uint32_t m_lastStamp = 0;
    int64_t m_lastExtended = 0;
    int64_t m_origin = 0;
};
