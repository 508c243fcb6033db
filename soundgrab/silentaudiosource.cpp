#include "silentaudiosource.h"

#include "downmix.h"
#include "pubfunc.h"
#include "soundgrabtuning.h"
#include "timeunits.h"

using namespace soundgrab::tuning;

namespace {

using kxplat::kNsPerMs;
constexpr uint64_t kBlockNs = kBlockMs * kNsPerMs;
// After a stall of the reading thread longer than this, the clock skips
// ahead instead of catching up with a burst of silence.
constexpr uint64_t kMaxLagNs = 1000 * kNsPerMs;

} // namespace

SilentAudioSource::SilentAudioSource() : m_silence(kBlockFloats, 0.0f)
{
    InitAudioDataUsing(true, kOutputChannels, kOutputRate, 32, 8, speakers::kStereo);
}

bool SilentAudioSource::GetNextBuffer(void** data, unsigned* frames, uint64_t* stamp)
{
    const uint64_t now = pubfunc::getQPCTimeNS();
    if (m_nextBlockNs == 0 || now > m_nextBlockNs + kMaxLagNs)
        m_nextBlockNs = now - now % kBlockNs;
    // A block is given once its 10 ms have passed.
    if (now < m_nextBlockNs + kBlockNs)
        return false;
    *data = m_silence.data();
    *frames = kBlockFrames;
    *stamp = m_nextBlockNs / kNsPerMs;
    m_nextBlockNs += kBlockNs;
    return true;
}
