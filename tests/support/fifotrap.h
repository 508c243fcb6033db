#pragma once
// A named pipe planted where a program expects a file. A reader that opens
// it would wait for a writer forever; the trap's thread stands in as that
// writer: whenever a reader waits, it opens the pipe and closes it at once,
// so the reader sees end of file and goes on, and the trap counts it. Code
// that reads only regular files never opens the pipe: readers() stays 0.

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FifoTrap {
public:
    // Makes the pipe at `path` (its folder must exist).
    explicit FifoTrap(std::string path);
    ~FifoTrap();
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    const std::string& path() const { return m_path; }
    // How often a reader was found waiting on the pipe.
    int readers() const { return m_readers.load(); }

private:
    void release();

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};

} // namespace testsupport
