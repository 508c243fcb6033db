#pragma once
// A listener on a free loopback port that accepts TCP connections into its
// backlog and never answers, as an RTMP ingest behind a black-holed network
// does: a connect to it waits until its own time-out or abort.

#include <string>

namespace testsupport {

class SilentIngest {
public:
    SilentIngest();
    ~SilentIngest();
    SilentIngest(const SilentIngest&) = delete;
    SilentIngest& operator=(const SilentIngest&) = delete;

    bool isListening() const { return m_port != 0; }
    // "rtmp://127.0.0.1:<port>/live"
    std::string url() const;
    // A client's connection waits in the backlog.
    bool hasCaller() const;

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport
