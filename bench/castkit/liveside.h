#pragma once
// One side of the comparison: a program that captures the bench's display
// and publishes it, with its sound, to the local RTMP server.

#include "sidefigures.h"

#include <string>

class LiveSide {
public:
    virtual ~LiveSide() = default;

    // Its column in the tables.
    virtual std::string label() const = 0;
    // What it runs, for the reader: the command line, or our settings.
    virtual std::string description() const = 0;
    // Runs inside the bench's process (its CPU comes from the process's own
    // time, less the bench's painters and viewers).
    virtual bool inBenchProcess() const { return false; }

    // Starts publishing to `url`; false, with figures.failure, when it
    // could not.
    virtual bool start(const std::string& url, SideFigures& figures) = 0;
    virtual double residentMiB() const = 0;
    // Asks it to stop without waiting (sides in one slot stop together); its
    // threads are read just before.
    virtual void askToStop(SideFigures& figures) = 0;
    // Waits for the end; fills in the CPU time, its x264 settings where it
    // knows them and, for ours, the drop counts.
    virtual void finish(SideFigures& figures) = 0;
};
