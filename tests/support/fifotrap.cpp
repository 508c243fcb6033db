#include "fifotrap.h"

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

FifoTrap::FifoTrap(std::string path) : m_path(std::move(path))
{
    if (::mkfifo(m_path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed for " + m_path);
    m_thread = std::thread([this] { release(); });
}

FifoTrap::~FifoTrap()
{
    m_stop.store(true);
    m_thread.join();
}

void FifoTrap::release()
{
    while (!m_stop.load()) {
        // Opening for writing without blocking succeeds only while a reader
        // has the pipe open, also one still waiting inside its open().
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // The program may have replaced the pipe by a file of its own.
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
                m_readers.fetch_add(1);
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace testsupport
