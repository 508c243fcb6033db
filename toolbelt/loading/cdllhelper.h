#pragma once
// CDLLHelper: owns one library loaded at run time. It loads by full path,
// resolves entry points by name and frees the library when destroyed.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>

class TOOLBELT_EXPORT CDLLHelper {
public:
    using HINSTANCE = void*;
    // An entry point as the loader hands it out; callers cast it to its type.
    using ProcAddress = void (*)();

    CDLLHelper() = default;
    ~CDLLHelper();
    // Copying would free one library twice.
    CDLLHelper(const CDLLHelper&) = delete;
    CDLLHelper& operator=(const CDLLHelper&) = delete;

    // Frees a library already held, then loads `path`; logs the failure.
    bool LoadDll(const std::wstring& path);
    // The same without a log line. `flags` is accepted for the callers'
    // sake: the altered search path (8) is what RUNPATH $ORIGIN gives every
    // library here, and the library is always bound at once, kept local.
    bool LoadDllEx(const std::wstring& path, unsigned int flags);
    // When nothing is held: takes a reference of its own to a library of that
    // name or path that the process has loaded already. True when a library
    // is held afterwards.
    bool FindDll(const std::wstring& name);
    bool IsValidDll() const { return m_handle != nullptr; }
    // Null when nothing is held or the name is missing.
    ProcAddress GetProcAddress(const char* name) const;

    operator HINSTANCE() const { return m_handle; }
    HINSTANCE get_DllHandle() const { return m_handle; }
    uintptr_t get_DllInt() const { return reinterpret_cast<uintptr_t>(m_handle); }

    void FreeDll();

private:
    bool load(const std::wstring& path, bool logFailure);

    HINSTANCE m_handle = nullptr;
};
