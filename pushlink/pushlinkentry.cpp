// The library's start code and its factory.

#include "ipushlink.h"
#include "logger.h"
#include "pushlink.h"
#include "pushlink_global.h"

namespace {

// Runs as the library loads, so the log is ready before createPushlink() can be called.
__attribute__((constructor)) void pushlinkAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logSeparator();
    logLibraryAttachBanner(reinterpret_cast<const void*>(&pushlinkAttach));
}

} // namespace

// The caller owns the object and ends it with release().
extern "C" PUSHLINK_EXPORT KxVelvane::IPushlink* createPushlink()
{
    return new Pushlink;
}
