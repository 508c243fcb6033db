#pragma once
// The flash-and-burst generator (velvane_flashburst) started for a test: its
// window flashes white and, at the same instant, tone bursts go into the
// system sound and a microphone, about every 2 s (see flashburst.cpp). It
// stops with the object, or with the test's thread.

#include "childprocess.h"
#include "flashburst/flashburstoptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FlashBurstGenerator {
public:
    using Options = FlashBurstOptions;
    // Times in ns of CLOCK_MONOTONIC (the performance counter's clock); 0
    // where that sound is not played, kHeardUnknown where it was played at a
    // moment the sound server did not tell.
    struct Event {
        int index = 0;
        int64_t flashNs = 0;
        int64_t seenNs = 0;         // when the screen showed the flash
        int64_t systemHeardNs = 0;  // when the sound server played the burst
        int64_t micHeardNs = 0;
    };

    // On the display of $DISPLAY; its output goes to files in outputDir.
    FlashBurstGenerator(const Options& options, const std::string& outputDir);
    ~FlashBurstGenerator();
    FlashBurstGenerator(const FlashBurstGenerator&) = delete;
    FlashBurstGenerator& operator=(const FlashBurstGenerator&) = delete;

    // Its window once it shows; 0 when it did not within timeoutMs.
    unsigned long waitForWindow(int timeoutMs);
    // The events it has told of so far.
    std::vector<Event> events() const;
    // True once the last event is over.
    bool waitUntilDone(int timeoutMs);
    std::string errors() const;

private:
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace testsupport
