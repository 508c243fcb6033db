/*
 * Runs the picture script and talks to it over a single port, which serves the pictures and
 * answers the counting questions alike. That port is known only after start() succeeds.
 */
#include "hostilepictureserver.h"

#include "loopback.h"

namespace testsupport {

bool HostilePictureServer::start()
{
    if (!m_server.start("tests/support/hostilepictures.py"))
        return false;
    m_port = std::stoi(m_server.ready());
    return m_port > 0;
}

std::string HostilePictureServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string HostilePictureServer::refusedUrl(const std::string& path)
{
    // Needs no running server: the port is a free one, picked anew for each call.
    return "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + path;
}

int HostilePictureServer::requestCount(const std::string& path) const
{
    return askServerForNumber(m_port, "/_count" + path);
}

int HostilePictureServer::hangingRequests() const
{
    return askServerForNumber(m_port, "/_hanging");
}

} // namespace testsupport
