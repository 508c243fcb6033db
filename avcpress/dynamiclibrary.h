#pragma once
// One library loaded at run time (dlopen), freed with its owner.

#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Frees a library held before, then loads `file`; a bare file name is
    // searched along the library path, our own folder included. False with
    // errorText() set when it cannot be loaded.
    bool load(const std::string& file);
    bool isLoaded() const { return m_handle != nullptr; }
    // The entry point `name`, or null.
    void* symbol(const char* name) const;
    const std::string& errorText() const { return m_error; }

private:
    void free();

    void* m_handle = nullptr;
    std::string m_error;
};
