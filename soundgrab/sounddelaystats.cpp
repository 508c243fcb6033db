/*
 * Collects the delay from each packet's stamp to its sending and logs the median and maximum once
 * an interval has passed, or at a flush. A start time of 0 marks that no interval is running.
 */
#include "sounddelaystats.h"

#include "logger.h"
#include "soundgrabtuning.h"

#include <algorithm>

using namespace soundgrab::tuning;

namespace {

// An interval's packets: 43 a second, and room to spare.
constexpr unsigned kCapacity = static_cast<unsigned>(kSoundDelayLogIntervalMs / 1000 * 50);

} // namespace

SoundDelayStats::SoundDelayStats() : m_delays(kCapacity), m_sorted(kCapacity) {}

void SoundDelayStats::packetSent(uint64_t stampMs, uint64_t nowMs)
{
    if (m_intervalStartMs == 0)
        m_intervalStartMs = nowMs;
    // A stamp ahead of now counts as 0, where the unsigned subtraction would wrap.
    const auto delay = static_cast<uint32_t>(nowMs > stampMs ? std::min<uint64_t>(nowMs - stampMs, UINT32_MAX) : 0);
    // Delays beyond the room kept are left out of the median but still count for the maximum.
    if (m_count < m_delays.size())
        m_delays[m_count++] = delay;
    m_most = std::max(m_most, delay);
    if (nowMs >= m_intervalStartMs + kSoundDelayLogIntervalMs)
        write(nowMs);
}

void SoundDelayStats::flush(uint64_t nowMs)
{
    if (m_count > 0)
        write(nowMs);
    // The next capture starts an interval of its own.
    m_intervalStartMs = 0;
}

void SoundDelayStats::write(uint64_t nowMs)
{
    std::copy(m_delays.begin(), m_delays.begin() + m_count, m_sorted.begin());
    // Puts just the middle element in place, without a full sort; of 10, 20, 30 and 40 it takes
    // 30.
    std::nth_element(m_sorted.begin(), m_sorted.begin() + m_count / 2, m_sorted.begin() + m_count);
    logInfo("Soundgrab::emitPacket the sound goes out %u ms (median) to %u ms (at most) after it was heard, over "
            "the last %llu ms",
            m_sorted[m_count / 2], m_most, static_cast<unsigned long long>(nowMs - m_intervalStartMs));
    m_count = 0;
    m_most = 0;
    m_intervalStartMs = nowMs;
}
