#include "audiomixer.h"

#include "audiosource.h"
#include "logger.h"
#include "soundgrabtuning.h"
#include "unicode.h"

#include <algorithm>

using namespace soundgrab::tuning;

AudioMixer::AudioMixer() : m_blockStamps(kBlockStampCapacity, "block stamps"), m_mix(kBlockFloats, 0.0f) {}

void AudioMixer::setSources(AudioSource* clock, AudioSource* mic, AudioSource* fallbackClock)
{
    m_clock = clock;
    m_mic = mic;
    m_fallback = fallbackClock;
    m_micName = mic ? kxplat::wideToUtf8(mic->GetDeviceName()) : std::string();
    reset();
}

void AudioMixer::reset()
{
    m_blockStamps.clear();
    m_nextBlockStamp = 0;
    m_onFallback = m_clock && m_fallback;
    m_deviceSounded = false;
    m_micDelay.reset();
}

void AudioMixer::chooseClock(float desktopGain)
{
    if (!m_clock || !m_fallback)
        return;
    if (!m_onFallback) {
        if (m_clock->isLost()) {
            m_onFallback = true;
            logWarning("AudioMixer::isBlockReady system sound '%s' is lost: silence clocks the mix until it is back",
                       kxplat::wideToUtf8(m_clock->GetDeviceName()).c_str());
        }
        return;
    }
    // The device is still read while the stand-in clocks: a lost one is tried
    // again there, and its sound joins the mix as soon as it comes.
    while (m_clock->PullAudio(desktopGain, false)) {
    }
    // It clocks as soon as it gives sound. Block stamps go on from where the
    // stand-in left them: should the device's stamps lag behind, the next
    // block waits until they pass it instead of stepping back.
    if (!m_clock->isLost() && m_clock->segmentCount() > 0) {
        m_onFallback = false;
        logInfo(m_deviceSounded ? "AudioMixer::isBlockReady system sound '%s' is back: it clocks the mix again"
                                : "AudioMixer::isBlockReady system sound '%s' gives sound: it clocks the mix",
                kxplat::wideToUtf8(m_clock->GetDeviceName()).c_str());
        m_deviceSounded = true;
    }
}

bool AudioMixer::isBlockReady(float desktopGain, float micGain)
{
    chooseClock(desktopGain);
    AudioSource* const clock = activeClock();
    while (clock) {
        if (clock->GetBufferedSpan() > kReadyBufferedMs) {
            queueNextBlockStamp(micGain);
            if (!m_blockStamps.empty())
                return true;
            // Nothing could be queued (the clock's stamps went back): read on
            // until its newest stamp passes the next block.
        }
        const bool pulled = clock->PullAudio(desktopGain, false);
        if (pulled)
            queueNextBlockStamp(micGain);
        const bool full = clock->GetBufferedSpan() >= kFullBufferedMs;
        if (pulled) {
            if (full && !m_blockStamps.empty())
                return true;
            continue;
        }
        if (full) {
            queueNextBlockStamp(micGain);
            if (!m_blockStamps.empty())
                return true;
        }
        break;
    }
    if (m_mic) {
        while (m_mic->PullAudio(micGain, true)) {
        }
        uint64_t newest = 0;
        if (m_mic->GetNewestStamp(newest))
            m_mic->AlignStamps(newest);
    }
    return false;
}

void AudioMixer::queueNextBlockStamp(float micGain)
{
    AudioSource* const clock = activeClock();
    if (m_nextBlockStamp == 0) {
        if (!clock->GetOldestStamp(m_nextBlockStamp))
            return;
    } else {
        uint64_t newest = 0;
        if (clock->GetNewestStamp(newest) && newest < m_nextBlockStamp + kBlockMs)
            return;
        m_nextBlockStamp += kBlockMs;
    }
    m_blockStamps.push(m_nextBlockStamp);
    if (m_mic)
        m_mic->PullAudio(micGain, true);
}

bool AudioMixer::mixNextBlock(float*& mixed, uint64_t& stamp)
{
    if (!m_blockStamps.pop(stamp))
        return false;
    std::fill(m_mix.begin(), m_mix.end(), 0.0f);
    addInto(m_clock, stamp);
    if (m_mic)
        addInto(m_mic, micStampFor(stamp));
    if (m_fallback) {
        // The stand-in's silence adds nothing; taking keeps its queue in step.
        float* silence = nullptr;
        m_fallback->TakeBlock(&silence, stamp);
    }
    mixed = m_mix.data();
    return true;
}

uint64_t AudioMixer::micStampFor(uint64_t blockStamp)
{
    uint64_t oldest = 0;
    uint64_t newest = 0;
    const bool queued = m_mic->GetOldestStamp(oldest) && m_mic->GetNewestStamp(newest);
    return m_micDelay.stampFor(blockStamp, queued, oldest, newest, m_micName.c_str());
}

void AudioMixer::addInto(AudioSource* source, uint64_t stamp)
{
    if (!source)
        return;
    float* block = nullptr;
    source->TakeBlock(&block, stamp);
    for (unsigned i = 0; i < kBlockFloats; ++i)
        m_mix[i] = std::clamp(m_mix[i] + block[i], -1.0f, 1.0f);
}
