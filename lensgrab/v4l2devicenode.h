#pragma once
// An open V4L2 device node: the one owner of its descriptor.

#include "uniquefd.h"
#include "v4l2query.h"

#include <string>

class V4l2DeviceNode final : public lensgrab::V4l2Query {
public:
    // Opens `path` for streaming, non-blocking; openError() tells why not.
    explicit V4l2DeviceNode(const std::string& path);
    V4l2DeviceNode(V4l2DeviceNode&&) = default;
    V4l2DeviceNode& operator=(V4l2DeviceNode&&) = default;

    bool isOpen() const { return m_fd.isValid(); }
    int openError() const { return m_openError; }
    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }

    int ask(unsigned long request, void* arg) override;

    // The system's text for an errno, safe on any thread.
    static const char* errorText(int error);

private:
    std::string m_path;
    kxplat::UniqueFd m_fd;
    int m_openError = 0;
};
