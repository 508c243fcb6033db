#pragma once
// An audio source fed from arrays: each queued piece is handed out once by
// GetNextBuffer, as a device would hand its packets, with the stamp it was
// queued with (in ms) as its clock model's.

#include "audiosource.h"

#include <cmath>
#include <deque>
#include <vector>

namespace soundgrabtest {

class FakeAudioSource : public AudioSource {
public:
    FakeAudioSource(unsigned channels, unsigned rate, unsigned mask = 0,
                    unsigned queueCapacity = soundgrab::tuning::kSegmentQueueCapacity)
        : AudioSource(queueCapacity)
    {
        InitAudioDataUsing(true, channels, rate, 32, channels * 4, mask);
        m_channels = channels;
    }

    void queue(std::vector<float> samples, uint64_t stampMs) { queueNs(std::move(samples), stampMs * 1000000); }
    void queueNs(std::vector<float> samples, uint64_t stampNs) { m_pieces.push_back({std::move(samples), stampNs}); }
    // A piece of frames frames, every sample set to value.
    void queueConstant(unsigned frames, float value, uint64_t stamp)
    {
        queue(std::vector<float>(static_cast<size_t>(frames) * m_channels, value), stamp);
    }
    size_t piecesLeft() const { return m_pieces.size(); }
    // Plays a device that has gone away (or come back).
    void setLost(bool lost) { m_lost = lost; }
    bool isLost() const override { return m_lost; }
    // Plays a device whose first sound its clock holds.
    void setLearning(bool learning) { m_learning = learning; }
    bool isLearning() const override { return m_learning; }
    // What its device clock would have seen of how it delivers.
    void setDeliveryGapMs(uint64_t gapMs) { m_gapMs = gapMs; }
    uint64_t deliveryGapMs() const override { return m_gapMs; }
    // The clock model's frame period; the nominal one unless set.
    void setFramePeriodNs(double periodNs) { m_periodNs = periodNs; }
    double framePeriodNs() const override { return m_periodNs > 0 ? m_periodNs : AudioSource::framePeriodNs(); }

    std::wstring GetDeviceName() override { return L"fake"; }
    bool GetNextBuffer(void** data, unsigned* frames, uint64_t* stampNs) override
    {
        if (m_pieces.empty())
            return false;
        Piece& piece = m_pieces.front();
        *data = piece.samples.data();
        *frames = static_cast<unsigned>(piece.samples.size() / m_channels);
        *stampNs = piece.stampNs;
        return true;
    }
    void ReleaseBlock() override { m_pieces.pop_front(); }

private:
    struct Piece {
        std::vector<float> samples;
        uint64_t stampNs;
    };
    std::deque<Piece> m_pieces;
    unsigned m_channels = 2;
    bool m_lost = false;
    double m_periodNs = 0;
    uint64_t m_gapMs = 0;
    bool m_learning = false;
};

// Interleaved frames of a sine on every channel, continuing from phase.
inline std::vector<float> sinePiece(unsigned frames, unsigned channels, double rate, double frequency,
                                    double amplitude, uint64_t& frameIndex)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (unsigned i = 0; i < frames; ++i, ++frameIndex) {
        const auto value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * frameIndex / rate));
        for (unsigned c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = value;
    }
    return samples;
}

} // namespace soundgrabtest
