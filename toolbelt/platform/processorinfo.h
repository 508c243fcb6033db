#pragma once
// Processor facts: procfs cpuinfo, sysfs cpufreq and the online processor count.

#include <string>
#include <string_view>

namespace kxplat {

// "model name" of the first processor in /proc/cpuinfo; empty when missing.
std::string processorModelName();
// The first processor's nominal speed in MHz: cpufreq's cpuinfo_max_freq,
// else "cpu MHz" of /proc/cpuinfo; 0 when neither is known.
unsigned long processorSpeedMhz();
// Online processors; at least 1.
int processorCount();

// The value of the first "key : value" line of a cpuinfo text; empty when missing.
std::string cpuInfoField(std::string_view cpuInfoText, std::string_view key);

} // namespace kxplat
