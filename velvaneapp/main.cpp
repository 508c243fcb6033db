// velvaneapp: opens the program's log, installs the crash-dump filter and
// hands the command line to the update gate, inside which the whole
// application runs.
#include "logger.h"
#include "minidump.h"
#include "paths.h"
#include "updateentry.h"

int main(int argc, char** argv)
{
    initModuleLog(ModuleLog::Application);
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
