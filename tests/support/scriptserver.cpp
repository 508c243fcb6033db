/*
 * Starts a Python script as a child process and takes its ready file as the sign that it listens,
 * then keeps the file's text for the caller. Apart from that, askServerForNumber() sends a bare
 * HTTP request to a loopback port and reads a count from the reply's body.
 */
#include "scriptserver.h"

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

bool ScriptServer::start(const std::string& script, const std::vector<std::string>& arguments,
                         const std::string& readyName)
{
    const std::string readyFile = m_dir.file(readyName);
    // -B: no compiled modules written into the source tree.
    std::vector<std::string> command{VELVANE_TEST_PYTHON3, "-B", sourceDir() + "/" + script, "--ready-file",
                                     readyFile};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_process = std::make_unique<ChildProcess>(command, m_dir.path());
    if (!m_process->started()) {
        m_error = m_name + " did not start";
        return false;
    }
    // A script that exits early ends the poll as well, so its error text is reported without
    // waiting out the 20 s; the second access() tells the two endings apart.
    const bool ready = pollUntil(
        [&] { return ::access(readyFile.c_str(), R_OK) == 0 || !m_process->running(); }, kStartTimeout);
    if (!ready || ::access(readyFile.c_str(), R_OK) != 0) {
        m_error = m_name + " is not listening: " + m_process->standardError();
        return false;
    }
    m_ready = readFile(readyFile);
    return true;
}

int askServerForNumber(int port, const std::string& path)
{
    const int fd = connectToLoopback(port);
    if (fd < 0)
        return -1;
    // Bounds each recv() by itself, not the whole reply.
    timeval timeout{kQuestionTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // "Connection: close" has the server end the reply by closing, which is what stops the recv()
    // loop.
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
    // The 4 skips the blank line "\r\n\r\n", so a body of "12" gives 12.
    return std::stoi(reply.substr(body + 4));
}

} // namespace testsupport
