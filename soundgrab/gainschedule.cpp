/*
 * Keeps gain changes in a ring, oldest at m_head: set appends at the newest end, at drops entries
 * from the front as stamps pass them, and one entry stays behind so that there is a gain to answer
 * with.
 */
#include "gainschedule.h"

#include "soundgrabtuning.h"

using soundgrab::tuning::kBlockMs;

GainSchedule::GainSchedule(unsigned capacity) : m_ring(capacity > 1 ? capacity : 2)
{
    reset(1.0f);
}

void GainSchedule::reset(float gain)
{
    m_head = 0;
    m_count = 1;
    m_ring[0] = Change{0, gain};
}

void GainSchedule::set(uint64_t fromMs, float gain)
{
    Change& newest = entry(m_count - 1);
    if (newest.gain == gain)
        return;
    if (m_count > 1 && fromMs < newest.fromMs + kBlockMs) {
        newest.gain = gain;
        return;
    }
    if (m_count == m_ring.size()) {
        m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
        --m_count;
    }
    entry(m_count) = Change{fromMs, gain};
    ++m_count;
}

float GainSchedule::at(uint64_t stampMs)
{
    // With changes at 0, 100 and 200, stamp 150 drops the first and answers with the one from 100.
    while (m_count > 1 && entry(1).fromMs <= stampMs) {
        m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
        --m_count;
    }
    return entry(0).gain;
}
