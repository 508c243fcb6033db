#include "hostilehttpserver.h"

#include "loopback.h"
#include "polluntil.h"
#include "testpaths.h"

#include <chrono>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
// A question about what happened is answered at once; longer means the
// server hung.
constexpr int kQuestionTimeoutSeconds = 10;

} // namespace

bool HostileHttpServer::start(const std::string& certificatePem, const std::string& keyPem)
{
    const std::string readyFile = m_dir.file("ready");
    std::vector<std::string> command{VELVANE_TEST_PYTHON3, sourceDir() + "/tests/support/hostilehttp.py",
                                     "--ready-file", readyFile};
    m_tls = !certificatePem.empty();
    if (m_tls) {
        writeFile(m_dir.file("server.crt"), certificatePem);
        writeFile(m_dir.file("server.key"), keyPem);
        command.insert(command.end(), {"--cert-file", m_dir.file("server.crt"), "--key-file", m_dir.file("server.key")});
    }
    m_process = std::make_unique<ChildProcess>(command, m_dir.path());
    if (!m_process->started()) {
        m_error = "the hostile HTTP server did not start";
        return false;
    }
    const bool ready = pollUntil(
        [&] { return ::access(readyFile.c_str(), R_OK) == 0 || !m_process->running(); }, kStartTimeout);
    if (!ready || ::access(readyFile.c_str(), R_OK) != 0) {
        m_error = "the hostile HTTP server is not listening: " + m_process->standardError();
        return false;
    }
    const std::string ports = readFile(readyFile);
    m_port = std::stoi(ports);
    m_controlPort = std::stoi(ports.substr(ports.find(' ') + 1));
    return m_port > 0 && m_controlPort > 0;
}

std::string HostileHttpServer::url(const std::string& path) const
{
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

int HostileHttpServer::requestCount(const std::string& path) const
{
    return askNumber("/_count" + path);
}

int HostileHttpServer::streamingAnswers() const
{
    return askNumber("/_streaming");
}

int HostileHttpServer::acceptedConnections() const
{
    return askNumber("/_connections");
}

int HostileHttpServer::askNumber(const std::string& path) const
{
    const int fd = connectToLoopback(m_controlPort);
    if (fd < 0)
        return -1;
    timeval timeout{kQuestionTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string reply;
    if (sendAll(fd, request.data(), request.size())) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, size_t(n));
    }
    ::close(fd);
    const size_t body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos)
        return -1;
    return std::stoi(reply.substr(body + 4));
}

} // namespace testsupport
