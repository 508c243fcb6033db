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

// The audio thread's pause when no block is ready.
constexpr unsigned kIdleSleepMs = 5;

// Each source is waited for what its own deliveries need: a block is mixed
// once its 10 ms have passed and then the mix's delay, the longest any of
// its sources needs (how long after its end the oldest sound of each of its
// deliveries came), so the sound goes out at an even pace, never in bursts.
// Microphones deliver every 1 to 40 ms, network and virtual devices up to a
// few hundred ms; a source later than this is missing, not late, and the
// live does not wait for it: the mix goes on without it and drops its late
// sound, saying so.
constexpr uint64_t kMaxSourceWaitMs = 1000;
// What a source is given beyond the longest its deliveries were seen to
// need: a pass of the audio thread (kIdleSleepMs) and the jitter of a busy
// machine's scheduling of the sound server and of us.
constexpr uint64_t kSourceWaitMarginMs = 30;
// A source that has given nothing for longer than any source is waited for
// is told to the log as silent (a device that stopped delivering).
constexpr uint64_t kSilentSourceMs = kMaxSourceWaitMs;
// Each source's queue holds what the mix may wait for, the first window the
// device clock holds, and a burst beyond it.
constexpr unsigned kSegmentQueueCapacity = static_cast<unsigned>((kMaxSourceWaitMs + 2000) / kBlockMs);
// A source that loses sound tells the log at most this often; what is lost
// in between is summed into the next line.
constexpr uint64_t kLossLogIntervalMs = 10000;
// How long after it was heard the sound goes out is logged this often.
constexpr uint64_t kSoundDelayLogIntervalMs = 30000;
// The volume changes a lagging mix still has to apply: one per block over
// the longest wait and a second beyond.
constexpr unsigned kGainScheduleCapacity = static_cast<unsigned>((kMaxSourceWaitMs + 1000) / kBlockMs);

// The device clock model. It follows each window's least delayed read: a
// second holds a hundred reads of a prompt device, and two of one that hands
// over half a second at a time, one of which comes as its piece is done
// (what a new stream gives is held for its first window, before the model
// can stamp it)...
constexpr unsigned kClockWindowMs = 1000;
// ...with older windows fading by this each: a memory of about a hundred
// windows, over which the jitter of one window moves the line by hardly a
// hundredth of itself; short enough still to follow a clock warming up.
constexpr double kClockFadePerWindow = 0.99;
// The rate is fitted once this many windows are there (before, the nominal
// rate stands: two points a second apart give it no better than jitter).
constexpr unsigned kClockRateWindows = 3;
// No sound card is further off its nominal rate than this; a fit beyond it
// is jitter.
constexpr double kMaxClockRateError = 0.01;
// A window whose tightest read lies this far off the line means the
// device's time line itself jumped: the model starts again.
constexpr uint64_t kClockJumpMs = 50;
// A late window of this many reads is a jump at once; one of fewer (a device
// that hands over 500 ms or 2 s at a time) only when the next is late too.
// So many late reads in a row are a jump as well, before their window ends:
// a device that stopped delivering and came back is placed right again
// within a few reads (a late delivery on a busy machine is followed by
// reads on time, and moves nothing).
constexpr unsigned kClockJumpReads = 3;
// How a device delivers is learnt over this many windows: the longest gap
// between its deliveries in the last few seconds, which foretells what a new
// stream's deliveries will need when its first sound comes. A gap longer
// than the longest wait is a stall, not its way of delivering.
constexpr unsigned kDeliveryGapWindows = 4;
// At the start (and for nothing else) the mix waits for each source's first
// sound: the device clock holds a new stream's first window, after which its
// first pieces come, up to the longest wait. The output has not begun yet,
// so this delays the live's start once.
constexpr uint64_t kFirstSoundWaitMs = kClockWindowMs + kMaxSourceWaitMs;

// A source's sound is cut into segments on one 10 ms grid of our clock, by
// resampling: what its clock model says and where its sound lands apart are
// closed by changing the rate at most this much (5 ms a second, a pitch
// change of under 9 cents)...
constexpr double kMaxStampSlew = 0.005;
// ...at this time constant: a ms apart changes the rate by 0.025 %, a pitch
// change of under half a cent, so the model's small corrections are never
// heard...
constexpr uint64_t kStampCorrectionMs = 4000;
// ...and a distance beyond this (a device that paused or lost sound, a time
// line that went back) is closed at once: the time line goes on after a gap
// (the mix has silence there), sound that would come twice is dropped; the
// R37 limit for sound early against its picture is 40 ms.
constexpr uint64_t kStampRealignMs = 40;

// A lost device is tried again at most this often.
constexpr uint64_t kDeviceRetryMs = 1000;
// How long opening a device may wait for the sound server (a local socket
// answers in a few ms; this only bounds a hung server).
constexpr unsigned kPulseOpenTimeoutMs = 2000;
// The record stream delivers fragments of about one block...
constexpr unsigned kPulseFragmentMs = 10;
// ...and keeps at most this much unread sound in the server, or the server
// drops what does not fit: a piece as long as the mix waits for, and the
// time the audio thread may be held up opening a device on a hung server
// (kPulseOpenTimeoutMs).
constexpr unsigned kPulseMaxBufferMs = static_cast<unsigned>(kMaxSourceWaitMs) + kPulseOpenTimeoutMs;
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
