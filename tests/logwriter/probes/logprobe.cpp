// A library with the log writer compiled in. Probe "a" opens the program's
// log, probe "b" the engines' "-castkit" log, both from their start code as
// the product's libraries do.
#include "logger.h"

#define LOGPROBE_CAT2(a, b) a##b
#define LOGPROBE_CAT(a, b) LOGPROBE_CAT2(a, b)
#define LOGPROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void logProbeAttach()
{
#ifdef LOGPROBE_CASTKIT
    initModuleLog(ModuleLog::Castkit);
#else
    initModuleLog(ModuleLog::Application);
#endif
    logLibraryAttachBanner(reinterpret_cast<const void*>(&logProbeAttach));
}

} // namespace

LOGPROBE_EXPORT void LOGPROBE_CAT(logProbeWrite_, LOGPROBE_NAME)(const char* text)
{
    logInfo("%s", text);
}

LOGPROBE_EXPORT bool LOGPROBE_CAT(logProbeInit_, LOGPROBE_NAME)(const char* path)
{
    return Logger::instance().init(path);
}
