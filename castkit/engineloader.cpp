/*
 * Works out where the engine libraries lie and loads them, turning a missing library or factory
 * into a log line and a null result that the caller can carry on with.
 */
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

// Looks up the module by this function's own address, so the result is the folder of this library
// and not that of the executable.
std::wstring castkitFolder()
{
    return kxplat::utf8ToWide(kxplat::moduleDirOf(reinterpret_cast<const void*>(&castkitFolder)));
}

std::wstring engineLibraryPath(const std::wstring& folder, const char* baseName)
{
    return folder + L"/" + kxplat::utf8ToWide(kxplat::libraryFileName(baseName));
}

CDLLHelper::ProcAddress loadEngineFactory(CDLLHelper& library, const std::wstring& path, const char* factoryName,
                                          EngineLoad how)
{
    const std::string file = kxplat::wideToUtf8(path);
    if (!library.LoadDllEx(path, how == EngineLoad::Plain ? kPlainLoad : kAlteredSearchPath)) {
        // dlerror clears its message when read, so it is read once and kept; it can also be null,
        // hence the "unknown".
        const char* reason = ::dlerror();
        logWarning("EngineLoader::loadEngine %s is not loaded, its engine is skipped: %s",
                   kxplat::fileNameOfPath(file).c_str(), reason ? reason : "unknown");
        return nullptr;
    }
    const CDLLHelper::ProcAddress factory = library.GetProcAddress(factoryName);
    if (!factory)
        logWarning("EngineLoader::loadEngine %s has no %s, its engine is skipped", kxplat::fileNameOfPath(file).c_str(),
                   factoryName);
    return factory;
}
