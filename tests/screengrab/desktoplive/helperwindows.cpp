/*
 * Starts the helper program and waits until it has reported its windows, has ended, or the time is
 * up. Ids and presses are both parsed from the text it prints, so the caller must check isReady()
 * before relying on the ids.
 */
#include "helperwindows.h"

#include "polluntil.h"
#include "testpaths.h"

#include <sstream>

namespace {

constexpr int kStartTimeoutMs = 5000;

} // namespace

HelperWindows::HelperWindows(const std::vector<std::string>& windows) : m_count(windows.size())
{
    std::vector<std::string> argv = {testsupport::testBinDir() + "/desktoplive_windowhelper"};
    argv.insert(argv.end(), windows.begin(), windows.end());
    m_process = std::make_unique<testsupport::ChildProcess>(argv, m_work.path());
    testsupport::pollUntil(
        [this] {
            // Each poll parses the output from its start again; ids kept from the last poll would
            // be counted twice.
            m_ids.clear();
            std::istringstream lines(m_process->standardOutput());
            for (std::string line; std::getline(lines, line);) {
                unsigned long id = 0;
                if (std::sscanf(line.c_str(), "window %lu", &id) == 1)
                    m_ids.push_back(id);
            }
            // A helper that has ended reports nothing more, so waiting on is useless.
            return isReady() || !m_process->running();
        },
        kStartTimeoutMs);
}

int HelperWindows::pressesOn(uint64_t window) const
{
    std::istringstream lines(m_process->standardOutput());
    int presses = 0;
    for (std::string line; std::getline(lines, line);) {
        unsigned long id = 0;
        if (std::sscanf(line.c_str(), "press %lu", &id) == 1 && id == window)
            ++presses;
    }
    return presses;
}
