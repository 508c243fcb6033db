#pragma once
// What the module's log gained since a point in a test. Opens the log of the
// broadcast engines on first use, as the library does when it loads.

#include <cstddef>
#include <string>

class LogTail {
public:
    LogTail();
    std::string text() const;
    int count(const std::string& needle) const;

private:
    std::string m_path;
    size_t m_start = 0;
};
