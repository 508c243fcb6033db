/*
 * Runs the misbehaving server as a script that reports two ports, one for the requests under test
 * and one for questions about them, which stays plain HTTP even under TLS. The ports are 0 until
 * start() succeeds, so it comes before url() and the counting calls.
 */
#include "hostilehttpserver.h"

namespace testsupport {

bool HostileHttpServer::start(const std::string& certificatePem, const std::string& keyPem)
{
    std::vector<std::string> arguments;
    // The certificate alone decides on TLS; without one the key is ignored.
    m_tls = !certificatePem.empty();
    if (m_tls) {
        const TempDir& dir = m_server.folder();
        writeFile(dir.file("server.crt"), certificatePem);
        writeFile(dir.file("server.key"), keyPem);
        arguments = {"--cert-file", dir.file("server.crt"), "--key-file", dir.file("server.key")};
    }
    if (!m_server.start("tests/support/hostilehttp.py", arguments))
        return false;
    const std::string& ports = m_server.ready();
    // The ready text holds both ports: from "4001 4002", stoi stops at the space and gives 4001,
    // and the text after the space gives 4002.
    m_port = std::stoi(ports);
    m_controlPort = std::stoi(ports.substr(ports.find(' ') + 1));
    return m_port > 0 && m_controlPort > 0;
}

std::string HostileHttpServer::url(const std::string& path) const
{
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

void HostileHttpServer::setRawReply(const std::string& name, const std::string& bytes) const
{
    writeFile(m_server.folder().file("raw-" + name), bytes);
}

int HostileHttpServer::requestCount(const std::string& path) const
{
    return askServerForNumber(m_controlPort, "/_count" + path);
}

int HostileHttpServer::streamingAnswers() const
{
    return askServerForNumber(m_controlPort, "/_streaming");
}

int HostileHttpServer::acceptedConnections() const
{
    return askServerForNumber(m_controlPort, "/_connections");
}

} // namespace testsupport
