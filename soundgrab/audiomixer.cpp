#include "audiomixer.h"

#include "audiosource.h"
#include "soundgrabtuning.h"

#include <algorithm>

using namespace soundgrab;

AudioMixer::AudioMixer() : m_blockStamps(kBlockStampCapacity), m_mix(kBlockFloats, 0.0f) {}

void AudioMixer::setSources(AudioSource* clock, AudioSource* mic)
{
    m_clock = clock;
    m_mic = mic;
}

void AudioMixer::reset()
{
    m_blockStamps.clear();
    m_nextBlockStamp = 0;
}

bool AudioMixer::isBlockReady(float desktopGain, float micGain)
{
    while (m_clock) {
        if (m_clock->GetBufferedSpan() > kReadyBufferedMs) {
            queueNextBlockStamp(micGain);
            if (!m_blockStamps.empty())
                return true;
            // Nothing could be queued (the clock's stamps went back): read on
            // until its newest stamp passes the next block.
        }
        const bool pulled = m_clock->PullAudio(desktopGain, false);
        if (pulled)
            queueNextBlockStamp(micGain);
        const bool full = m_clock->GetBufferedSpan() >= kFullBufferedMs;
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
    if (m_nextBlockStamp == 0) {
        if (!m_clock->GetOldestStamp(m_nextBlockStamp))
            return;
    } else {
        uint64_t newest = 0;
        if (m_clock->GetNewestStamp(newest) && newest < m_nextBlockStamp + kBlockMs)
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
    addInto(m_mic, stamp);
    mixed = m_mix.data();
    return true;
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
