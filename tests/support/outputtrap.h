#pragma once
// Places that an output which must not be opened would reach: a loopback
// port that listens but never accepts, and a pipe nobody writes to. A test
// hands their addresses to the code; reached() tells whether anything
// connected to the port or wrote into the pipe since the last look.

#include <string>

namespace testsupport {

class OutputTrap {
public:
    OutputTrap();
    ~OutputTrap();
    OutputTrap(const OutputTrap&) = delete;
    OutputTrap& operator=(const OutputTrap&) = delete;

    bool isReady() const { return m_port != 0 && m_pipeRead >= 0; }
    // "127.0.0.1:<port>" of the listening port.
    std::string loopback() const;
    // "pipe:<fd>", libavformat's name for the pipe's writing end.
    std::string pipeUrl() const;
    // A connection came to the port, or a byte into the pipe; each is taken.
    bool reached();

private:
    int m_listener = -1;
    int m_port = 0;
    int m_pipeRead = -1;
    int m_pipeWrite = -1;
};

} // namespace testsupport
