#include "engineloader.h"

#include "logger.h"
#include "paths.h"
#include "unicode.h"

#include <dlfcn.h>

namespace {

// LoadDllEx's flags: a plain load, or "search the library's dependencies in
// its folder first".
constexpr unsigned int kPlainLoad = 0;
constexpr unsigned int kAlteredSearchPath = 8;

} // namespace

std::wstring castkitFolder()
{
    return kxplat::utf8ToWide(kxplat::moduleDirOf(reinterpret_cast<const void*>(&castkitFolder)));
}

CDLLHelper::ProcAddress loadEngineFactory(CDLLHelper& library, const std::wstring& folder, const char* baseName,
                                          const char* factoryName, EngineLoad how)
{
    const std::string file = kxplat::libraryFileName(baseName);
    const std::wstring path = folder + L"/" + kxplat::utf8ToWide(file);
    if (!library.LoadDllEx(path, how == EngineLoad::Plain ? kPlainLoad : kAlteredSearchPath)) {
        const char* reason = ::dlerror();
        logWarning("EngineLoader::loadEngine %s is not loaded, its engine is skipped: %s", file.c_str(),
                   reason ? reason : "unknown");
        return nullptr;
    }
    const CDLLHelper::ProcAddress factory = library.GetProcAddress(factoryName);
    if (!factory)
        logWarning("EngineLoader::loadEngine %s has no %s, its engine is skipped", file.c_str(), factoryName);
    return factory;
}
