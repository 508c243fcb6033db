/*
 * Picks the stamp to take from a source for each block mixed. stampFor raises the delay at once
 * when the oldest sound held lies too far back, while followLead lowers it at most once a window,
 * by what the source had to spare throughout. A raise restarts the window, so leads measured under
 * the old delay do not count against the new one.
 */
#include "sourcedelay.h"

#include "logger.h"
#include "soundgrabtuning.h"

#include <algorithm>

using namespace soundgrab::tuning;

void SourceDelay::reset()
{
    m_delayMs = 0;
    m_windowStart = 0;
    m_smallestLeadMs = UINT64_MAX;
    m_atMaximumLogged = false;
}

uint64_t SourceDelay::stampFor(uint64_t blockStamp, bool queued, uint64_t oldest, uint64_t newest, const char* name)
{
    if (queued && oldest + kSourceLateToleranceMs + m_delayMs < blockStamp)
        raiseFor(blockStamp, oldest, name);
    followLead(blockStamp, queued, newest, name);
    return delayed(blockStamp);
}

uint64_t SourceDelay::delayed(uint64_t blockStamp) const
{
    // The stamps are unsigned: block 50 with a delay of 80 gives 0 instead of wrapping to a huge
    // stamp.
    return blockStamp > m_delayMs ? blockStamp - m_delayMs : 0;
}

void SourceDelay::raiseFor(uint64_t blockStamp, uint64_t oldest, const char* name)
{
    // Cannot wrap, as stampFor calls this only when oldest lies before the block. Block 1000 with
    // oldest 700 asks for 300 ms plus the margin.
    const uint64_t wanted = std::min(blockStamp - oldest + kSourceDelayMarginMs, kMaxSourceDelayMs);
    if (wanted <= m_delayMs) {
        // Later than the longest delay followed: that sound is dropped as late.
        if (!m_atMaximumLogged) {
            m_atMaximumLogged = true;
            logWarning("AudioMixer::mixNextBlock '%s' comes %llu ms late, beyond the %llu ms followed: its oldest "
                       "sound is dropped",
                       name, static_cast<unsigned long long>(blockStamp - oldest),
                       static_cast<unsigned long long>(kMaxSourceDelayMs));
        }
        return;
    }
    m_delayMs = wanted;
    logInfo("AudioMixer::mixNextBlock '%s' comes %llu ms late: it is mixed %llu ms after the system sound",
            name, static_cast<unsigned long long>(blockStamp - oldest), static_cast<unsigned long long>(m_delayMs));
    // A new delay is judged over a whole window of its own.
    m_windowStart = blockStamp;
    m_smallestLeadMs = UINT64_MAX;
}

void SourceDelay::followLead(uint64_t blockStamp, bool queued, uint64_t newest, const char* name)
{
    const uint64_t wanted = delayed(blockStamp);
    // A source that ran dry counts as lead 0, which rules out a lower delay for this whole window.
    const uint64_t lead = queued && newest > wanted ? newest - wanted : 0;
    if (m_windowStart == 0)
        m_windowStart = blockStamp;
    m_smallestLeadMs = std::min(m_smallestLeadMs, lead);
    if (blockStamp < m_windowStart + kSourceDelayWindowMs)
        return;
    if (m_delayMs > 0 && m_smallestLeadMs > kSourceDelayMarginMs) {
        // Keeps the margin and gives back the rest: a delay of 300 with a smallest lead of margin
        // + 120 becomes 180.
        m_delayMs -= std::min(m_delayMs, m_smallestLeadMs - kSourceDelayMarginMs);
        m_atMaximumLogged = false;
        logInfo("AudioMixer::mixNextBlock '%s' comes sooner again: it is mixed %llu ms after the system sound", name,
                static_cast<unsigned long long>(m_delayMs));
    }
    m_windowStart = blockStamp;
    m_smallestLeadMs = UINT64_MAX;
}
