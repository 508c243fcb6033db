/*
 * Wraps dlopen around one owned handle: a load first frees the library already held, and the
 * destructor frees the last one. Entry points belong to that handle, so they may dangle once
 * FreeDll or another load has run.
 */
#include "cdllhelper.h"

#include "logger.h"
#include "unicode.h"

#include <dlfcn.h>

CDLLHelper::~CDLLHelper()
{
    FreeDll();
}

bool CDLLHelper::load(const std::wstring& path, bool logFailure)
{
    FreeDll();
    const std::string file = kxplat::wideToUtf8(path);
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle && logFailure) {
        const char* reason = ::dlerror();
        logError("CDLLHelper::LoadDll LoadLibrary fail!, strSdkPath=%s, error = %s", file.c_str(),
                 reason ? reason : "unknown");
    }
    return m_handle != nullptr;
}

bool CDLLHelper::LoadDll(const std::wstring& path)
{
    return load(path, true);
}

bool CDLLHelper::LoadDllEx(const std::wstring& path, unsigned int /*flags*/)
{
    return load(path, false);
}

bool CDLLHelper::FindDll(const std::wstring& name)
{
    if (!m_handle) {
        const std::string file = kxplat::wideToUtf8(name);
        // RTLD_NOLOAD loads nothing new: it gives a handle only when the library is already
        // resident. That handle counts a reference, which FreeDll later drops.
        m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    }
    return m_handle != nullptr;
}

CDLLHelper::ProcAddress CDLLHelper::GetProcAddress(const char* name) const
{
    if (!m_handle || !name)
        return nullptr;
    return reinterpret_cast<ProcAddress>(::dlsym(m_handle, name));
}

void CDLLHelper::FreeDll()
{
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}
