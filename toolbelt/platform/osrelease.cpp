/*
 * Reads the kernel version through uname and the distribution's name from os-release text.
 * osPrettyName tries the known files in turn and hands each text to osPrettyNameFrom, which does
 * the parsing without touching the file system. Later files are read only while no name has been
 * found.
 */
#include "osrelease.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kxplat {

namespace {

const char* const kOsReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release"};

// Shell-style value: optional single or double quotes, backslash escapes.
std::string unquote(std::string_view value)
{
    // The size check keeps a lone quote character from being taken as both the opening and the
    // closing quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

// "6.1.0-18-amd64" -> 6, 1, 0: each number ends at the first non-digit.
void splitRelease(const char* release, KernelVersion* version)
{
    unsigned* parts[] = {&version->major, &version->minor, &version->patch};
    const char* p = release;
    for (unsigned* part : parts) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(p, &end, 10);
        // No digits here: this part and those after it keep the 0 they were reset to by
        // readKernelVersion.
        if (end == p)
            return;
        *part = static_cast<unsigned>(number);
        // "6.1-rc3" stops after the 1, giving 6, 1, 0.
        if (*end != '.')
            return;
        p = end + 1;
    }
}

} // namespace

bool readKernelVersion(KernelVersion* version)
{
    utsname names {};
    if (::uname(&names) != 0)
        return false;
    *version = KernelVersion {};
    version->sysname = names.sysname;
    version->machine = names.machine;
    splitRelease(names.release, version);
    return true;
}

std::string osPrettyNameFrom(std::string_view osReleaseText)
{
    std::string name;
    std::string pretty;
    std::istringstream lines {std::string(osReleaseText)};
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const std::string_view key(line.data(), equals);
        const std::string_view value(line.data() + equals + 1, line.size() - equals - 1);
        if (key == "PRETTY_NAME")
            pretty = unquote(value);
        else if (key == "NAME")
            name = unquote(value);
    }
    // Chosen after the whole text is read, so the order of the two keys does not matter; if a key
    // is repeated, its last line wins.
    return pretty.empty() ? name : pretty;
}

std::string osPrettyName()
{
    for (const char* path : kOsReleaseFiles) {
        std::ifstream file(path);
        if (!file)
            continue;
        std::ostringstream text;
        text << file.rdbuf();
        const std::string name = osPrettyNameFrom(text.str());
        // A file that opens but names nothing does not end the search.
        if (!name.empty())
            return name;
    }
    return {};
}

} // namespace kxplat
