#pragma once
// pubfunc: the runtime's static helpers shared by every library.

#include "toolbelt_global.h"

#include <cstdint>
#include <string>
#include <vector>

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
    static int getUIConfigureInt(const std::wstring& section, const std::wstring& key, int defaultValue);
    static std::wstring getUserInfoString(const std::wstring& section, const std::wstring& key,
                                          const std::wstring& defaultValue);
    static bool setUserInfoString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    static int getUserInfoInt(const std::wstring& section, const std::wstring& key, int defaultValue);
    // accountinfo.ini: ANSI names, UTF-8 values.
    static std::wstring getAccountInfoString(const std::wstring& section, const std::wstring& key,
                                             const std::wstring& defaultValue);
    static bool setAccountString(const std::wstring& section, const std::wstring& key, const std::wstring& value);

    // The per-installation identifier, [UUID] uuid of config.ini: created
    // and stored on first use, then cached for the process.
    static std::string singleInstanceUuid();
    // A new random (version 4) identifier, "{XXXXXXXX-XXXX-4xxx-XXXX-XXXXXXXXXXXX}";
    // empty when no random bytes can be had.
    static std::string createGUID();
    // Forgets the cached identifier, as a new process would.
    static void resetSingleInstanceUuidForTesting();
};
