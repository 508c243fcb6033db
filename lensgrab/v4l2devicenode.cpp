/*
 * Opens a V4L2 node and turns ioctl's -1 and errno into a plain returned error number, leaving
 * callers no errno to read.
 */
#include "v4l2devicenode.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

V4l2DeviceNode::V4l2DeviceNode(const std::string& path) : m_path(path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        m_openError = errno;
    m_fd.reset(fd);
}

int V4l2DeviceNode::ask(unsigned long request, void* arg)
{
    if (!m_fd.isValid())
        return EBADF;
    int result;
    // A signal can interrupt the ioctl; the same request is then simply repeated.
    do {
        result = ::ioctl(m_fd.get(), request, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

const char* V4l2DeviceNode::errorText(int error)
{
    const char* text = ::strerrordesc_np(error);
    return text ? text : "unknown error";
}
