#pragma once
// A source's volume by the time it was set: a mix that lags behind the clock
// (it waits for a late source) still applies a change from the block of the
// moment it was made on, neither sooner nor later.
//
// Used by the audio thread alone; nothing is allocated after construction.

#include <cstdint>
#include <vector>

class GainSchedule {
public:
    // Holds at most `capacity` changes not yet applied; beyond that the
    // oldest one gives way.
    explicit GainSchedule(unsigned capacity);

    // From now on, this gain alone.
    void reset(float gain);
    // The gain from fromMs on. Changes within one block count as one (the
    // last); a gain equal to the newest is no change.
    void set(uint64_t fromMs, float gain);
    // The gain at stampMs; stamps asked for only move forward, and the
    // changes before stampMs's one are forgotten.
    float at(uint64_t stampMs);

    unsigned size() const { return m_count; }

private:
    struct Change {
        uint64_t fromMs;
        float gain;
    };
    Change& entry(unsigned index) { return m_ring[(m_head + index) % m_ring.size()]; }

    std::vector<Change> m_ring;
    unsigned m_head = 0;
    unsigned m_count = 0;
};
