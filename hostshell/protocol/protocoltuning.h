#pragma once
// The protocol layer's constants, each with the reason for its value.

#include <cstddef>
#include <cstdint>

namespace protocol::tuning {

// Built-in defaults of the three scrambler keys (settings [Protocol]
// requestKey, responseKey, fallbackKey of the install folder's config.ini).
// The platform holds the same request and response keys.
constexpr const char* kDefaultRequestKey = "e0d4c19a5b3f6280";
constexpr const char* kDefaultResponseKey = "4e8d0a1c6b5f9e27";
constexpr const char* kDefaultFallbackKey = "Zt8#qW!m2&Lp*vK0";
// Key bytes the scrambler uses; a shorter key text is replaced by the fallback key.
constexpr size_t kScrambleKeyBytes = 16;

// Default addends A0..A3 of the keystream renewal (setting [Protocol]
// scrambleAddends, four numbers 0..255 joined by ","): the platform uses
// the same four.
constexpr uint8_t kDefaultScrambleAddends[4] = {0x5A, 0xC3, 0x17, 0x8E};

// The salt is the millisecond tick through this 32-bit mix (two multiply-
// xorshift rounds), so that salts of nearby ticks share no bytes. The
// decoder reads the salt from the frame and never repeats the mix.
constexpr uint32_t kSaltMixMultiplier1 = 0x7FEB352Du;
constexpr uint32_t kSaltMixMultiplier2 = 0x846CA68Bu;
constexpr unsigned kSaltMixShift1 = 16;
constexpr unsigned kSaltMixShift2 = 15;

// Frame type of every request body.
constexpr unsigned kRequestFrameType = 14;

// A reply body of the HTTP API that inflates beyond this is refused
// (decodeReplyBody, gzipUncompress), and the transfer itself may carry no
// more: the largest real reply (a gift list of a thousand gifts) is a few
// hundred KiB, so this leaves a wide margin while a compressed bomb costs at
// most this much memory.
constexpr size_t kMaxReplyBodyBytes = 4u * 1024u * 1024u;

// A chat frame announcing more than this is impossible: the stream is out of
// step, and the connection is closed rather than read as garbage.
constexpr uint32_t kMaxChatFrameBytes = 1024u * 1024u;
// A chat frame begun and not finished within this is a stalled link, made
// again: a frame of a few hundred bytes arrives whole in milliseconds, and
// even one of the largest size needs only 35 KB/s, while a server that sends
// half a frame and then hangs would otherwise leave the chat deaf for good
// (a quiet room, where no frame is begun, is never judged).
constexpr int kChatFrameTimeoutMs = 30000;
// A compressed chat body may inflate to what a plain frame may carry, no
// more (a chat message is a few hundred bytes): a gzip bomb is refused as
// soon as its output passes this, having cost no more than that.
constexpr size_t kMaxInflatedChatBodyBytes = kMaxChatFrameBytes;
// Chat frames that cannot be read are logged at most once in this time,
// each line with the count since the one before, so that a hostile stream
// neither fills the log nor goes unseen.
constexpr int kChatFaultLogIntervalMs = 10000;
// Chat lines are logged one by one only for the first few of each interval
// of this length, then counted, with one line of the count when the
// interval is over: a flood of a hundred thousand lines a second then adds
// some hundred bytes to the log every ten seconds instead of megabytes...
constexpr int kChatTrafficLogIntervalMs = 10000;
// ...while the start of every burst, and each line of a quiet room, still
// shows who wrote.
constexpr int kChatLinesLoggedPerInterval = 5;

// Built-in endpoints: used when config.ini names none (the ports are the
// platform's; the hosts are our choice).
constexpr const char* kDefaultLiveEndpoint = "live.tavix.net:9000";
constexpr const char* kDefaultDanmuEndpoint = "chat.tavix.net:9050";
constexpr const char* kDefaultAccountEndpoint = "passport.tavix.net:80";

// The live API's scheme unless [Protocol] liveScheme says "https".
constexpr const char* kDefaultLiveScheme = "http";

} // namespace protocol::tuning
