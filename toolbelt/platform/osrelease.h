#pragma once
// The operating system's name and kernel version: os-release(5) and uname(2).

#include <string>
#include <string_view>

namespace kxplat {

struct KernelVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string sysname;  // "Linux"
    std::string machine;  // "x86_64"
};

// uname(2), with the leading numbers of its release split out. False when
// uname fails.
bool readKernelVersion(KernelVersion* version);

// PRETTY_NAME (else NAME) of /etc/os-release, else of /usr/lib/os-release;
// empty when neither file names the system.
std::string osPrettyName();
// The same from the text of one os-release file (quotes and escapes undone).
std::string osPrettyNameFrom(std::string_view osReleaseText);

} // namespace kxplat
