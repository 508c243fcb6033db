#include "audiomixer.h"

#include "audiosource.h"
#include "logger.h"
#include "timeunits.h"
#include "unicode.h"

#include <algorithm>

using namespace soundgrab::tuning;
using kxplat::kNsPerMs;

namespace {

constexpr uint64_t kSilentNs = kSilentSourceMs * kNsPerMs;
constexpr uint64_t kFirstSoundNs = kFirstSoundWaitMs * kNsPerMs;
constexpr uint64_t kLearningNs = uint64_t(kClockWindowMs) * kNsPerMs;

unsigned long long ull(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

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
    m_startNs = nowNs;
    m_startStamp = nowMs - nowMs % kBlockMs;
    m_nextStamp = m_startStamp;
    m_nowNs = nowNs;
    m_delayMs = 0;
    m_targetDelayMs = 0;
    m_firstSoundWaited = false;
    m_ready = false;
    for (Source& input : m_inputs) {
        input.gains.reset(1.0f);
        input.losses.reset();
        input.losses.setWaitMs(0);
        input.beyondLog.reset();
        input.lastSoundNs = nowNs;
        input.heard = false;
        input.soundEndMs = 0;
        input.waitMs = 0;
        input.silent = false;
        input.lost = false;
    }
}

bool AudioMixer::isBlockReady(float desktopGain, float micGain, uint64_t nowNs, Phase phase)
{
    m_nowNs = nowNs;
    // Sound that has not come when nothing is waited for any more is not late.
    const bool countLate = phase != Phase::Now;
    read(m_inputs[Desktop], desktopGain, nowNs, countLate);
    read(m_inputs[Mic], micGain, nowNs, countLate);
    m_ready = false;
    const uint64_t blockEndMs = m_nextStamp + kBlockMs;
    if (nowNs < blockEndMs * kNsPerMs)
        return false;
    if (phase == Phase::Live && waitsForFirstSound(nowNs))
        return false;
    if (phase != Phase::Now && nowNs < (blockEndMs + m_delayMs) * kNsPerMs)
        return false;
    m_ready = true;
    return true;
}

bool AudioMixer::waitsForFirstSound(uint64_t nowNs)
{
    if (m_firstSoundWaited)
        return false;
    // A source that began to deliver late, and whose first sound its clock
    // holds, is waited for a clock window longer: its sound is there.
    const bool withinWait = nowNs < m_startNs + kFirstSoundNs;
    const bool withinLearning = nowNs < m_startNs + kFirstSoundNs + kLearningNs;
    for (const Source& input : m_inputs) {
        if (input.source && !input.lost && !input.heard &&
            (withinWait || (withinLearning && input.source->isLearning())))
            return true;
    }
    // Once over, never again in this time line: a source that comes later
    // (back from a loss) is heard from when its sound can still be mixed.
    m_firstSoundWaited = true;
    return false;
}

void AudioMixer::read(Source& input, float gain, uint64_t nowNs, bool countLate)
{
    AudioSource* const source = input.source;
    if (!source)
        return;
    input.gains.set(nowNs / kNsPerMs, gain);
    bool delivered = false;
    while (source->PullAudio())
        delivered = true;
    if (delivered)
        input.lastSoundNs = nowNs;
    uint64_t firstStamp = 0;
    uint64_t newestStamp = 0;
    if (source->takeArrival(firstStamp, newestStamp))
        learn(input, nowNs, firstStamp, newestStamp);
    // Sound from before the capture started is not the live's; sound for a
    // block already mixed came too late.
    source->DropOlderThan(m_startStamp);
    const unsigned late = source->DropOlderThan(m_nextStamp);
    if (late > 0 && countLate)
        input.losses.dropped(late * kBlockMs, nowNs / kNsPerMs);
    noteState(input, nowNs);
}

void AudioMixer::learn(Source& input, uint64_t nowNs, uint64_t firstStamp, uint64_t newestStamp)
{
    const uint64_t nowMs = nowNs / kNsPerMs;
    const uint64_t firstEndMs = firstStamp + kBlockMs;
    const uint64_t newestEndMs = newestStamp + kBlockMs;
    input.soundEndMs = std::max(input.soundEndMs, newestEndMs);
    const bool firstSound = !input.heard;
    input.heard = true;
    // A stream's first sound was held while its device clock learnt it: how
    // late it came says nothing of the device. What the next delivery will
    // need is foretold then: how far behind our clock the newest sound is,
    // and the longest gap between deliveries its clock saw meanwhile.
    uint64_t needMs = 0;
    if (firstSound) {
        needMs = (nowMs > newestEndMs ? nowMs - newestEndMs : 0) + input.source->deliveryGapMs();
    } else {
        // Afterwards each delivery tells it: how long after its end its
        // oldest sound came.
        const uint64_t lateMs = nowMs > firstEndMs ? nowMs - firstEndMs : 0;
        if (lateMs > kMaxSourceWaitMs) {
            if (input.beyondLog.allow(nowMs))
                logWarning("AudioMixer::isBlockReady '%s' delivered sound %llu ms after it was heard, later than "
                           "the mix waits for any source (%llu ms): that sound is dropped (%u more such deliveries "
                           "since the last such line)",
                           input.name.c_str(), ull(lateMs), ull(kMaxSourceWaitMs),
                           input.beyondLog.heldBackBefore());
            return;
        }
        needMs = lateMs;
    }
    const uint64_t withMargin = needMs + kSourceWaitMarginMs;
    const uint64_t waitMs = std::min(kMaxSourceWaitMs, (withMargin + kBlockMs - 1) / kBlockMs * kBlockMs);
    if (waitMs <= input.waitMs)
        return;
    input.waitMs = waitMs;
    input.losses.setWaitMs(waitMs);
    updateDelay(&input);
}

void AudioMixer::updateDelay(const Source* cause)
{
    uint64_t delayMs = 0;
    for (const Source& input : m_inputs) {
        if (input.source && !input.lost)
            delayMs = std::max(delayMs, input.waitMs);
    }
    if (delayMs == m_targetDelayMs)
        return;
    if (cause)
        logInfo("AudioMixer::isBlockReady the mix's delay goes to %llu ms (from %llu ms): '%s' needs %llu ms",
                ull(delayMs), ull(m_targetDelayMs), cause->name.c_str(), ull(cause->waitMs));
    else
        logInfo("AudioMixer::isBlockReady the mix's delay goes to %llu ms (from %llu ms)", ull(delayMs),
                ull(m_targetDelayMs));
    m_targetDelayMs = delayMs;
    // Before the first block nothing has gone out: the delay is there at once.
    if (m_nextStamp == m_startStamp)
        m_delayMs = delayMs;
}

void AudioMixer::noteState(Source& input, uint64_t nowNs)
{
    const bool lost = input.source->isLost();
    if (lost != input.lost) {
        input.lost = lost;
        if (lost) {
            logWarning("AudioMixer::isBlockReady '%s' is lost: the mix goes on without it until it is back",
                       input.name.c_str());
            // What it needed holds the mix back no longer.
            updateDelay(nullptr);
        } else {
            logInfo("AudioMixer::isBlockReady '%s' is back: the mix learns anew what its sound needs",
                    input.name.c_str());
            // Its new stream's first sound is held while its clock is learnt,
            // as at the start; what it needs is learnt again.
            input.lastSoundNs = nowNs;
            input.heard = false;
            input.waitMs = 0;
        }
    }
    const uint64_t silentAfterNs = input.heard ? kSilentNs : kFirstSoundNs;
    const bool silent = !lost && nowNs > input.lastSoundNs + silentAfterNs;
    if (silent != input.silent) {
        input.silent = silent;
        if (silent)
            logWarning("AudioMixer::isBlockReady '%s' has given no sound for %llu ms: the mix goes on without it",
                       input.name.c_str(), ull(silentAfterNs / kNsPerMs));
        else
            logInfo("AudioMixer::isBlockReady '%s' gives sound again", input.name.c_str());
    }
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
    // The delay moves a block for each block mixed: the sound goes out at
    // half or twice its pace meanwhile, and never pauses or bursts at once.
    if (m_delayMs < m_targetDelayMs)
        m_delayMs = std::min(m_targetDelayMs, m_delayMs + kBlockMs);
    else if (m_delayMs > m_targetDelayMs)
        m_delayMs = std::max(m_targetDelayMs, m_delayMs - std::min(m_delayMs, kBlockMs));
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
    for (Source& input : m_inputs) {
        // A source that gives sound, but whose last sound had not come when
        // the last block was mixed.
        if (input.source && !input.lost && input.heard && !input.silent && input.soundEndMs + kBlockMs < m_nextStamp)
            logWarning("AudioMixer::finish the last %llu ms of '%s' had not come when the capture ended",
                       ull(m_nextStamp - input.soundEndMs), input.name.c_str());
        input.losses.flush();
    }
}
