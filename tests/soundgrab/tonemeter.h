#pragma once
// Tone measurement for tests: the amplitude of one frequency in a signal
// (Goertzel), and the left channel of interleaved stereo.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace soundgrabtest {

// Amplitude of a sine at exactly frequency in the n samples (Goertzel over
// all of them); a Hann window keeps neighbouring tones out.
inline double exactToneAmplitude(const float* samples, size_t n, double rate, double frequency)
{
    if (n < 2)
        return 0.0;
    const double omega = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(omega);
    double s1 = 0.0;
    double s2 = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        windowSum += window;
        const double s0 = samples[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double real = s1 - s2 * std::cos(omega);
    const double imaginary = s2 * std::sin(omega);
    return 2.0 * std::sqrt(real * real + imaginary * imaginary) / windowSum;
}

inline double exactToneAmplitude(const std::vector<float>& samples, double rate, double frequency)
{
    return exactToneAmplitude(samples.data(), samples.size(), rate, frequency);
}

// Amplitude of a sine within `within` of frequency (0.1 % unless told): a
// sound card's clock moves a tone by as much, and so does the resampling
// that follows it, which a Goertzel over seconds would otherwise read as a
// much lower level. A source whose time line is being brought into place
// is resampled up to 0.5 % off for a while.
inline double toneAmplitude(const std::vector<float>& samples, double rate, double frequency, double within = 0.001)
{
    constexpr double kStep = 0.0002;
    const int steps = std::max(1, int(std::lround(within / kStep)));
    double loudest = 0.0;
    for (int k = -steps; k <= steps; ++k)
        loudest = std::max(loudest, exactToneAmplitude(samples, rate, frequency * (1.0 + k * kStep)));
    return loudest;
}

inline std::vector<float> channelOf(const std::vector<float>& interleaved, unsigned channel, unsigned channels = 2)
{
    std::vector<float> out;
    out.reserve(interleaved.size() / channels);
    for (size_t i = channel; i < interleaved.size(); i += channels)
        out.push_back(interleaved[i]);
    return out;
}

} // namespace soundgrabtest
