// Tests that compile the publisher's classes in open its log, as the library
// does when it loads, so their log lines can be read afterwards.

#include "logger.h"

namespace {

__attribute__((constructor)) void openTestLog()
{
    initModuleLog(ModuleLog::Castkit);
}

} // namespace
