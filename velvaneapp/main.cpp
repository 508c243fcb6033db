// velvaneapp: fixes the allocator's rule for big blocks, opens the
// program's log, installs the crash-dump filter and hands the command line
// to the update gate, inside which the whole application runs.
#include "logger.h"
#include "minidump.h"
#include "paths.h"
#include "processallocator.h"
#include "updateentry.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // A setting of every arena in the process, so the program's and not a
    // library's to make, and made here while no thread runs yet: each
    // thread's arena follows it from its first frame buffer on.
    const std::size_t mmapThreshold = fixMmapThreshold();

    if (!initModuleLog(ModuleLog::Application)) {
        // The log cannot say it: the user who started us hears it here.
        std::fprintf(stderr, "velvaneapp: no log: %s is not a file that can be written; the program runs without it\n",
                     moduleLogPath(ModuleLog::Application).c_str());
        std::fflush(stderr);
    }
    logSeparator();
    logInfo("%s.exe start...", kxplat::executableBaseName().c_str());
    if (mmapThreshold > 0)
        logInfo("velvaneapp: blocks of %zu bytes and more are mapped apart and unmapped when freed", mmapThreshold);
    else
        logWarning("velvaneapp: the allocator's mmap threshold cannot be fixed; the frame buffers of a live may stay "
                   "resident after it");

    MiniDump::install();

    int retCode = 0;
    {
        UpdateEntry entry(nullptr);
        retCode = entry.start(argc, argv);
        logInfo("velvaneapp.exe end with retCode = %d", retCode);
    }
    return retCode;
}
