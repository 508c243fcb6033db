#include "audiosource.h"

#include "audiofilter.h"
#include "downmix.h"
#include "logger.h"
#include "soundgrabtuning.h"
#include "unicode.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace soundgrab::tuning;

void AudioSource::ResamplerDeleter::operator()(SRC_STATE_tag* state) const
{
    src_delete(state);
}

AudioSource::AudioSource(unsigned queueCapacity)
    : m_resyncThresholdMs(kInitialResyncThresholdMs), m_segments(queueCapacity, kBlockFloats)
{
    m_outputBlock.assign(kBlockFloats, 0.0f);
}

AudioSource::~AudioSource() = default;

void AudioSource::InitAudioDataUsing(bool isFloat, unsigned channels, unsigned rate, unsigned bits,
                                     unsigned blockSize, unsigned channelMask)
{
    m_isFloat = isFloat;
    m_inputChannels = channels;
    m_sampleRate = rate;
    m_bitsPerSample = bits;
    m_blockSize = blockSize;
    m_channelMask = channelMask;
    m_pending.clear();

    const unsigned framesPer10ms = std::max(1u, rate / 100);
    m_resample = rate != kOutputRate;
    m_resampler.reset();
    m_resamplerFailed = false;
    m_ratio = static_cast<double>(kOutputRate) / rate;
    m_downmixBuffer.resize(2 * static_cast<size_t>(framesPer10ms));
    const size_t outFrames = resampledFramesFor(framesPer10ms);
    m_resampleBuffer.resize(2 * outFrames);
    m_pending.reserve(2 * (kBlockFrames + outFrames));

    if (m_resample) {
        int error = 0;
        m_resampler.reset(src_new(SRC_SINC_FASTEST, 2, &error));
        if (!m_resampler) {
            logError("AudioSource::InitAudioData AudioSource::InitAudioData: Could not initiate resampler");
            m_resamplerFailed = true;
        } else {
            // Prime the filter with 10 ms of silence so that real sound comes
            // out from the first block on.
            std::fill(m_downmixBuffer.begin(), m_downmixBuffer.end(), 0.0f);
            SRC_DATA data {};
            data.data_in = m_downmixBuffer.data();
            data.input_frames = framesPer10ms;
            data.data_out = m_resampleBuffer.data();
            data.output_frames = static_cast<long>(outFrames);
            data.src_ratio = m_ratio;
            if (const int result = src_process(m_resampler.get(), &data); result != 0)
                logError("AudioSource::InitAudioDataUsing priming the resampler failed: %s", src_strerror(result));
        }
    }

    if (channels >= 3) {
        const std::string name = speakers::layoutName(channelMask);
        if (!name.empty()) {
            logInfo("AudioSource::InitAudioDataUsing %s speaker setup", name.c_str());
        } else {
            logInfo("AudioSource::InitAudioDataUsing unknown speaker setup: 0x%X, %u channels", channelMask, channels);
            m_channelMask = speakers::downmixMask(channels, channelMask);
            if (m_channelMask == 0)
                logError("AudioSource::InitAudioData Unknown speaker setup, no downmixer available.");
        }
    }
}

bool AudioSource::PullAudio(float gain, bool burst)
{
    void* data = nullptr;
    unsigned frames = 0;
    uint64_t stamp = 0;
    m_gain = gain;
    if (!GetNextBuffer(&data, &frames, &stamp))
        return false;
    if (m_resamplerFailed) {
        ReleaseBlock();
        return false;
    }
    if (m_downmixBuffer.size() < 2 * static_cast<size_t>(frames))
        m_downmixBuffer.resize(2 * static_cast<size_t>(frames));
    downmixToStereo(static_cast<const float*>(data), frames, m_inputChannels, m_channelMask, m_downmixBuffer.data());
    ReleaseBlock();

    const float* stereo = m_downmixBuffer.data();
    size_t stereoFrames = frames;
    if (m_resample) {
        const size_t outFrames = resampledFramesFor(frames);
        if (m_resampleBuffer.size() < 2 * outFrames)
            m_resampleBuffer.resize(2 * outFrames);
        SRC_DATA convert {};
        convert.data_in = m_downmixBuffer.data();
        convert.input_frames = frames;
        convert.data_out = m_resampleBuffer.data();
        convert.output_frames = static_cast<long>(m_resampleBuffer.size() / 2);
        convert.src_ratio = m_ratio;
        const int result = src_process(m_resampler.get(), &convert);
        if (result != 0 || convert.input_frames_used < static_cast<long>(frames)) {
            logResampleFailure(result, frames, convert.input_frames_used);
            return false;
        }
        m_resampleFailureLogged = false;
        stereo = m_resampleBuffer.data();
        stereoFrames = static_cast<size_t>(convert.output_frames_gen);
    }

    // The device stamp belongs to the first frame of this piece; the frames
    // still waiting in the FIFO came before it.
    const double frontStampMs =
        static_cast<double>(stamp) - static_cast<double>(m_pending.size() / 2) * 1000.0 / kOutputRate;
    m_pending.insert(m_pending.end(), stereo, stereo + 2 * stereoFrames);
    size_t consumed = 0;
    for (unsigned k = 0; m_pending.size() - consumed >= kBlockFloats; ++k, consumed += kBlockFloats) {
        const double measured = std::max(0.0, frontStampMs + static_cast<double>(k * kBlockMs));
        storeSegment(m_pending.data() + consumed, static_cast<uint64_t>(std::llround(measured)), burst);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
    return true;
}

void AudioSource::storeSegment(const float* samples, uint64_t measuredStamp, bool burst)
{
    if (m_lastUsedStamp == 0)
        m_lastUsedStamp = measuredStamp;
    else
        m_lastUsedStamp += kBlockMs;
    const uint64_t distance =
        m_lastUsedStamp > measuredStamp ? m_lastUsedStamp - measuredStamp : measuredStamp - m_lastUsedStamp;
    if (distance > m_resyncThresholdMs)
        m_lastUsedStamp = measuredStamp;

    if (!burst && m_lastUsedStamp < m_lastSentStamp + kBlockMs)
        return;

    bool dropped = false;
    AudioSegment& segment = m_segments.pushBack(&dropped);
    if (dropped)
        logQueueOverflow();
    segment.samples.assign(samples, samples + kBlockFloats);
    segment.stamp = m_lastUsedStamp;
    m_lastSentStamp = m_lastUsedStamp;
}

size_t AudioSource::resampledFramesFor(size_t inputFrames) const
{
    return static_cast<size_t>(std::ceil(static_cast<double>(inputFrames) * m_ratio)) + kResamplerHeadroomFrames;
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
    for (AudioFilter* filter : m_filters) {
        AudioSegment* result = filter->Process(&segment);
        if (result && result != &segment)
            segment.samples.assign(result->samples.begin(), result->samples.end());
    }
}

bool AudioSource::TakeBlock(float** block, uint64_t stamp)
{
    bool deleted = false;
    while (!m_segments.empty() && m_segments.front().stamp < stamp) {
        m_segments.popFront();
        deleted = true;
    }
    bool taken = false;
    if (!m_segments.empty() && (deleted || m_segments.front().stamp <= stamp + kTakeToleranceMs)) {
        applyGainAndFilters(m_segments.front(), m_gain);
        // Swapping keeps both buffers' room: nothing is allocated.
        m_outputBlock.swap(m_segments.front().samples);
        m_segments.popFront();
        taken = true;
        m_overflowLogged = false;
    }
    if (!taken)
        m_outputBlock.assign(kBlockFloats, 0.0f);
    else
        m_outputBlock.resize(kBlockFloats, 0.0f);
    *block = m_outputBlock.data();
    return taken;
}

void AudioSource::AlignStamps(uint64_t stamp)
{
    const unsigned count = m_segments.size();
    if (count < 2)
        return;
    m_segments.back().stamp = stamp;
    m_lastSentStamp = stamp;
    m_lastUsedStamp = stamp;
    uint64_t largestCorrection = 0;
    for (unsigned i = count - 1; i-- > 0;) {
        AudioSegment& segment = m_segments.at(i);
        const uint64_t frames = segment.samples.size() / 2;
        const uint64_t expected = m_segments.at(i + 1).stamp - frames * 1000 / kOutputRate;
        if (segment.stamp > expected) {
            largestCorrection = std::max(largestCorrection, segment.stamp - expected);
            segment.stamp = expected;
        }
    }
    if (largestCorrection > m_resyncThresholdMs)
        m_resyncThresholdMs = largestCorrection;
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
    return m_segments.back().stamp - m_segments.front().stamp;
}

void AudioSource::AddFilter(AudioFilter* filter)
{
    if (filter && std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end())
        m_filters.push_back(filter);
}

void AudioSource::RemoveFilter(AudioFilter* filter)
{
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}
