#pragma once
// The encoder's tuning constants, in one place.

namespace avcpress::tuning {

// The x264 library and build our parameter record was compiled against.
inline constexpr const char* kX264LibraryFile = "libx264.so.164";

// Fast enough for a game machine that also captures and composes, and still
// good enough for desktop text at streaming bitrates.
inline constexpr const char* kPreset = "veryfast";
inline constexpr const char* kProfile = "high";
// Only the constant-quality mode reads it: rate factor 10 - quality + 22.
inline constexpr int kQuality = 8;
// Constant bitrate: the platform's ingest budgets the stream by its bitrate.
inline constexpr bool kConstantBitrate = true;

// Sliced threads keep the latency at one frame. Fewer than 4 cannot keep up
// with 1080p30 at this preset; more than 8 only cost CPU and compression.
inline constexpr int kMinThreads = 4;
inline constexpr int kMaxThreads = 8;
// A slice thread needs about this many pixels to stay busy: beyond that its
// hand-offs cost more than it gains. At 720p seven threads take a sixth more
// CPU than four and encode no sooner; at 1080p seven stall on the slowest of
// them twice as often as four on a busy machine (a frame waits for all).
inline constexpr int kPixelsPerThread = 512 * 1024;
inline constexpr int kSyncLookaheadFrames = 2;
inline constexpr int kRateControlLookaheadFrames = 4;
inline constexpr int kBFrames = 3;
// A key frame every four seconds: viewers who join wait at most that long.
inline constexpr int kKeyIntervalSeconds = 4;

// The buffer a packed access unit is written to starts at a byte for this
// many pixels: a live's pictures mostly stay below it, and it grows when a
// larger one comes (an IDR picture at a high bitrate). It is written whole
// when made, so all of it is resident from the open: a byte per pixel was a
// third of an I420 picture held for nothing.
inline constexpr int kPixelsPerPackedByte = 8;

// At stop the frames x264 still holds (B-frames, look-ahead: a few
// hundred milliseconds of picture) are taken out and sent; the stop waits at
// most this long for them, however slow the machine or the frame's receivers.
inline constexpr int kFlushLimitMs = 1000;

// The engine's encoder thread, and x264's threads, which take their name from
// the thread that opens the encoder.
inline constexpr const char* kEncoderThreadName = "velvane-encode";

// I420 buffers between the frame path and the encoder thread: one being
// encoded, one being converted, the rest waiting. With the scene's three
// canvases behind them, x264 may fall behind by about ten frame periods (a
// third of a second at 30 fps) before a frame is dropped: on a loaded
// machine its first frames after the open, and single calls later, took
// that long. A buffer's memory is made when a frame first needs it: while
// x264 keeps up, two are used.
inline constexpr int kEncodeBuffers = 8;

// x264 threads for this machine and picture size: half the cores, no more
// than the picture keeps busy, within the bounds above.
int x264ThreadCount(int width, int height);

} // namespace avcpress::tuning
