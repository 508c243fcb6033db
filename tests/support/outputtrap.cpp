/*
 * Opens a listening port and a pipe, both non-blocking, so that reached() can empty them and
 * return at once.
 */
#include "outputtrap.h"

#include "loopback.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

OutputTrap::OutputTrap()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener >= 0)
        m_port = listenOnLoopback(m_listener, 8);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_pipeRead = fds[0];
        m_pipeWrite = fds[1];
    }
}

OutputTrap::~OutputTrap()
{
    for (int fd : {m_listener, m_pipeRead, m_pipeWrite}) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::string OutputTrap::loopback() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string OutputTrap::pipeUrl() const
{
    return "pipe:" + std::to_string(m_pipeWrite);
}

bool OutputTrap::reached()
{
    bool reached = false;
    // Takes every waiting connection, so the next call reports only new ones; an empty queue gives
    // -1 and ends the loop.
    for (int client; (client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ::close(client);
        reached = true;
    }
    char bytes[256];
    // The trap holds the writing end too, so an empty pipe fails with EAGAIN.
    while (::read(m_pipeRead, bytes, sizeof bytes) > 0)
        reached = true;
    return reached;
}

} // namespace testsupport
