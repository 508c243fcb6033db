#pragma once
// The format work every audio source needs: down-mix of any speaker layout
// to stereo, resampling to 44.1 kHz, stamp smoothing, volume, filters, and a
// queue of exact 10 ms segments with its look-ups.
//
// A derived source supplies the device side (GetNextBuffer, ReleaseBlock).
// Volume and filters work on a segment as it is handed to the mix, with the
// gain of the latest pull: a segment may wait in the queue for a while (a
// microphone that comes late is mixed late), and a volume change, a mute
// above all, is still heard at once.
// Resampled sound keeps its true length: it is gathered in a FIFO from which
// segments of exactly 441 frames are cut, so no sample is padded or lost and
// every segment spans exactly 10 ms.
//
// A source is read by the engine's audio thread only.

#include "segmentqueue.h"
#include "soundgrabtuning.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioFilter;
struct SRC_STATE_tag;

class AudioSource {
public:
    // The queue holds at most queueCapacity segments of 10 ms.
    explicit AudioSource(unsigned queueCapacity = soundgrab::tuning::kSegmentQueueCapacity);
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // False when the queue is empty.
    virtual bool GetOldestStamp(uint64_t& stamp);
    // Drops every segment older than stamp, then hands out the next one when
    // something was dropped or it starts at most 11 ms after stamp, with the
    // gain and the filters applied. block always points to exactly 882
    // floats (silence when nothing was taken), valid until the next call.
    // Answers whether a segment was taken.
    virtual bool TakeBlock(float** block, uint64_t stamp);
    // Newest segment stamp minus oldest; 0 when empty.
    virtual uint64_t GetBufferedSpan();
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual bool GetNewestStamp(uint64_t& stamp);
    // A device source whose device has gone away and is being tried again.
    virtual bool isLost() const { return false; }
    virtual std::wstring GetDeviceName() = 0;
    // The next piece of interleaved device floats (normally 10 ms) and the
    // stamp of its first frame; false when the device has nothing now.
    virtual bool GetNextBuffer(void** data, unsigned* frames, uint64_t* stamp) = 0;
    // Drops the piece last given by GetNextBuffer.
    virtual void ReleaseBlock() = 0;

    // The device format. Sources always hand 32-bit floats; channelMask uses
    // the WAVE speaker bits, channels in ascending bit order.
    void InitAudioDataUsing(bool isFloat, unsigned channels, unsigned rate, unsigned bits, unsigned blockSize,
                            unsigned channelMask);
    // Reads one piece from the device into the queue; gain is the volume
    // for what is taken from now on. Without burst, a segment whose smoothed
    // stamp is not 10 ms past the last stored one is dropped. Answers whether
    // the device gave data.
    bool PullAudio(float gain, bool burst);
    // Gives the newest segment stamp and pulls older ones back so that they
    // lie end to end before it (used while nothing takes from the source).
    void AlignStamps(uint64_t stamp);
    void AddFilter(AudioFilter* filter);
    void RemoveFilter(AudioFilter* filter);

    unsigned segmentCount() const { return m_segments.size(); }
    uint64_t resyncThresholdMs() const { return m_resyncThresholdMs; }
    unsigned downmixMask() const { return m_channelMask; }

protected:
    // Applies gain and the filters to a segment on its way to the mix.
    void applyGainAndFilters(AudioSegment& segment, float gain);

private:
    struct ResamplerDeleter {
        void operator()(SRC_STATE_tag* state) const;
    };

    // Smooths the stamp of one cut segment and queues it.
    void storeSegment(const float* samples, uint64_t measuredStamp, bool burst);
    void logQueueOverflow();
    // What the resampler may give for this many input frames.
    size_t resampledFramesFor(size_t inputFrames) const;
    // Once per run of failures.
    void logResampleFailure(int result, unsigned frames, long framesUsed);

    bool m_resample = false;
    bool m_resamplerFailed = false;
    std::unique_ptr<SRC_STATE_tag, ResamplerDeleter> m_resampler;
    uint64_t m_resyncThresholdMs;
    double m_ratio = 1.0;
    std::vector<AudioFilter*> m_filters;
    float m_gain = 1.0f;
    SegmentQueue m_segments;
    bool m_overflowLogged = false;
    bool m_resampleFailureLogged = false;
    uint64_t m_lastUsedStamp = 0;
    uint64_t m_lastSentStamp = 0;
    std::vector<float> m_outputBlock;
    std::vector<float> m_downmixBuffer;
    std::vector<float> m_resampleBuffer;
    // Stereo 44.1 kHz floats not yet cut into segments.
    std::vector<float> m_pending;

    bool m_isFloat = true;
    unsigned m_inputChannels = 2;
    unsigned m_sampleRate = 44100;
    unsigned m_bitsPerSample = 32;
    unsigned m_blockSize = 8;
    unsigned m_channelMask = 0;
};
