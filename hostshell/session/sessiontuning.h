#pragma once
// The session layer's constants, each with the reason for its value.

namespace session::tuning {

// The chat server drops a room connection that stays silent for about a
// minute: one keep-alive every 30 s keeps it with a margin for a lost one.
constexpr int kDanMuKeepAliveMs = 30000;

// At shutdown the chat logout is given this long to leave before the socket
// is closed: enough for any live link, short enough not to hold up quitting.
constexpr int kDanMuLogoutFlushMs = 1000;

// A failed first anchor-info request is asked again after 2 s, then after
// twice the previous wait, never waiting more than 60 s: a lost reply
// recovers at once, a platform that is down is not hammered.
constexpr int kAnchorInfoRetryFirstMs = 2000;
constexpr int kAnchorInfoRetryMaxMs = 60000;

// Lists are asked for in pages of this many entries.
constexpr unsigned int kListPageSize = 20;

} // namespace session::tuning
