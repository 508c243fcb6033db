#pragma once
// pubfunc: the runtime's static helpers shared by every library.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // or resizes it. Null is ignored. Defined in libtoolbeltwindows.so, which
    // its callers link: the runtime itself loads no widgets.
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

    // --- Folders, files and INI settings -----------------------------------
    // Paths are wide strings without a trailing "/", built fresh on each
    // call (UTF-8 on disk). The data folder and the folders below it are
    // created 0700 where noted; INI files are written 0600.

    // Code pages of toWideString/toNarrowString.
    static constexpr unsigned int kCodePageAnsi = 0;     // the process's ANSI charset
    static constexpr unsigned int kCodePageUtf8 = 65001;

    // The folder of Toolbelt's own file (the install folder) when
    // `moduleType` is 1, else the executable's folder.
    static std::wstring getAppExePath(int moduleType);
    static std::wstring getAppExeName();
    // The executable's name without its extension; every log name starts
    // with it.
    static std::wstring getAppExeNameWithoutExt();
    // "<data home>/kx/zolive" (not created).
    static std::wstring getAppDataPath();
    // The log *file* "<data folder>/log/<name>.log"; creates the data folder.
    static std::wstring getLogFileDir(const std::wstring& name);
    // Files of "<data folder>/configure"; each call creates that folder.
    static std::wstring getUIConfigureFileName();     // config.ini
    static std::wstring getUserInfoFileName();        // user.ini
    static std::wstring getAccountInfoFileName();     // accountinfo.ini
    static std::wstring getPreviewSettingFileName();  // preview.xml
    static std::wstring getMainConfigureFileName();   // main.ini
    // "<data folder>/cache", created.
    static std::wstring getAppCacheDirPath();
    // "<documents>/KX Files/Video Record", created; empty without a
    // documents folder.
    static std::wstring getKxDefaultRecordSaveFolder();

    // Code-page conversion. A null text or a length below -1 gives an empty
    // string; -1 means up to the terminating zero. An unknown code page gives
    // an empty string.
    static std::wstring toWideString(const char* text, int length, unsigned int codePage);
    static std::string toNarrowString(const wchar_t* text, int length, unsigned int codePage);
    // Appends every piece between separators, empty pieces included, and the
    // piece after the last one; an empty text appends one empty piece.
    static void splitWString(const std::wstring& text, const std::wstring& separator,
                             std::vector<std::wstring>& parts);

    // config.ini and user.ini hold ANSI-charset text: characters the charset
    // cannot hold are stored as "?".
    static std::wstring getUIConfigureString(const std::wstring& section, const std::wstring& key,
                                             const std::wstring& defaultValue);
    static bool setUIConfigureString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& value);
    // Several keys of one section with one rewrite of config.ini, all or
    // none; when none, `whyNot` (if given) says why in a few words.
    static bool setUIConfigureStrings(const std::wstring& section,
                                      const std::vector<std::pair<std::wstring, std::wstring>>& pairs,
                                      std::string* whyNot = nullptr);
    static int getUIConfigureInt(const std::wstring& section, const std::wstring& key, int defaultValue);
    static std::wstring getUserInfoString(const std::wstring& section, const std::wstring& key,
                                          const std::wstring& defaultValue);
    static bool setUserInfoString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    static int getUserInfoInt(const std::wstring& section, const std::wstring& key, int defaultValue);
    // accountinfo.ini: ANSI names, UTF-8 values.
    static std::wstring getAccountInfoString(const std::wstring& section, const std::wstring& key,
                                             const std::wstring& defaultValue);
    // False when the file did not take the value; `whyNot` (if given) says why.
    static bool setAccountString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                                 std::string* whyNot = nullptr);

    // The per-installation identifier, [UUID] uuid of config.ini: created
    // and stored on first use, then cached for the process.
    static std::string singleInstanceUuid();
    // A new random (version 4) identifier, "{XXXXXXXX-XXXX-4xxx-XXXX-XXXXXXXXXXXX}";
    // empty when no random bytes can be had.
    static std::string createGUID();
    // Forgets the cached identifier, as a new process would.
    static void resetSingleInstanceUuidForTesting();
};
