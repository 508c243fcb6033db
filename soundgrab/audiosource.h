#pragma once
// The format work every audio source needs: down-mix of any speaker layout
// to stereo, resampling to 44.1 kHz, placing the sound on the mix's time
// line, volume, filters, and a queue of exact 10 ms segments with its
// look-ups.
//
// A derived source supplies the device side (GetNextBuffer, ReleaseBlock):
// each piece of device frames with when its first frame was captured, by
// the device's clock model, on the clock the video frames are stamped on.
//
// Every source cuts its sound into segments on one grid of that clock, 10 ms
// apart, so that the mix takes each source's segment of a block by its
// stamp. A piece lands where the sound before it ends; the resampler's rate
// follows the device's (a clock a little fast or slow) and closes, a few ms
// a second at most, the distance between where a piece lands and where its
// stamp says it belongs. A distance beyond kStampRealignMs is closed at once,
// with a log line: after a gap in the device's sound the time line goes on
// where the stamp says (the mix has silence in the gap), sound for a time
// that was cut already (its time line went back) is dropped. Jitter and a
// drifting clock never make the stamps step.
//
// Volume and filters work on a segment as it is handed to the mix, with the
// volume the mix gives for its time: a segment may wait in the queue while
// the mix waits for another source, and a volume change, a mute above all,
// is still heard from the moment it was made. No sample is padded or lost
// but where the time line realigns.
//
// A source is read by the engine's audio thread only.

#include "logthrottle.h"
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
    // Drops every segment older than stamp, then hands out the one at stamp
    // with gain and the filters applied. block always points to exactly 882
    // floats (silence when there is none), valid until the next call.
    // Answers whether a segment was taken.
    virtual bool TakeBlock(float** block, uint64_t stamp, float gain = 1.0f);
    // Newest segment stamp minus oldest; 0 when empty.
    virtual uint64_t GetBufferedSpan();
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual bool GetNewestStamp(uint64_t& stamp);
    // A device source whose device has gone away and is being tried again.
    virtual bool isLost() const { return false; }
    virtual std::wstring GetDeviceName() = 0;
    // The next piece of interleaved device floats (normally 10 ms) and when
    // its first frame was captured, in ns on the performance-counter clock;
    // false when the device has nothing now.
    virtual bool GetNextBuffer(void** data, unsigned* frames, uint64_t* stampNs) = 0;
    // Drops the piece last given by GetNextBuffer.
    virtual void ReleaseBlock() = 0;
    // How long one device frame takes on our clock, by the device's clock
    // model; the nominal rate's period unless the device source knows better.
    virtual double framePeriodNs() const;
    // The longest gap between the device's deliveries of late (ms), as far
    // as the device source knows; 0 when it does not.
    virtual uint64_t deliveryGapMs() const { return 0; }
    // The device has begun to deliver, and its first sound is held while
    // its clock is learnt: it comes within a clock window.
    virtual bool isLearning() const { return false; }

    // The device format. Sources always hand 32-bit floats; channelMask uses
    // the WAVE speaker bits, channels in ascending bit order. A new format
    // starts a new time line: the next piece is placed by its stamp alone.
    void InitAudioDataUsing(bool isFloat, unsigned channels, unsigned rate, unsigned bits, unsigned blockSize,
                            unsigned channelMask);
    // Reads one piece from the device into the queue. Answers whether the
    // device gave data.
    bool PullAudio();
    // Drops the segments older than stamp (sound the mix went past); answers
    // how many.
    unsigned DropOlderThan(uint64_t stamp);
    void AddFilter(AudioFilter* filter);
    void RemoveFilter(AudioFilter* filter);

    // Whether segments were queued since the last call, with the stamps of
    // the first and the newest of them: what the last pulls delivered.
    bool takeArrival(uint64_t& firstStamp, uint64_t& newestStamp);

    unsigned segmentCount() const { return m_segments.size(); }
    unsigned downmixMask() const { return m_channelMask; }
    // What realigning the time line met since the format was set: time the
    // device gave no sound for, and sound dropped because its time came
    // twice (ms).
    uint64_t gapMs() const { return m_gapMs; }
    uint64_t overlapDroppedMs() const { return m_overlapDroppedMs; }

private:
    struct ResamplerDeleter {
        void operator()(SRC_STATE_tag* state) const;
    };

    // Places the piece whose first frame was captured at stampNs: starts the
    // time line there, realigns it, or sets the rate that brings it there.
    void place(uint64_t stampNs);
    // Starts the time line so that the next piece lands at stampNs.
    void anchorAt(uint64_t stampNs);
    // Where the next piece's first frame lands, in ns.
    double landingNs() const;
    void logRealign(bool gap, double distanceNs, uint64_t atMs);
    // Runs the resampler at the current rate over frames stereo frames into
    // the resample buffer: libsamplerate's result, and the frames it used
    // and made.
    int convert(const float* stereo, unsigned frames, long& used, long& generated);
    // Resamples the down-mixed piece at the current rate; false when that failed.
    bool resample(unsigned frames, const float*& stereo, size_t& stereoFrames);
    // Queues one cut segment.
    void storeSegment(const float* samples, uint64_t stamp);
    // Applies gain and the filters to a segment on its way to the mix.
    void applyGainAndFilters(AudioSegment& segment, float gain);
    void logQueueOverflow();
    // What the resampler may give for this many input frames.
    size_t resampledFramesFor(size_t inputFrames) const;
    // Once per run of failures.
    void logResampleFailure(int result, unsigned frames, long framesUsed);

    bool m_resamplerFailed = false;
    std::unique_ptr<SRC_STATE_tag, ResamplerDeleter> m_resampler;
    // Output frames per device frame: nominal, and for the piece at hand.
    double m_nominalRatio = 1.0;
    double m_ratio = 1.0;
    std::vector<AudioFilter*> m_filters;
    SegmentQueue m_segments;
    bool m_overflowLogged = false;
    bool m_resampleFailureLogged = false;
    std::vector<float> m_outputBlock;
    std::vector<float> m_downmixBuffer;
    std::vector<float> m_resampleBuffer;
    // 10 ms of silence at the device's rate, that primes the resampler.
    std::vector<float> m_primingSilence;

    // The time line. Stereo 44.1 kHz floats not yet cut into segments start
    // at m_pendingStampMs, on the grid; the resampler holds back
    // m_resamplerHeldFrames more (its filter's delay), of which the first
    // m_skipFrames to come out are left out.
    bool m_anchored = false;
    std::vector<float> m_pending;
    size_t m_skipFrames = 0;
    uint64_t m_pendingStampMs = 0;
    double m_resamplerHeldFrames = 0;
    bool m_anyStored = false;
    uint64_t m_lastStoredStamp = 0;
    // Queued since takeArrival last asked: from this stamp on.
    bool m_arrived = false;
    uint64_t m_firstArrivedStamp = 0;
    uint64_t m_gapMs = 0;
    uint64_t m_overlapDroppedMs = 0;
    LogThrottle m_realignLog{soundgrab::tuning::kLossLogIntervalMs};

    bool m_isFloat = true;
    unsigned m_inputChannels = 2;
    unsigned m_sampleRate = 44100;
    unsigned m_bitsPerSample = 32;
    unsigned m_blockSize = 8;
    unsigned m_channelMask = 0;
};
