/*
 * Turns device pieces into stereo segments stamped on multiples of the block length, then hands
 * them out by stamp. PullAudio carries a piece through down-mix, place, resample and m_pending
 * into the queue; TakeBlock takes it out and only then applies gain and filters. place comes
 * before resample because it sets the ratio, or restarts the filter, for that very piece.
 * m_pendingStampMs, the size of m_pending, m_skipFrames and m_resamplerHeldFrames together tell
 * where the next piece lands, so a change to one must keep the others in step. InitAudioDataUsing
 * must run before the first PullAudio, as it creates the resampler and the priming silence.
 */
#include "audiosource.h"

#include "audiofilter.h"
#include "downmix.h"
#include "logger.h"
#include "soundgrabtuning.h"
#include "timeunits.h"
#include "unicode.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace soundgrab::tuning;

namespace {

using kxplat::kNsPerMs;
constexpr double kOutputFrameNs = double(kxplat::kNsPerSecond) / kOutputRate;
constexpr uint64_t kBlockNs = kBlockMs * kNsPerMs;
constexpr double kRealignNs = double(kStampRealignMs) * kNsPerMs;
// The time over which a distance would be closed: a piece 1 ms off asks for a rate change of one
// part in kStampCorrectionMs, before place clamps it.
constexpr double kCorrectionNs = double(kStampCorrectionMs) * kNsPerMs;

} // namespace

void AudioSource::ResamplerDeleter::operator()(SRC_STATE_tag* state) const
{
    src_delete(state);
}

AudioSource::AudioSource(unsigned queueCapacity) : m_segments(queueCapacity, kBlockFloats)
{
    // Full size from the start, because TakeBlock swaps this buffer into the queue, where
    // storeSegment uses its room again.
    m_outputBlock.assign(kBlockFloats, 0.0f);
}

AudioSource::~AudioSource() = default;

double AudioSource::framePeriodNs() const
{
    return double(kxplat::kNsPerSecond) / std::max(1u, m_sampleRate);
}

void AudioSource::InitAudioDataUsing(bool isFloat, unsigned channels, unsigned rate, unsigned bits,
                                     unsigned blockSize, unsigned channelMask)
{
    m_isFloat = isFloat;
    m_inputChannels = channels;
    m_sampleRate = std::max(1u, rate);
    m_bitsPerSample = bits;
    m_blockSize = blockSize;
    m_channelMask = channelMask;
    // Sends the next piece through anchorAt, which sets the skip, the held frames and the pending
    // stamp anew. The queue and m_lastStoredStamp stay, so sound in the new format is still
    // refused for times already queued.
    m_anchored = false;
    m_pending.clear();
    m_gapMs = 0;
    m_overlapDroppedMs = 0;

    // Every source is resampled, at 44.1 kHz as well: the rate follows the
    // device's clock.
    const unsigned framesPer10ms = std::max(1u, m_sampleRate / 100);
    // For 48000 Hz this is 0.91875: 480 device frames become 441. Both ratios must be set before
    // resampledFramesFor is called below, which sizes the buffers by them.
    m_nominalRatio = static_cast<double>(kOutputRate) / m_sampleRate;
    m_ratio = m_nominalRatio;
    m_downmixBuffer.resize(2 * static_cast<size_t>(framesPer10ms));
    m_primingSilence.assign(2 * static_cast<size_t>(framesPer10ms), 0.0f);
    const size_t outFrames = resampledFramesFor(framesPer10ms);
    m_resampleBuffer.resize(2 * outFrames);
    // Less than one block stays pending between pulls, so a normal piece fits without allocating.
    m_pending.reserve(2 * (2 * kBlockFrames + outFrames));
    int error = 0;
    m_resampler.reset(src_new(SRC_SINC_FASTEST, 2, &error));
    m_resamplerFailed = !m_resampler;
    if (m_resamplerFailed)
        logError("AudioSource::InitAudioData AudioSource::InitAudioData: Could not initiate resampler");

    if (channels >= 3) {
        const std::string name = speakers::layoutName(channelMask);
        if (!name.empty()) {
            logInfo("AudioSource::InitAudioDataUsing %s speaker setup", name.c_str());
        } else {
            logInfo("AudioSource::InitAudioDataUsing unknown speaker setup: 0x%X, %u channels", channelMask, channels);
            // A mask without a known name is replaced by one chosen with the channel count; 0
            // means that no down-mix fits.
            m_channelMask = speakers::downmixMask(channels, channelMask);
            if (m_channelMask == 0)
                logError("AudioSource::InitAudioData Unknown speaker setup, no downmixer available.");
        }
    }
}

// False also when a piece was taken but the resampler could not be made or failed on it, so it
// does not always mean that the device is empty.
bool AudioSource::PullAudio()
{
    void* data = nullptr;
    unsigned frames = 0;
    uint64_t stampNs = 0;
    if (!GetNextBuffer(&data, &frames, &stampNs))
        return false;
    if (m_resamplerFailed) {
        ReleaseBlock();
        return false;
    }
    if (m_downmixBuffer.size() < 2 * static_cast<size_t>(frames))
        m_downmixBuffer.resize(2 * static_cast<size_t>(frames));
    downmixToStereo(static_cast<const float*>(data), frames, m_inputChannels, m_channelMask, m_downmixBuffer.data());
    // The sound is in m_downmixBuffer by now, so the device can have its piece back; data must not
    // be read after this.
    ReleaseBlock();

    place(stampNs);
    const float* stereo = nullptr;
    size_t stereoFrames = 0;
    if (!resample(frames, stereo, stereoFrames))
        return false;
    // The skip may outlast a piece: with 30 frames to skip and 20 resampled, all 20 go and 10 are
    // left for the next piece.
    const size_t skipped = std::min(m_skipFrames, stereoFrames);
    m_skipFrames -= skipped;
    m_pending.insert(m_pending.end(), stereo + 2 * skipped, stereo + 2 * stereoFrames);
    size_t consumed = 0;
    // consumed counts floats, not frames. With 300 frames left over and 441 new ones, one segment
    // is cut and 300 frames wait; the erase after the loop moves them to the front once, however
    // many segments were cut.
    for (; m_pending.size() - consumed >= kBlockFloats; consumed += kBlockFloats) {
        storeSegment(m_pending.data() + consumed, m_pendingStampMs);
        m_pendingStampMs += kBlockMs;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
    return true;
}

double AudioSource::landingNs() const
{
    // Frames to be skipped are still counted as held by the filter but will never reach m_pending,
    // hence the subtraction. With 100 pending, 20 held and none to skip, the next piece lands 120
    // frames, about 2.72 ms, after m_pendingStampMs.
    const double frames = double(m_pending.size() / 2) - double(m_skipFrames) + m_resamplerHeldFrames;
    return double(m_pendingStampMs * kNsPerMs) + frames * kOutputFrameNs;
}

void AudioSource::place(uint64_t stampNs)
{
    if (!m_anchored) {
        anchorAt(stampNs);
        return;
    }
    const double distanceNs = double(stampNs) - landingNs();
    if (std::fabs(distanceNs) > kRealignNs) {
        // The device gave nothing for a while (the mix has silence there), or
        // its time line went back (what it cuts again for a time that was
        // queued already is dropped as it comes).
        const bool gap = distanceNs > 0;
        // Logged before anchorAt overwrites m_pendingStampMs. Anchoring also replaces what is
        // pending, less than one block.
        logRealign(gap, distanceNs, m_pendingStampMs);
        if (gap)
            m_gapMs += static_cast<uint64_t>(distanceNs / kNsPerMs);
        anchorAt(stampNs);
        return;
    }
    // A piece that belongs later than it would land stretches the sound a
    // little, one that belongs sooner shrinks it.
    const double correction = std::clamp(distanceNs / kCorrectionNs, -kMaxStampSlew, kMaxStampSlew);
    // A device clock that runs slow has a longer frame period and so gets more output frames for
    // each of its own. At 48000 Hz a correction of 0.001 lifts the ratio from 0.91875 to about
    // 0.91967.
    m_ratio = framePeriodNs() / kOutputFrameNs * (1.0 + correction);
}

void AudioSource::anchorAt(uint64_t stampNs)
{
    // A fresh filter, primed with 10 ms of silence so that real sound comes
    // out from the first piece on; what it holds back is counted.
    m_ratio = framePeriodNs() / kOutputFrameNs;
    // Clears the filter's memory, so that sound from before the jump does not ring into the new
    // time line.
    src_reset(m_resampler.get());
    const auto frames = static_cast<unsigned>(m_primingSilence.size() / 2);
    long used = 0;
    long generated = 0;
    if (const int result = convert(m_primingSilence.data(), frames, used, generated); result != 0)
        logError("AudioSource::InitAudioDataUsing priming the resampler failed: %s", src_strerror(result));
    // What the priming gave is thrown away, only its count matters: 480 frames at 0.91875 should
    // give 441, so if 421 came out, 20 are held.
    m_resamplerHeldFrames = double(frames) * m_ratio - double(generated);

    // The time line starts on the grid line at or before the piece: silence
    // up to where it lands, or, where the filter's delay reaches back
    // beyond the grid line, that much of the filter's start left out.
    const uint64_t gridNs = stampNs - stampNs % kBlockNs;
    // With 20 frames held, a piece stamped 3 ms past the grid line (132.3 frames) gets 112 frames
    // of silence before the held ones. One stamped 0.2 ms past it (8.8 frames) gives -11: no
    // silence, and the first 11 frames to come out are skipped.
    const double lead = std::round(double(stampNs - gridNs) / kOutputFrameNs - m_resamplerHeldFrames);
    m_pending.assign(2 * static_cast<size_t>(std::max(0.0, lead)), 0.0f);
    m_skipFrames = static_cast<size_t>(std::max(0.0, -lead));
    m_pendingStampMs = gridNs / kNsPerMs;
    m_anchored = true;
}

void AudioSource::logRealign(bool gap, double distanceNs, uint64_t atMs)
{
    // The throttle runs on the time line's stamps here, not on the current time.
    if (!m_realignLog.allow(atMs))
        return;
    const std::string name = kxplat::wideToUtf8(GetDeviceName());
    const auto ms = static_cast<long long>(std::llround(std::fabs(distanceNs) / kNsPerMs));
    const unsigned before = m_realignLog.heldBackBefore();
    if (gap)
        logWarning("AudioSource::PullAudio '%s' gave no sound for %lld ms: the mix has silence there (%u more "
                   "since the last such line)",
                   name.c_str(), ms, before);
    else
        logWarning("AudioSource::PullAudio '%s' went back %lld ms in time: its sound for a time already queued is "
                   "dropped (%u more since the last such line)",
                   name.c_str(), ms, before);
}

int AudioSource::convert(const float* stereo, unsigned frames, long& used, long& generated)
{
    const size_t outFrames = resampledFramesFor(frames);
    if (m_resampleBuffer.size() < 2 * outFrames)
        m_resampleBuffer.resize(2 * outFrames);
    // Zeroed, so end_of_input stays 0: the filter keeps its tail for the next piece instead of
    // flushing it.
    SRC_DATA data {};
    data.data_in = stereo;
    data.input_frames = frames;
    data.data_out = m_resampleBuffer.data();
    data.output_frames = static_cast<long>(m_resampleBuffer.size() / 2);
    data.src_ratio = m_ratio;
    const int result = src_process(m_resampler.get(), &data);
    used = data.input_frames_used;
    generated = data.output_frames_gen;
    return result;
}

bool AudioSource::resample(unsigned frames, const float*& stereo, size_t& stereoFrames)
{
    long used = 0;
    long generated = 0;
    const int result = convert(m_downmixBuffer.data(), frames, used, generated);
    // Input left unused would shift all later sound, so it counts as a failure too. Nothing
    // reaches m_pending then, and the next piece's stamp shows place the hole.
    if (result != 0 || used < static_cast<long>(frames)) {
        logResampleFailure(result, frames, used);
        return false;
    }
    m_resampleFailureLogged = false;
    // Keeps the fractions: if 441.4 frames were due and 441 came, 0.4 is carried on, so rounding
    // does not add up to a drift.
    m_resamplerHeldFrames += double(frames) * m_ratio - double(generated);
    stereo = m_resampleBuffer.data();
    stereoFrames = static_cast<size_t>(generated);
    return true;
}

// Compares with the last stamp ever stored, not with the queue's newest, so stamps keep rising
// even after the queue was emptied; the look-ups by stamp rely on that order. If 1050 was stored
// and the time line returns to 1030, the segments 1030, 1040 and 1050 are dropped and 1060 is
// queued.
void AudioSource::storeSegment(const float* samples, uint64_t stamp)
{
    // After the time line went back, what it cuts again for a time that is
    // queued (or taken) already is dropped.
    if (m_anyStored && stamp <= m_lastStoredStamp) {
        m_overlapDroppedMs += kBlockMs;
        return;
    }
    bool dropped = false;
    AudioSegment& segment = m_segments.pushBack(&dropped);
    if (dropped)
        logQueueOverflow();
    segment.samples.assign(samples, samples + kBlockFloats);
    segment.stamp = stamp;
    m_anyStored = true;
    m_lastStoredStamp = stamp;
    if (!m_arrived) {
        m_arrived = true;
        m_firstArrivedStamp = stamp;
    }
}

// Tells what was queued, not what is still there: those segments may have been taken or dropped
// since. When false, both stamps are left untouched.
bool AudioSource::takeArrival(uint64_t& firstStamp, uint64_t& newestStamp)
{
    if (!m_arrived)
        return false;
    m_arrived = false;
    firstStamp = m_firstArrivedStamp;
    newestStamp = m_lastStoredStamp;
    return true;
}

size_t AudioSource::resampledFramesFor(size_t inputFrames) const
{
    // Room for the larger of the two ratios with twice the greatest slew. Too small a buffer would
    // leave input unused, which resample treats as a failure.
    const double ratio = std::max(m_ratio, m_nominalRatio) * (1.0 + 2 * kMaxStampSlew);
    return static_cast<size_t>(std::ceil(static_cast<double>(inputFrames) * ratio)) + kResamplerHeadroomFrames;
}

void AudioSource::logResampleFailure(int result, unsigned frames, long framesUsed)
{
    if (m_resampleFailureLogged)
        return;
    m_resampleFailureLogged = true;
    logError("AudioSource::PullAudio resampling '%s' failed: %s (%ld of %u frames used); the piece is lost",
             kxplat::wideToUtf8(GetDeviceName()).c_str(), result != 0 ? src_strerror(result) : "short", framesUsed,
             frames);
}

void AudioSource::logQueueOverflow()
{
    if (m_overflowLogged)
        return;
    // Stays set until TakeBlock takes a segment, so a queue nobody reads warns once, not for every
    // segment.
    m_overflowLogged = true;
    logWarning("AudioSource::AppendSegment no block takes from '%s': dropping its oldest sound beyond %u ms",
               kxplat::wideToUtf8(GetDeviceName()).c_str(), m_segments.capacity() * static_cast<unsigned>(kBlockMs));
}

void AudioSource::applyGainAndFilters(AudioSegment& segment, float gain)
{
    if (gain != 1.0f) {
        for (float& sample : segment.samples)
            sample *= gain;
    }
    // Filters run in the order they were added and hear the sound after the gain. One may work in
    // place or answer with a segment of its own, which is copied back; null keeps the samples as
    // they are.
    for (AudioFilter* filter : m_filters) {
        AudioSegment* result = filter->Process(&segment);
        if (result && result != &segment)
            segment.samples.assign(result->samples.begin(), result->samples.end());
    }
}

unsigned AudioSource::DropOlderThan(uint64_t stamp)
{
    unsigned dropped = 0;
    while (!m_segments.empty() && m_segments.front().stamp < stamp) {
        m_segments.popFront();
        ++dropped;
    }
    return dropped;
}

// With 100, 110 and 120 queued, asking for 110 drops 100, takes 110 and leaves 120. Asking for 90
// gives silence and drops nothing, so sound that is early waits for its block.
bool AudioSource::TakeBlock(float** block, uint64_t stamp, float gain)
{
    DropOlderThan(stamp);
    bool taken = false;
    if (!m_segments.empty() && m_segments.front().stamp == stamp) {
        applyGainAndFilters(m_segments.front(), gain);
        // Swapping keeps both buffers' room: nothing is allocated.
        m_outputBlock.swap(m_segments.front().samples);
        m_segments.popFront();
        taken = true;
        m_overflowLogged = false;
    }
    // A filter may have changed the length; the resize cuts or fills with silence to exactly one
    // block, which the caller counts on.
    if (!taken)
        m_outputBlock.assign(kBlockFloats, 0.0f);
    else
        m_outputBlock.resize(kBlockFloats, 0.0f);
    *block = m_outputBlock.data();
    return taken;
}

bool AudioSource::GetOldestStamp(uint64_t& stamp)
{
    if (m_segments.empty())
        return false;
    stamp = m_segments.front().stamp;
    return true;
}

bool AudioSource::GetNewestStamp(uint64_t& stamp)
{
    if (m_segments.empty())
        return false;
    stamp = m_segments.back().stamp;
    return true;
}

uint64_t AudioSource::GetBufferedSpan()
{
    if (m_segments.empty())
        return 0;
    // Measured between first frames: segments 100, 110 and 120 span 20 ms, though they hold 30 ms
    // of sound.
    return m_segments.back().stamp - m_segments.front().stamp;
}

void AudioSource::AddFilter(AudioFilter* filter)
{
    // A filter added twice would be applied twice. The pointers are not owned, so a filter must be
    // removed before it is destroyed.
    if (filter && std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end())
        m_filters.push_back(filter);
}

void AudioSource::RemoveFilter(AudioFilter* filter)
{
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}
