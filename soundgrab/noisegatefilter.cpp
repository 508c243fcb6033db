/*
 * Fades quiet microphone sound out by scaling each stereo frame with an attenuation that moves
 * between 0 and 1. A frame louder than the open threshold opens the gate, and a slowly falling
 * peak level under the close threshold shuts it. SetThreshold stores both thresholds, which the
 * sample loop loads again for each frame.
 */
#include "noisegatefilter.h"

#include "audiosegment.h"
#include "soundgrabtuning.h"

#include <algorithm>
#include <cmath>

namespace {

// The level falls from the open to the close threshold in this many frames.
constexpr float kDecayFrames = 588.0f;
constexpr float kSampleRate = static_cast<float>(soundgrab::tuning::kOutputRate);

} // namespace

// The same thresholds as SetThreshold(26): about 0.050 to open and 0.025 to close.
NoiseGateFilter::NoiseGateFilter()
    : m_openThreshold(std::pow(10.0f, -1.3f)), m_closeThreshold(std::pow(10.0f, -1.6f))
{
}

void NoiseGateFilter::SetThreshold(int value)
{
    const float db = static_cast<float>(value);
    m_openThreshold.store(std::pow(10.0f, -db / 20.0f), std::memory_order_relaxed);
    m_closeThreshold.store(std::pow(10.0f, (-db - 6.0f) / 20.0f), std::memory_order_relaxed);
}

AudioSegment* NoiseGateFilter::Process(AudioSegment* segment)
{
    if (!m_isEnabled) {
        // Cleared while disabled, so the gate starts shut and fades in when it is enabled again.
        reset();
        return segment;
    }
    processSamples(segment->samples.data(), static_cast<unsigned>(segment->samples.size()));
    return segment;
}

void NoiseGateFilter::reset()
{
    m_attenuation = 0.0f;
    m_isOpen = false;
    m_level = 0.0f;
    m_heldTime = 0.0f;
}

void NoiseGateFilter::processSamples(float* samples, unsigned count)
{
    if (count % 2 != 0)
        return;
    const float attackStep = 1.0f / (m_attackTime * kSampleRate);
    const float releaseStep = 1.0f / (m_releaseTime * kSampleRate);
    // The fall is linear: at the starting thresholds about 0.0000425 per frame, so a peak of 1.0
    // takes some 22,900 frames to reach the close threshold.
    const float decay = (m_openThreshold.load(std::memory_order_relaxed) -
                         m_closeThreshold.load(std::memory_order_relaxed)) /
                        kDecayFrames;
    for (unsigned i = 0; i < count; i += 2) {
        float& left = samples[i];
        float& right = samples[i + 1];
        const float current = std::fabs(left + right) * 0.5f;
        if (current > m_openThreshold.load(std::memory_order_relaxed) && !m_isOpen)
            m_isOpen = true;
        if (m_closeThreshold.load(std::memory_order_relaxed) > m_level && m_isOpen) {
            m_isOpen = false;
            m_heldTime = 0.0f;
        }
        m_level = std::max(m_level, current) - decay;
        if (m_isOpen) {
            m_attenuation = std::min(1.0f, m_attenuation + attackStep);
        } else {
            m_heldTime += 1.0f / kSampleRate;
            // After closing, the attenuation stands still for m_holdTime and then falls; a
            // reopening gate climbs from wherever it had got to.
            if (m_heldTime > m_holdTime)
                m_attenuation = std::max(0.0f, m_attenuation - releaseStep);
        }
        left *= m_attenuation;
        right *= m_attenuation;
    }
}
