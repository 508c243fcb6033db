#pragma once
// The microphone's noise gate: silent while the level stays under the close
// threshold, opening with short attack, hold and release ramps when the
// anchor speaks. Its state carries over from one segment to the next.
//
// Process runs on the audio thread, SetThreshold on the caller's thread: the
// two thresholds are atomics.

#include "audiofilter.h"

#include <atomic>

class NoiseGateFilter : public AudioFilter {
public:
    NoiseGateFilter();

    // open = 10^(-value/20), close 6 dB below it.
    void SetThreshold(int value) override;
    AudioSegment* Process(AudioSegment* segment) override;

    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    float attenuation() const { return m_attenuation; }
    bool isOpen() const { return m_isOpen; }
    float openThreshold() const { return m_openThreshold.load(std::memory_order_relaxed); }
    float closeThreshold() const { return m_closeThreshold.load(std::memory_order_relaxed); }

    // Runs the gate over count interleaved stereo floats in place; an odd
    // count is left alone.
    void processSamples(float* samples, unsigned count);

private:
    void reset();

    float m_attenuation = 0.0f;
    float m_level = 0.0f;
    float m_heldTime = 0.0f;
    bool m_isOpen = false;
    bool m_isEnabled = true;
    std::atomic<float> m_openThreshold;
    std::atomic<float> m_closeThreshold;
    const float m_attackTime = 0.025f;
    const float m_holdTime = 0.2f;
    const float m_releaseTime = 0.15f;
};
