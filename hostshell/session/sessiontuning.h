#pragma once
// The session layer's constants, each with the reason for its value.

namespace session::tuning {

// The chat server drops a room connection that stays silent for about a
// minute: one keep-alive every 30 s keeps it with a margin for a lost one.
// The server does not answer them, but TCP acknowledges them, so they also
// let the kernel notice a server that vanished (wirekit's
// kTcpUserTimeoutMs), at most this long after it went.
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
// A paged list (games, banned viewers) keeps at most this many entries:
// far more games than the platform offers or viewers a room bans, few
// enough that the combo box and the ban list built from it stay quick.
constexpr int kMaxListEntries = 5000;
// And takes at most this many pages: the entries above in pages of 20,
// with room for a platform that sends shorter pages. A list that never
// ends costs this many requests, no more.
constexpr int kMaxListPages = 300;

// A remembered service ticket is at most this many UTF-8 bytes: the
// platform's are a few dozen characters, and sealed (Base64 of the ticket
// with 40 bytes of nonce and tag, after the marker) it must fit with a
// 100-character name into the 1023 bytes an account file value may hold. A
// longer one is not remembered.
constexpr int kMaxServiceTicketBytes = 256;

} // namespace session::tuning
