#pragma once
// Tuning of the publisher, in one place.

#include <cstddef>
#include <cstdint>

namespace pushlink::tuning {

// The RTMP handshake and the publish request must be accepted within this time
// (the caller, the GUI thread, waits for it).
constexpr int kDefaultConnectTimeoutMs = 5000;
// A write that has not completed after this long ends the connection: the
// peer is gone even if TCP has not noticed yet.
constexpr int kDefaultSendTimeoutMs = 15000;
// More than this span of packets waiting means the link is slower than the
// stream: video is thinned out and the user warned.
constexpr int kDefaultQueueLimitMs = 2000;
// The congestion warning clears once the queue has drained below this share
// of the limit, so it does not flicker at the threshold.
constexpr int kCongestionClearPercent = 50;
// The FLV header names its streams once; when only one stream has shown up
// this long after the first packet, the connection starts with that one.
constexpr int kStreamWaitMs = 1500;
// A packet of one stream waits for the other to reach its stamp, so an
// output goes forward in time: as long as the other stream came behind it
// lately (the sound after the mix's delay for its slowest source, the
// picture after the encoder's), plus this margin, the jitter of either
// hand-over on a busy machine...
constexpr int kInterleaveHoldMarginMs = 250;
// ...remembered over this long, so that a lag that has passed (a slow source
// gone) stops costing the other stream...
constexpr int kInterleaveLagMemoryMs = 5000;
// ...and never longer than this: the sound waits at most 1 s for its
// slowest source, and the encoders and a busy machine add some; a stream
// later than this is missing, not late, and the live must not fall further
// behind. Past its hold a packet goes out alone.
constexpr int kInterleaveMaxHoldMs = 1500;
// Before the other stream's first packet: a live's sound starts late once,
// as the sound engine waits up to 3 s for its sources' first sound (their
// clocks are learnt first, from when they begin to deliver), and its
// encoder holds two frames.
constexpr int kInterleaveFirstHoldMs = 3500;
// A stream that keeps falling behind past the hold is logged at most this
// often, with the count of the times in between.
constexpr int kHoldLimitLogIntervalMs = 10000;
// The writer wakes at least this often for its once-a-second figures and the
// stream wait.
constexpr int kWriterPollMs = 50;
constexpr int kStatsIntervalMs = 1000;
// A write that takes longer than this counts as a socket block.
constexpr int kSlowWriteMs = 100;
// A normal disconnect still sends what is queued, for at most this long.
constexpr int kDisconnectDrainMs = 1000;
// The FLV trailer and the RTMP goodbye.
constexpr int kCloseTimeoutMs = 1000;
// Writing the FLV header: for RTMP the first packets the server reads after
// the publish request, which a live server takes at once.
constexpr int kHeaderTimeoutMs = 5000;
// A recording still writes everything queued when it stops: the disk is fast.
constexpr int kRecordDrainMs = 5000;
// The push address and code come from the platform: a host and an
// application path, and a stream key, are far shorter than these.
constexpr size_t kMaxPushAddressBytes = 2048;
constexpr size_t kMaxPushCodeBytes = 1024;
// A refused address's scheme in a log line: enough to tell "file" from
// "http", never enough to carry the address.
constexpr size_t kMaxShownSchemeBytes = 8;
// What libavformat may open behind each output, so that nothing it reads
// from an address or a server reply opens anything else.
constexpr const char* kLinkProtocols = "rtmp,rtmps,tcp,tls";
constexpr const char* kRecordProtocols = "file";

// Queue slots: many times the packets of kDefaultSendTimeoutMs at 60 fps video
// and 48 kHz audio, so the slot count never decides what is dropped.
constexpr size_t kQueueSlots = 8192;

} // namespace pushlink::tuning
