#pragma once
// An HTTP server that misbehaves on purpose (hostilehttp.py): header lines
// or chunk extensions for ever, fast or slow, a status line that never ends,
// overlong and countless header lines, a body or chunks for ever, a
// connection dropped after the request was read, a reply nobody asked for,
// and replies given byte for byte by the test. Started on loopback for the
// lifetime of the object; the script's header lists the paths it answers.

#include "scriptserver.h"

#include <string>

namespace testsupport {

class HostileHttpServer {
public:
    HostileHttpServer() = default;
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // Starts the server and waits until it listens; false (with the reason
    // in lastError()) when it does not come up. With a certificate and its
    // key (PEM) it speaks TLS.
    bool start(const std::string& certificatePem = {}, const std::string& keyPem = {});
    const std::string& lastError() const { return m_server.lastError(); }

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (https over TLS); path begins with "/".
    std::string url(const std::string& path) const;

    // Makes /raw/<name> answer `bytes` as they stand (name: letters, digits and '-').
    void setRawReply(const std::string& name, const std::string& bytes) const;

    // How many requests asked for `path` so far; -1 when the server does not answer.
    int requestCount(const std::string& path) const;
    // How many endless answers it is sending now (one ends when its client
    // closes the connection); -1 as above.
    int streamingAnswers() const;
    // How many connections it has accepted so far; -1 as above.
    int acceptedConnections() const;

private:
    ScriptServer m_server{"the hostile HTTP server"};
    int m_port = 0;
    int m_controlPort = 0;  // plain HTTP, for the questions
    bool m_tls = false;
};

} // namespace testsupport
