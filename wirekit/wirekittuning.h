#pragma once
// Wirekit's tuning constants, each with the reason for its value.

#include <QtGlobal>

namespace wirekit::tuning {

// The application sends all its API traffic through one pool of this size.
constexpr unsigned int kDefaultWorkerCount = 20;

// A request that has not finished by then frees its worker and fails; long
// enough for a slow platform reply, short enough that a hung server cannot
// hold the pool.
constexpr int kDefaultRequestTimeoutMs = 30000;

// Gift pictures and similar files are far smaller; a reply beyond this is
// not what was asked for and must not fill the memory.
constexpr qint64 kDefaultMaxDownloadBytes = 16 * 1024 * 1024;

// A reply body of the HTTPS pool: its requests fetch what the plain pools
// do, a platform reply (a few hundred KiB at most) or a file of a
// download's size, so a body beyond a download's bound is not what was
// asked for either, and is cut there instead of filling the memory until
// the request's time-out.
constexpr qint64 kDefaultMaxHttpsReplyBytes = kDefaultMaxDownloadBytes;

// A reply's status line and header lines, with those of any interim 1xx
// reply and a chunked body's chunk-size lines and trailers: a platform reply
// needs well under 2 KiB, and a server that sends header lines or chunk
// extensions for ever is given up here instead of being read until the
// time-out. curl itself refuses one header line longer than 100 KiB
// (CURL_MAX_HTTP_HEADER), which a line without end reaches first.
constexpr qint64 kMaxReplyHeaderBytes = 64 * 1024;

// One chunk-size line of a chunked body: a hexadecimal size and perhaps an
// extension; a longer one is no HTTP.
constexpr qsizetype kMaxChunkLineBytes = 4096;

// A kept-alive connection unused this long is closed rather than used again:
// servers drop idle connections after about a minute, and one gone stale on
// their side would cost the next request a failed try.
constexpr long kIdleConnectionSeconds = 30;

// Connections kept for reuse beyond those in use: enough for the platform's
// host and a picture host or two; curl closes the oldest beyond it.
constexpr long kMaxKeptConnections = 8;

// Task and worker ids of the plain-HTTP pool run 1 .. kHttpIdWrap + 1, then 1 again.
constexpr unsigned int kHttpIdWrap = 100000;

// Task and slot ids of the HTTPS pool run 1 .. kHttpsIdLimit, then 0.
constexpr unsigned int kHttpsIdLimit = 10000;

// --- The reconnecting TCP connection (the chat link) ---

// The chat link is retried at this pace while it is down: quick enough to
// come back before viewers notice, slow enough not to hammer the server.
// The same interval checks a link that is being made or is up.
constexpr int kReconnectDelayMs = 1500;

// Packets waiting for the link beyond this are dropped: a link that stays
// down that long has lost the conversation anyway.
constexpr int kMaxQueuedPackets = 2000;

// A connect that has not completed by then is given up and tried again (on
// the next interval past it, 10.5 s): a connect takes milliseconds on a LAN
// and well under a second across the world, while one to a server that
// drops our handshake would otherwise stay in its connecting state for good.
// It bounds the name lookup and every address of the host together.
constexpr int kConnectTimeoutMs = 10000;

// The addresses of a host are raced: each next one starts this long after
// the one before unless that one failed sooner, the delay happy eyeballs
// recommends (RFC 8305). A connect that answers at all answers well within
// it on most routes, and one whose packets vanish (a dead IPv6 route) costs
// no more than this before the next address is tried.
constexpr int kConnectAttemptDelayMs = 250;

// What we send (the chat's keep-alives every 30 s) that goes unacknowledged
// this long drops the link in the kernel (TCP_USER_TIMEOUT): a peer that
// vanished, whose route is gone, is noticed within this plus one keep-alive
// period, without the peer answering anything; a live one acknowledges in
// milliseconds, and a route that loses packets for a minute still recovers.
constexpr unsigned int kTcpUserTimeoutMs = 90000;

// A link on which we send nothing is probed by the kernel once nothing came
// for kTcpKeepAliveIdleS, then every kTcpKeepAliveIntervalS; a live peer's
// kernel answers the probes, a vanished one is dropped by the user time-out
// above (or after kTcpKeepAliveProbes unanswered probes, where the kernel
// has no user time-out). So a link is watched even before the application
// sends anything.
constexpr int kTcpKeepAliveIdleS = 30;
constexpr int kTcpKeepAliveIntervalS = 10;
constexpr int kTcpKeepAliveProbes = 6;

// One turn of the event loop hands on at most this much of what arrived, the
// rest in the next turns, so a flood never holds the thread for long: the
// chat's frames in this much took at most 2 to 4 ms to cut, parse and queue
// in the chat window (the chat benchmark's flood, on a loaded machine), far
// below the 100 ms a click may wait.
constexpr qint64 kMaxReadBytesPerTurn = 16 * 1024;

// And at most this much a second, kept over windows of kReadRateWindowMs:
// some 60000 short chat lines a second, far more than a busy room sends or
// the chat view shows (250 lines a second at most), and a frame of the
// largest size in an eighth of a second. A flood from a hostile server then
// costs the thread about a third of a core instead of all of it, while TCP
// holds the server back.
constexpr qint64 kMaxReadBytesPerSecond = 8 * 1024 * 1024;
constexpr qint64 kReadRateWindowMs = 100;

// The socket keeps at most this much that was not handed on yet; beyond it
// the kernel's buffers fill and TCP holds the sender back, so a flood costs
// no memory here. A chat frame of any size still passes in pieces.
constexpr qint64 kMaxBufferedReadBytes = 256 * 1024;

} // namespace wirekit::tuning
