#pragma once
// pubfunc: the runtime's static helpers shared by every library.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>

class QWidget;

class TOOLBELT_EXPORT pubfunc {
public:
    // --- Clock and sleep -------------------------------------------------
    // The clock is CLOCK_MONOTONIC. Its frequency is fixed, so the clock
    // functions are safe even before initClockFreq() runs.
    static void initClockFreq();
    static uint64_t getQPCTimeNS();
    static uint64_t getQPCTime100NS();
    static uint64_t getQPCTimeMS();
    static void OSSleep(unsigned long ms);
    // Sleeps until the nanosecond clock reaches `targetNs`; false at once
    // when it is already there.
    static bool sleepToNS(uint64_t targetNs);
    // Test hook: shifts every clock reading by `offsetNs` (for example to
    // check arithmetic far from the clock's origin).
    static void setClockOffsetForTesting(int64_t offsetNs);

    // --- Operating system, hardware and network --------------------------
    // Facts of the machine for the login request, the logs and the
    // desktop-live windows. The values are Linux's: the operating system is
    // the os-release name with the kernel version, and it counts as a
    // modern system everywhere.
    static void initVersionInfo();
    // 8 once initVersionInfo() ran (the newest system the engines know), 0 before.
    static int getOSVersion();
    static bool isAboveVista();
    // "<name> (<major>.<minor>.<patch>\t<osbit 64|osbit 32|osbit unknow 1>)".
    static std::wstring GetOSVer();
    // Physical memory in MiB.
    static int GetMemoryTotal();
    // Nominal speed of the first processor in MHz; 0 when unknown.
    static unsigned long GetCPUSpeed();
    static std::wstring getCPUName();
    static int GetCpuNumber();
    // Load of all processors in percent since the previous call. The first
    // call only takes the baseline and returns -1, as does a call with no
    // time passed since the last. 0 when the counters cannot be read at all,
    // which cannot be told from an idle machine.
    static int GetCPUUsage();
    // Vendor and model of the first display adapter; empty when unknown.
    static std::wstring GetDisplayAdapterName();
    // The hardware address of the first adapter other than loopback, as
    // "00-1A-2B-3C-4D-5E"; cached after the first success, empty on failure.
    static std::wstring getMacAddr();
    // The IPv4 address and mask of the first physical Ethernet or wireless
    // adapter that has one, and the system's first DNS server; each output
    // may be null. False when the adapters cannot be listed or none is
    // physical; true otherwise, even when no adapter had an address (then
    // the outputs are left as they were).
    static bool GetRegistryIP(std::string* ip, std::string* mask, std::string* dns);
    // Brings a window to the front (restoring it when minimised); never moves
    // or resizes it. Null is ignored.
    static void forceWindowToTop(QWidget* window);

    // --- Small helpers -----------------------------------------------------
    // Video bitrate in kbit/s for a measured upload speed in KiB/s.
    static unsigned int getRecommendBitrate(unsigned int speedKiBps);
    static bool isLittleEndian();
    // |a - b| < 0.0001 in single precision.
    static bool isEqualValue(float a, float b);
    // Two lower-case hexadecimal digits per byte, for any length.
    static std::string getHashString(const char* bytes, int length);
    // Writes a top-down BMP (file and information headers, then the pixels).
    // An existing file is replaced. False when the file cannot be written.
    static bool saveAsBMP(const char* pixels, unsigned int size, int width, int height, int bitCount,
                          const wchar_t* path);
};
