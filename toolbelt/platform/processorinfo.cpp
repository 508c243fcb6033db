/*
 * Gathers processor facts from procfs, sysfs and sysconf. The model name and the fallback speed
 * both go through cpuInfoField, which scans "key : value" lines; the speed prefers the cpufreq
 * file. An unreadable file counts as empty text, so it ends up as a missing value and not as an
 * error.
 */
#include "processorinfo.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kxplat {

namespace {

const char kCpuInfoPath[] = "/proc/cpuinfo";
const char kMaxFreqPath[] = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";

std::string readWholeFile(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    return text.str();
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string cpuInfoField(std::string_view cpuInfoText, std::string_view key)
{
    while (!cpuInfoText.empty()) {
        const size_t end = cpuInfoText.find('\n');
        const std::string_view line = cpuInfoText.substr(0, end);
        // The rest is advanced before the line is examined; a last line without a newline leaves
        // it empty, which ends the loop.
        cpuInfoText = end == std::string_view::npos ? std::string_view() : cpuInfoText.substr(end + 1);
        const size_t colon = line.find(':');
        // Both sides are trimmed because cpuinfo pads its keys with tabs before the colon.
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key)
            return std::string(trimmed(line.substr(colon + 1)));
    }
    return {};
}

std::string processorModelName()
{
    return cpuInfoField(readWholeFile(kCpuInfoPath), "model name");
}

unsigned long processorSpeedMhz()
{
    const std::string maxKhz = readWholeFile(kMaxFreqPath);
    // The file counts in kHz, so 3600000 gives 3600. Empty text parses as 0 and leads to the
    // fallback.
    if (const unsigned long khz = std::strtoul(maxKhz.c_str(), nullptr, 10); khz > 0)
        return khz / 1000;
    const std::string mhz = cpuInfoField(readWholeFile(kCpuInfoPath), "cpu MHz");
    const double value = std::strtod(mhz.c_str(), nullptr);
    // Rounded to the nearest MHz: "2893.437" gives 2893. An empty field parses as 0.
    return value > 0 ? static_cast<unsigned long>(std::lround(value)) : 0;
}

int processorCount()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so callers can still divide by the result.
    return online > 0 ? static_cast<int>(online) : 1;
}

} // namespace kxplat
