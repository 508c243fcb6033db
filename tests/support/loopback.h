#pragma once
// Plain TCP on 127.0.0.1 for the fixtures and tests that serve, relay or
// probe loopback ports themselves.

#include <netinet/in.h>

#include <cstddef>

namespace testsupport {

sockaddr_in loopbackAddress(int port);
// Binds `fd`, a TCP socket whose options are already set, to a free loopback
// port and listens on it. The port, or 0 when that failed.
int listenOnLoopback(int fd, int backlog);
// A TCP socket connected to 127.0.0.1:port, or -1.
int connectToLoopback(int port);
// Sends all `size` bytes, without SIGPIPE; false once the peer is gone.
bool sendAll(int fd, const void* data, size_t size);
// Passes on to `to` what can be read from `from` now, without waiting for
// more, and adds its size to `*counted` when given (a relay's one step);
// false once either side is closed.
bool forwardReadable(int from, int to, size_t* counted = nullptr);

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();
// True once something accepts TCP connections on 127.0.0.1:port.
bool waitForLoopbackPort(int port, int timeoutMs);

} // namespace testsupport
