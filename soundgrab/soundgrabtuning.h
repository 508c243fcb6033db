#pragma once
// Soundgrab's fixed formats and tuning constants, in one place.

#include <cstddef>
#include <cstdint>

namespace soundgrab::tuning {

// The pipeline's format: stereo float at 44.1 kHz in blocks of 10 ms.
constexpr unsigned kOutputRate = 44100;
constexpr unsigned kOutputChannels = 2;
constexpr unsigned kBlockFrames = 441;
constexpr unsigned kBlockFloats = kBlockFrames * kOutputChannels;
constexpr uint64_t kBlockMs = 10;

// A block is ready once the clock source holds more than this much sound...
constexpr uint64_t kReadyBufferedMs = 90;
// ...or at least this much while its device has nothing more to read: enough
// slack for the microphone's segments of the same stamp to have arrived.
constexpr uint64_t kFullBufferedMs = 60;
// The audio thread's pause when no block is ready.
constexpr unsigned kIdleSleepMs = 5;

// A segment stamped up to this much after the wanted block still belongs to it.
constexpr uint64_t kTakeToleranceMs = 11;
// Smoothed stamps follow the device's own stamps again beyond this distance.
constexpr uint64_t kInitialResyncThresholdMs = 70;

// One second of segments per source. A source that nobody takes from (a
// microphone while the clock source is silent) drops its oldest segments
// beyond that instead of growing for the whole broadcast.
constexpr unsigned kSegmentQueueCapacity = 100;

// A microphone whose sound comes later than the clock's look-ahead (a long
// latency, or a source that hands its sound over in bursts, as a virtual
// source posting 2 s at a time does) is mixed that much later rather than
// dropped as too old; a lag of up to this is followed...
constexpr uint64_t kMaxSourceDelayMs = 3000;
// ...with this much to spare, so that the gaps between bursts do not run
// the source dry...
constexpr uint64_t kSourceDelayMarginMs = 100;
// ...once its oldest sound is older than the block it belongs to by more
// than this (a segment or two late is only dropped, as before).
constexpr uint64_t kSourceLateToleranceMs = 30;
// The delay falls again when the source has held more than the margin ahead
// of what is taken for this long: longer than any burst period.
constexpr uint64_t kSourceDelayWindowMs = 10000;
// The microphone's queue holds the longest delay and a burst beyond it.
constexpr unsigned kMicQueueCapacity = static_cast<unsigned>((kMaxSourceDelayMs + 1000) / 10);
// Stamps of blocks waiting to be mixed; normally a handful.
constexpr unsigned kBlockStampCapacity = 100;

// A device's time line follows the least delayed of its packets read within
// the last one or two of these windows: long enough to hold a packet that
// came without delay, short enough to follow a sound card's slower clock
// (100 ppm slow is 1 ms in 10 s).
constexpr unsigned kArrivalWindowMs = 10000;

// A lost device is tried again at most this often.
constexpr uint64_t kDeviceRetryMs = 1000;
// How long opening a device may wait for the sound server (a local socket
// answers in a few ms; this only bounds a hung server).
constexpr unsigned kPulseOpenTimeoutMs = 2000;
// The record stream delivers fragments of about one block...
constexpr unsigned kPulseFragmentMs = 10;
// ...and keeps at most this much unread sound in the server: more than a
// source posts at once (a virtual source posts up to 2 s ahead), or the
// server drops what does not fit.
constexpr unsigned kPulseMaxBufferMs = 4000;
// The sources look at what the server sent at most this often: once in
// each pass of the audio thread (a pass takes well under this, and passes
// come the idle pause apart), however often the pass asks them for sound.
constexpr unsigned kPulsePollIntervalMs = 2;

// The resampler's output buffer holds the frames the rate ratio gives plus
// this many: its sinc filter may hand out a few more than the ratio says.
constexpr size_t kResamplerHeadroomFrames = 16;

// AAC at 128 kbit/s for both channels.
constexpr int kAacBitrateKbps = 128;
constexpr unsigned kAacFrameFrames = 1024;

// Real-time round-robin priority of the audio thread, where the system lets
// us have it: low, as a sound server's own threads use.
constexpr int kProAudioPriority = 5;

} // namespace soundgrab::tuning
