/*
 * Folds interleaved float frames into stereo, one frame at a time, with weights picked by the
 * channel mask. downmixMask settles which mask applies, using layoutName as its test for a known
 * one, and downmixToStereo switches on the result. Mono and stereo are told by the channel count
 * before the mask is looked at. Where centre or back channels are mixed in, the weights of each
 * output side add up to 1, so input within full scale stays within it.
 */
#include "downmix.h"

#include <algorithm>

namespace {

// Levels of the down-mix, in single precision as the mixer works.
const float kSurroundMix = 0.7071067690849304f;
const float kCenterMix = 0.5f;
// About 0.453: a front, centre and back sample of 1.0 each sum to 2.207 and come out as 1.0.
const float kFiveOneScale = 1.0f / (1.0f + kCenterMix + kSurroundMix);
const float kQuadScale = 1.0f / (1.0f + 0.5f);

// Channel positions within a frame for the layouts that mix back channels in.
struct BackPair {
    unsigned left;
    unsigned right;
};

// Steps the input by the whole frame, whatever mix reads of it, so mix must index below channels
// or it reads into the next frame.
template <class Mix>
void mixFrames(const float* in, unsigned frames, unsigned channels, float* out, Mix mix)
{
    for (unsigned i = 0; i < frames; ++i, in += channels, out += 2)
        mix(in, out);
}

} // namespace

namespace speakers {

std::string layoutName(unsigned mask)
{
    switch (mask) {
    case k71Surround: return "7.1 surround";
    case k51Surround: return "5.1 surround";
    case k71: return "7.1";
    case kSurround: return "basic surround";
    case k51: return "5.1";
    case k21: return "2.1";
    case k31: return "3.1";
    case kQuad: return "quad";
    case k41: return "4.1";
    default: return {};
    }
}

unsigned downmixMask(unsigned channels, unsigned mask)
{
    // An empty name means the mask is unknown: 6 channels with mask 0 go on to the switch and
    // become k51.
    if (channels < 3 || !layoutName(mask).empty())
        return mask;
    switch (channels) {
    case 3: return k21;
    case 4: return kQuad;
    case 5: return k41;
    case 6: return k51;
    case 8: return k71;
    default: return 0;
    }
}

} // namespace speakers

void downmixToStereo(const float* in, unsigned frames, unsigned channels, unsigned mask, float* out)
{
    using namespace speakers;
    if (channels == 1) {
        for (unsigned i = 0; i < frames; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = in[i];
        }
        return;
    }
    if (channels == 2) {
        std::copy(in, in + 2 * frames, out);
        return;
    }
    switch (mask) {
    case k21:
    case k31:
    case kSurround:
        mixFrames(in, frames, channels, out, [](const float* f, float* o) {
            o[0] = f[0];
            o[1] = f[1];
        });
        return;
    case kQuad:
    case k41: {
        // FL FR [LFE] BL BR
        const BackPair back = mask == kQuad ? BackPair{2, 3} : BackPair{3, 4};
        // The 4.1 pair sits one place further on because the LFE takes index 2.
        mixFrames(in, frames, channels, out, [back](const float* f, float* o) {
            o[0] = (f[0] + 0.5f * f[back.left]) * kQuadScale;
            o[1] = (f[1] + 0.5f * f[back.right]) * kQuadScale;
        });
        return;
    }
    case k51:
    case k51Surround:
    case k71:
        // FL FR FC LFE, then the back (or side) pair.
        mixFrames(in, frames, channels, out, [](const float* f, float* o) {
            o[0] = (f[0] + kCenterMix * f[2] + kSurroundMix * f[4]) * kFiveOneScale;
            o[1] = (f[1] + kCenterMix * f[2] + kSurroundMix * f[5]) * kFiveOneScale;
        });
        return;
    case k71Surround:
        // FL FR FC LFE BL BR SL SR
        mixFrames(in, frames, channels, out, [](const float* f, float* o) {
            // Back and side are averaged, so together they weigh as much as one pair and
            // kFiveOneScale still fits.
            o[0] = (f[0] + kCenterMix * f[2] + kSurroundMix * (f[4] + f[6]) / 2) * kFiveOneScale;
            o[1] = (f[1] + kCenterMix * f[2] + kSurroundMix * (f[5] + f[7]) / 2) * kFiveOneScale;
        });
        return;
    default:
        // The output is written here too, so the caller does not mix what the buffer held before.
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
}
