#pragma once
// A process's resident memory over a run: after the warm-up (encoder
// look-ahead, first key frames through the publisher) it must stay where it
// is.

#include <sys/types.h>

class MemoryTrace {
public:
    static constexpr int kBaselineSeconds = 20;

    // Resident memory of a process in MiB (0: this one); 0 when it is gone.
    static double residentMiB(pid_t pid);

    // Before the side started: for ours the bench's process alone, which
    // the figures below include.
    void setBeforeStart(double mib) { m_beforeStart = mib; }
    void sample(double mib, double elapsedSeconds);
    double beforeStart() const { return m_beforeStart; }
    double atBaseline() const { return m_atBaseline; }
    double atEnd() const { return m_atEnd; }
    double highest() const { return m_highest; }

private:
    double m_beforeStart = 0;
    double m_atBaseline = 0;
    double m_atEnd = 0;
    double m_highest = 0;
};
