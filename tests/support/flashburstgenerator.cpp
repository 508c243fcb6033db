/*
 * Runs the generator as a child process and learns about it from the text that process prints.
 * Each query reads the standard output gathered so far from its beginning, so no reading position
 * is kept between calls and they can be repeated or mixed.
 */
#include "flashburstgenerator.h"

#include "polluntil.h"
#include "testpaths.h"

#include <sstream>

namespace testsupport {

FlashBurstGenerator::FlashBurstGenerator(const Options& options, const std::string& outputDir)
{
    std::vector<std::string> argv = options.arguments();
    argv.insert(argv.begin(), testBinDir() + "/velvane_flashburst");
    m_process = std::make_unique<ChildProcess>(argv, outputDir);
}

FlashBurstGenerator::~FlashBurstGenerator() = default;

unsigned long FlashBurstGenerator::waitForWindow(int timeoutMs)
{
    unsigned long window = 0;
    pollUntil(
        [&] {
            std::istringstream lines(m_process->standardOutput());
            for (std::string word; lines >> word;) {
                if (word == "window" && lines >> window)
                    return true;
            }
            // A child that has exited will print no window, so the wait ends early and the result
            // stays 0.
            return !m_process->running();
        },
        timeoutMs);
    return window;
}

std::vector<FlashBurstGenerator::Event> FlashBurstGenerator::events() const
{
    std::vector<Event> events;
    std::istringstream lines(m_process->standardOutput());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        Event event;
        long long flash = 0, seen = 0, system = 0, mic = 0;
        // A line counts only when all five numbers parse: "event 3 100 140 0 160" gives index 3
        // and a systemHeardNs of 0, while a line with fewer numbers is skipped.
        if (words >> word && word == "event" && words >> event.index >> flash >> seen >> system >> mic) {
            event.flashNs = flash;
            event.seenNs = seen;
            event.systemHeardNs = system;
            event.micHeardNs = mic;
            events.push_back(event);
        }
    }
    return events;
}

bool FlashBurstGenerator::waitUntilDone(int timeoutMs)
{
    // The newline is part of the match, so the word counts only once its line is complete.
    return pollUntil([&] { return m_process->standardOutput().find("done\n") != std::string::npos; }, timeoutMs);
}

std::string FlashBurstGenerator::errors() const
{
    return m_process->standardError();
}

} // namespace testsupport
