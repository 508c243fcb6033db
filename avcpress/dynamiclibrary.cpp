/*
 * Keeps one dlopen handle, null whenever no library is held, so freeing twice is harmless and a
 * failed load leaves nothing to close.
 */
#include "dynamiclibrary.h"

#include <dlfcn.h>

DynamicLibrary::~DynamicLibrary()
{
    free();
}

bool DynamicLibrary::load(const std::string& file)
{
    free();
    m_error.clear();
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* error = ::dlerror();
        m_error = error ? error : "unknown error";
        return false;
    }
    return true;
}

void* DynamicLibrary::symbol(const char* name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

void DynamicLibrary::free()
{
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}
