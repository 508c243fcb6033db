#pragma once
// A picture host that misbehaves on purpose (hostilepictures.py): huge and
// broken pictures, error statuses, cut-off and endless bodies, and requests
// it never answers. Started on loopback for the lifetime of the object; the
// script's header lists the paths it answers.

#include "scriptserver.h"

#include <string>

namespace testsupport {

class HostilePictureServer {
public:
    HostilePictureServer() = default;
    HostilePictureServer(const HostilePictureServer&) = delete;
    HostilePictureServer& operator=(const HostilePictureServer&) = delete;

    // Starts the server and waits until it listens; false (with the reason
    // in lastError()) when it does not come up.
    bool start();
    const std::string& lastError() const { return m_server.lastError(); }

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>"; path begins with "/".
    std::string url(const std::string& path) const;
    // An address on loopback where nothing listens: its fetch is refused.
    static std::string refusedUrl(const std::string& path);

    // How many requests asked for `path` so far; -1 when the server does not answer.
    int requestCount(const std::string& path) const;
    // How many requests for /hang/... it holds open now; -1 as above.
    int hangingRequests() const;

private:
    ScriptServer m_server{"the picture server"};
    int m_port = 0;
};

} // namespace testsupport
