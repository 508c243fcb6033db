#pragma once
// The crash-dump filter: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) on any thread writes a dump text, then the signal is raised again
// so the process ends as it would have without the filter.
//
// The dump holds the signal, the fault address, the thread, the registers, a
// backtrace and the memory map, but no memory image: that would carry
// passwords and push codes in the clear. It goes to the per-user private
// temporary folder ("kx", 0700, checked to be ours), named
// "YYYY-MM-DD-HH-MM-SS-<program>.dmp" with "-N" added when the name is taken;
// files are created exclusively, 0600, never through a link.
//
// Everything the handler does is async-signal-safe: what needs the C library
// (names, the time zone, the log file) is prepared by install().

#include <csignal>
#include <cstddef>

#include <ucontext.h>

class MiniDump {
public:
    static void install();

    // The signal handler.
    static void unhandledExceptionFilter(int signalNumber, siginfo_t* info, void* context);
    // Writes the dump; false when no file could be created.
    static bool writeMiniDumpInternal(int signalNumber, const siginfo_t* info, const ucontext_t* context);
    // The dump path for the current time, with the suffix `attempt` (none
    // for 0), into `buffer`; false when it does not fit or no private folder
    // can be had.
    static bool getDumpFilePath(char* buffer, size_t size, int attempt);
};
