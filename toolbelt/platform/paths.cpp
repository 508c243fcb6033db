/*
 * Splits and joins path text, and finds the files of the running program and its modules. The text
 * helpers never touch the file system; the lookups get a full path from the system and pass it
 * through those helpers. A failed lookup yields an empty string, which the helpers turn into an
 * empty folder or base name.
 */
#include "paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace kxplat {

std::string joinPath(std::string_view dir, std::string_view name)
{
    // Without this, a relative name would turn into one under the root.
    if (dir.empty())
        return std::string(name);
    // Leading slashes are dropped so that "/etc/" and "//hosts" give "/etc/hosts".
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    std::string out(dir);
    if (out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::string dirOfPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // The root's own slash is the folder here, so "/init" gives "/" and not an empty string.
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string fileNameOfPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string baseNameOfPath(std::string_view path)
{
    std::string name = fileNameOfPath(path);
    const auto dot = name.rfind('.');
    // A leading dot is part of the name: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length must come from its result.
    return std::string(buffer, static_cast<size_t>(n));
}

std::string executableDir()
{
    return dirOfPath(executablePath());
}

std::string executableBaseName()
{
    return baseNameOfPath(executablePath());
}

std::string moduleFileOf(const void* symbolInModule)
{
    Dl_info info{};
    if (::dladdr(symbolInModule, &info) == 0 || !info.dli_fname)
        return {};
    std::string file = info.dli_fname;
    if (!file.empty() && file.front() != '/') {
        // The main program reports the name it was started with.
        char resolved[PATH_MAX];
        // Resolved against the current directory; on failure the name is returned as dladdr gave
        // it.
        if (::realpath(file.c_str(), resolved))
            file = resolved;
    }
    return file;
}

std::string moduleDirOf(const void* symbolInModule)
{
    return dirOfPath(moduleFileOf(symbolInModule));
}

std::string libraryFileName(std::string_view baseName)
{
    std::string lower(baseName);
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "lib" + lower + ".so";
}

} // namespace kxplat
