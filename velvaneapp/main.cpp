// velvaneapp: opens the program's log, installs the crash-dump filter and
// hands the command line to the update gate, inside which the whole
// application runs.
#include "logger.h"
#include "minidump.h"
#include "paths.h"
#include "updateentry.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!initModuleLog(ModuleLog::Application)) {
        // The log cannot say it: the user who started us hears it here.
        std::fprintf(stderr, "velvaneapp: no log: %s is not a file that can be written; the program runs without it\n",
                     moduleLogPath(ModuleLog::Application).c_str());
        std::fflush(stderr);
    }
    logSeparator();
    logInfo("%s.exe start...", kxplat::executableBaseName().c_str());

    MiniDump::install();

    int retCode = 0;
    {
        UpdateEntry entry(nullptr);
        retCode = entry.start(argc, argv);
        logInfo("velvaneapp.exe end with retCode = %d", retCode);
    }
    return retCode;
}
