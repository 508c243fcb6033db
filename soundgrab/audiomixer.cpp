#include "audiomixer.h"

#include "audiosource.h"
#include "logger.h"
#include "timeunits.h"
#include "unicode.h"

#include <algorithm>

using namespace soundgrab::tuning;
using kxplat::kNsPerMs;

namespace {

constexpr uint64_t kMaxWaitNs = kMaxSourceWaitMs * kNsPerMs;
constexpr uint64_t kSilentNs = kSilentSourceMs * kNsPerMs;

} // namespace

AudioMixer::AudioMixer() : m_mix(kBlockFloats, 0.0f) {}

void AudioMixer::setSources(AudioSource* desktop, AudioSource* mic)
{
    m_inputs[Desktop].source = desktop;
    m_inputs[Mic].source = mic;
    for (Source& input : m_inputs) {
        input.name = input.source ? kxplat::wideToUtf8(input.source->GetDeviceName()) : std::string();
        input.losses.setName(input.name);
    }
}

void AudioMixer::reset(uint64_t nowNs)
{
    const uint64_t nowMs = nowNs / kNsPerMs;
    m_startStamp = nowMs - nowMs % kBlockMs;
    m_nextStamp = m_startStamp;
    m_nowNs = nowNs;
    m_ready = false;
    for (Source& input : m_inputs) {
        input.gains.reset(1.0f);
        input.losses.reset();
        // A source is waited for from the start, until it has given nothing
        // for a while.
        input.lastSoundNs = nowNs;
        input.silent = false;
        input.lost = false;
    }
}

bool AudioMixer::isBlockReady(float desktopGain, float micGain, uint64_t nowNs, LateSources late)
{
    m_nowNs = nowNs;
    // Sound that has not come by the end of the capture is not late.
    const bool countLate = late == LateSources::Wait;
    read(m_inputs[Desktop], desktopGain, nowNs, countLate);
    read(m_inputs[Mic], micGain, nowNs, countLate);
    m_ready = false;
    const uint64_t blockEndNs = (m_nextStamp + kBlockMs) * kNsPerMs;
    if (nowNs < blockEndNs)
        return false;
    if (late == LateSources::Wait && nowNs < blockEndNs + kMaxWaitNs) {
        for (Source& input : m_inputs) {
            if (isWaitedFor(input, nowNs) && !covers(input, m_nextStamp))
                return false;
        }
    }
    m_ready = true;
    return true;
}

void AudioMixer::read(Source& input, float gain, uint64_t nowNs, bool countLate)
{
    AudioSource* const source = input.source;
    if (!source)
        return;
    input.gains.set(nowNs / kNsPerMs, gain);
    while (source->PullAudio())
        input.lastSoundNs = nowNs;
    // Sound from before the capture started is not the live's; sound for a
    // block already mixed came too late.
    source->DropOlderThan(m_startStamp);
    const unsigned late = source->DropOlderThan(m_nextStamp);
    if (late > 0 && countLate)
        input.losses.dropped(late * kBlockMs, nowNs / kNsPerMs);
    noteState(input, nowNs);
}

void AudioMixer::noteState(Source& input, uint64_t nowNs)
{
    const bool lost = input.source->isLost();
    if (lost != input.lost) {
        input.lost = lost;
        if (lost) {
            logWarning("AudioMixer::isBlockReady '%s' is lost: the mix goes on without it until it is back",
                       input.name.c_str());
        } else {
            logInfo("AudioMixer::isBlockReady '%s' is back: the mix waits for its sound again", input.name.c_str());
            // Its new stream's first sound may take a while, as at the start.
            input.lastSoundNs = nowNs;
        }
    }
    const bool silent = !lost && nowNs > input.lastSoundNs + kSilentNs;
    if (silent != input.silent) {
        input.silent = silent;
        if (silent)
            logWarning("AudioMixer::isBlockReady '%s' has given no sound for %llu ms: the mix goes on without it",
                       input.name.c_str(), static_cast<unsigned long long>(kSilentSourceMs));
        else
            logInfo("AudioMixer::isBlockReady '%s' gives sound again: the mix waits for it again", input.name.c_str());
    }
}

bool AudioMixer::isWaitedFor(const Source& input, uint64_t nowNs) const
{
    return input.source && !input.source->isLost() && nowNs <= input.lastSoundNs + kSilentNs;
}

bool AudioMixer::waitsFor(Input input) const
{
    return isWaitedFor(m_inputs[input], m_nowNs);
}

bool AudioMixer::covers(Source& input, uint64_t stamp) const
{
    uint64_t newest = 0;
    return input.source->GetNewestStamp(newest) && newest >= stamp;
}

bool AudioMixer::mixNextBlock(float*& mixed, uint64_t& stamp)
{
    if (!m_ready)
        return false;
    m_ready = false;
    stamp = m_nextStamp;
    std::fill(m_mix.begin(), m_mix.end(), 0.0f);
    for (Source& input : m_inputs)
        addInto(input, stamp);
    m_nextStamp += kBlockMs;
    mixed = m_mix.data();
    return true;
}

void AudioMixer::addInto(Source& input, uint64_t stamp)
{
    if (!input.source)
        return;
    float* block = nullptr;
    if (input.source->TakeBlock(&block, stamp, input.gains.at(stamp)))
        input.losses.heard(m_nowNs / kNsPerMs);
    for (unsigned i = 0; i < kBlockFloats; ++i)
        m_mix[i] = std::clamp(m_mix[i] + block[i], -1.0f, 1.0f);
}

void AudioMixer::finish()
{
    for (Source& input : m_inputs)
        input.losses.flush();
}
