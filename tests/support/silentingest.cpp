/*
 * Listens on a loopback port and never accepts, so that callers stay in the kernel's queue.
 */
#include "silentingest.h"

#include "loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

SilentIngest::SilentIngest()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_port = m_fd >= 0 ? listenOnLoopback(m_fd, 4) : 0;
}

SilentIngest::~SilentIngest()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string SilentIngest::url() const
{
    return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live";
}

bool SilentIngest::hasCaller() const
{
    pollfd pending{m_fd, POLLIN, 0};
    // A listening socket turns readable when a connection waits; the zero time-out answers at once
    // and leaves the caller queued.
    return ::poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN);
}

} // namespace testsupport
