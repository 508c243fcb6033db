/*
 * Descriptor 2 itself is pointed at the file, so stdio and direct writes alike land there, while a
 * duplicate keeps the old target for restore().
 */
#include "standarderrorcapture.h"

#include "tempdir.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

StandardErrorCapture::StandardErrorCapture(std::string path) : m_path(std::move(path))
{
    // Text still buffered belongs to the old target.
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

std::string StandardErrorCapture::text() const
{
    std::fflush(stderr);
    return readFile(m_path);
}

void StandardErrorCapture::restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    // Lets the destructor follow an explicit restore() without effect.
    m_saved = -1;
}

} // namespace testsupport
