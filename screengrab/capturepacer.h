#pragma once
// The capture thread's schedule. Each period the pacer sleeps to its middle,
// hands on the frame copied in the previous cycle and copies a new one, then
// sleeps to the period's end. Every sleep that finds its target passed counts
// as late; once the late sleeps in a row reach the skip limit (about a
// quarter of a second behind) cycles only advance the schedule, without
// copying, until one sleep is in time again. The targets are absolute, so
// rounding never accumulates.

#include "captureclock.h"

#include <atomic>
#include <cstdint>

// The work of one cycle, done by the capture.
class CaptureCycle {
public:
    virtual ~CaptureCycle() = default;
    // The frame copied in an earlier cycle is due: wake the send thread.
    virtual void handOnPrevious() = 0;
    // The copy of the period whose middle is at dueNs on the pacer's clock
    // (now, or past when the cycle runs late).
    virtual void copyFrame(uint64_t dueNs) = 0;
    // A cycle that copies nothing while the schedule catches up.
    virtual void skipFrame() = 0;
};

class CapturePacer {
public:
    // fps is read at every cycle; it must hold a rate above 0 when run()
    // starts (a later value of 0 or less is ignored).
    CapturePacer(CaptureClock& clock, const std::atomic<int>& fps, const std::atomic<bool>& stopRequested);

    // Runs cycles until stopRequested is set. The frame copied last is never
    // handed on.
    void run(CaptureCycle& cycle);

    static uint32_t periodNsFor(int fps);
    // 2 × (fps / 4): late sleeps in a row after which cycles stop copying.
    static int skipLimitFor(int fps);

private:
    void adoptRate(int fps);
    // Sleeps to the target and updates the late count.
    void sleepTo(uint64_t targetNs);

    CaptureClock& m_clock;
    const std::atomic<int>& m_fps;
    const std::atomic<bool>& m_stopRequested;

    int m_rate = 0;
    uint32_t m_periodNs = 0;
    int m_skipLimit = 0;
    int m_lateCount = 0;
    uint64_t m_nextNs = 0;
};
