/*
 * Answers questions about the machine, mostly by converting what the kxplat readers return. Three
 * pieces of state outlive a call, each behind its own mutex: the version flag, the processor-time
 * baseline and the cached hardware address. getOSVersion() gives 0 until initVersionInfo() has
 * run, and GetCPUUsage() needs an earlier successful reading before it can give a load.
 */
#include "pubfunc.h"

#include "displayadapter.h"
#include "logger.h"
#include "netinterfaces.h"
#include "osrelease.h"
#include "processorinfo.h"
#include "procstat.h"
#include "systemmemory.h"
#include "unicode.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

// What getOSVersion() answers on every system we run on: the newest Windows
// the engines know, so that they take their modern paths.
constexpr int kModernOsVersion = 8;
constexpr char kSysClassNet[] = "/sys/class/net";

std::mutex g_versionLock;
bool g_versionInitialised = false;

std::mutex g_cpuLoadLock;
bool g_cpuBaselineTaken = false;
// Counters that the next load is measured against; they mean something only once
// g_cpuBaselineTaken is true.
kxplat::CpuTimes g_cpuBaseline;

std::mutex g_macLock;
std::wstring g_macCache;

// A 64-bit process needs a 64-bit kernel, so the pointer size settles that case. A 32-bit process
// may run on either kind, so the machine name decides: x86_64 contains 64, s390x does not and is
// therefore named outright, and i686 gives 32.
const char* bitnessWord(bool haveKernel, const std::string& machine)
{
    if (sizeof(void*) == 8)
        return "osbit 64";
    if (!haveKernel)
        return "osbit unknow 1";
    const bool kernel64 = machine.find("64") != std::string::npos || machine == "s390x";
    return kernel64 ? "osbit 64" : "osbit 32";
}

} // namespace

void pubfunc::initVersionInfo()
{
    kxplat::KernelVersion kernel;
    if (!kxplat::readKernelVersion(&kernel))
        logError("pubfunc::initVersionInfo uname failed");
    // The flag is set even when the kernel version could not be read; that reading only decides
    // whether an error is logged.
    std::lock_guard<std::mutex> guard(g_versionLock);
    g_versionInitialised = true;
}

int pubfunc::getOSVersion()
{
    std::lock_guard<std::mutex> guard(g_versionLock);
    return g_versionInitialised ? kModernOsVersion : 0;
}

bool pubfunc::isAboveVista()
{
    return true;
}

std::wstring pubfunc::GetOSVer()
{
    kxplat::KernelVersion kernel;
    const bool haveKernel = kxplat::readKernelVersion(&kernel);
    std::string name = kxplat::osPrettyName();
    if (name.empty())
        name = haveKernel ? kernel.sysname : "unknown Linux version";
    char version[96];
    std::snprintf(version, sizeof version, "%u.%u.%u\t%s", kernel.major, kernel.minor, kernel.patch,
                  bitnessWord(haveKernel, kernel.machine));
    return kxplat::utf8ToWide(name + " (" + version + ")");
}

int pubfunc::GetMemoryTotal()
{
    // Shifting by 20 turns bytes into MiB: 17179869184 bytes give 16384.
    return static_cast<int>(kxplat::totalMemoryBytes() >> 20);
}

unsigned long pubfunc::GetCPUSpeed()
{
    return kxplat::processorSpeedMhz();
}

std::wstring pubfunc::getCPUName()
{
    return kxplat::utf8ToWide(kxplat::processorModelName());
}

int pubfunc::GetCpuNumber()
{
    return kxplat::processorCount();
}

// The load covers the time between two calls, so the first good reading only sets the baseline and
// returns -1. A failed reading returns 0 before there is a baseline and -1 afterwards, and leaves
// the baseline as it was.
int pubfunc::GetCPUUsage()
{
    std::lock_guard<std::mutex> guard(g_cpuLoadLock);
    kxplat::CpuTimes now;
    if (!kxplat::readCpuTimes(&now)) {
        logError("pubfunc::GetCPUUsage cannot read the processor counters");
        return g_cpuBaselineTaken ? -1 : 0;
    }
    if (!g_cpuBaselineTaken) {
        g_cpuBaselineTaken = true;
        g_cpuBaseline = now;
        return -1;
    }
    const int load = kxplat::cpuLoadPercent(g_cpuBaseline, now);
    // With no time passed, keep the old baseline so the next call spans more.
    if (load >= 0)
        g_cpuBaseline = now;
    return load;
}

std::wstring pubfunc::GetDisplayAdapterName()
{
    return kxplat::utf8ToWide(kxplat::displayAdapterName());
}

// Takes the first non-loopback adapter that has a hardware address and writes it in the form
// 00-1A-2B. Only a found address is cached, so after a failure the next call searches again.
std::wstring pubfunc::getMacAddr()
{
    std::lock_guard<std::mutex> guard(g_macLock);
    if (!g_macCache.empty())
        return g_macCache;
    for (const kxplat::NetInterface& interface : kxplat::listNetInterfaces()) {
        if (interface.loopback || interface.hardwareAddress.empty())
            continue;
        std::string text;
        for (uint8_t byte : interface.hardwareAddress) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X", byte);
            if (!text.empty())
                text += '-';
            text += digits;
        }
        g_macCache = kxplat::utf8ToWide(text);
        break;
    }
    if (g_macCache.empty())
        logWarning("pubfunc::getMacAddr no adapter with a hardware address");
    return g_macCache;
}

// The result tells whether a physical adapter exists, not whether an address was found: it is true
// with the outputs untouched when no physical Ethernet or wireless adapter has an IPv4 address.
// Any output pointer may be null.
bool pubfunc::GetRegistryIP(std::string* ip, std::string* mask, std::string* dns)
{
    if (::access(kSysClassNet, R_OK | X_OK) != 0) {
        logError("pubfunc::GetRegistryIP cannot read %s", kSysClassNet);
        return false;
    }
    bool foundPhysical = false;
    for (const kxplat::NetInterface& interface : kxplat::listNetInterfaces(kSysClassNet)) {
        if (interface.loopback || !interface.physical)
            continue;
        foundPhysical = true;
        if (!interface.ethernetOrWireless || interface.ipv4.empty())
            continue;
        if (ip)
            *ip = interface.ipv4;
        if (mask)
            *mask = interface.netmask;
        if (dns)
            *dns = kxplat::firstNameserver();
        break;
    }
    if (!foundPhysical)
        logWarning("pubfunc::GetRegistryIP no physical network adapter");
    return foundPhysical;
}
