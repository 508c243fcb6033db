#pragma once
// pubfunc: the runtime's static helpers shared by every library.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>

class TOOLBELT_EXPORT pubfunc {
public:
    // --- Clock and sleep -------------------------------------------------
    // The clock is CLOCK_MONOTONIC. Its frequency is fixed, so the clock
    // functions are safe even before initClockFreq() runs.
    static void initClockFreq();
    static uint64_t getQPCTimeNS();
    static uint64_t getQPCTime100NS();
    static uint64_t getQPCTimeMS();
    static void OSSleep(unsigned long ms);
    // Sleeps until the nanosecond clock reaches `targetNs`; false at once
    // when it is already there.
    static bool sleepToNS(uint64_t targetNs);
    // Test hook: shifts every clock reading by `offsetNs` (for example to
    // check arithmetic far from the clock's origin).
    static void setClockOffsetForTesting(int64_t offsetNs);
};
