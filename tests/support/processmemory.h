#pragma once
// This process's resident memory as the kernel counts it, for benchmarks
// that show what a workload holds.

namespace testsupport {

// The current resident memory (VmRSS) and its peak (VmHWM), in MiB; -1
// when /proc does not tell.
double residentMiB();
double peakResidentMiB();

// The peak starts again from the current resident memory, so that it shows
// what comes after.
void restartPeakResident();

} // namespace testsupport
