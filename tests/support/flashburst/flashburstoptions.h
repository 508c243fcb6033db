#pragma once
// What a run of the flash-and-burst generator does: its options, as the
// program reads them from its command line and FlashBurstGenerator writes
// them there.

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// An event's heard time when the sound server could not say when it played
// the burst.
constexpr long long kHeardUnknown = -1;

struct FlashBurstOptions {
    int width = 1280;
    int height = 720;
    int events = 10;
    long long firstMs = 2000;  // the first event after the start
    unsigned seed = 1;
    std::string systemSink;  // the system sound's sink; none when empty
    double systemHz = 1500;
    // The microphone: a sink whose monitor it is, or a pipe source's FIFO
    // fed at micRate (1 + micRateError) in pieces of micPieceMs.
    std::string micSink;
    std::string micFifo;
    int micRate = 44100;
    int micPieceMs = 20;
    double micRateError = 0;
    double micHz = 3200;

    std::vector<std::string> arguments() const
    {
        return {"--width", std::to_string(width), "--height", std::to_string(height), "--events",
                std::to_string(events), "--first-ms", std::to_string(firstMs), "--seed", std::to_string(seed),
                "--system-sink", systemSink, "--system-hz", std::to_string(systemHz), "--mic-sink", micSink,
                "--mic-fifo", micFifo, "--mic-rate", std::to_string(micRate), "--mic-piece-ms",
                std::to_string(micPieceMs), "--mic-rate-error", std::to_string(micRateError), "--mic-hz",
                std::to_string(micHz)};
    }

    // Reads what arguments() writes; false for anything else.
    bool parse(int argc, char** argv)
    {
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string key = argv[i];
            const char* value = argv[i + 1];
            if (key == "--width")
                width = std::atoi(value);
            else if (key == "--height")
                height = std::atoi(value);
            else if (key == "--events")
                events = std::atoi(value);
            else if (key == "--first-ms")
                firstMs = std::atoll(value);
            else if (key == "--seed")
                seed = unsigned(std::atoi(value));
            else if (key == "--system-sink")
                systemSink = value;
            else if (key == "--system-hz")
                systemHz = std::atof(value);
            else if (key == "--mic-sink")
                micSink = value;
            else if (key == "--mic-fifo")
                micFifo = value;
            else if (key == "--mic-rate")
                micRate = std::atoi(value);
            else if (key == "--mic-piece-ms")
                micPieceMs = std::atoi(value);
            else if (key == "--mic-rate-error")
                micRateError = std::atof(value);
            else if (key == "--mic-hz")
                micHz = std::atof(value);
            else
                return false;
        }
        return argc % 2 == 1 && width > 0 && height > 0 && events > 0 && micRate > 0 && micPieceMs > 0;
    }
};

} // namespace testsupport
