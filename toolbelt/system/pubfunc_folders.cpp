/*
 * Builds the paths of the program's folders and settings files, and reads and writes INI values
 * through them. Paths are UTF-8 while they are joined, become wide strings at the public
 * functions, and are narrowed again when an INI file is opened. Each accessor works out its file
 * name and constructs its own IniFile, so nothing here keeps one between calls. The state shared
 * between calls is the installation identifier, which is read from or stored in config.ini and
 * guarded by a mutex.
 */
#include "pubfunc.h"

#include "ansicodepage.h"
#include "inifile.h"
#include "paths.h"
#include "unicode.h"
#include "userfolders.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

namespace {

constexpr int kModuleToolbelt = 1;

std::wstring wide(const std::string& utf8Path)
{
    return kxplat::utf8ToWide(utf8Path);
}

std::string narrowPath(const std::wstring& path)
{
    return kxplat::wideToUtf8(path);
}

// "<data folder>/<sub>", created 0700; the data folder's path even when that
// fails, so that callers get a name and the later file call fails cleanly.
std::string dataSubFolder(const char* sub)
{
    const std::string data = kxplat::dataFolder();
    if (data.empty())
        return {};
    const std::string folder = kxplat::joinPath(data, sub);
    kxplat::makePrivateDirs(folder);
    return folder;
}

std::wstring configureFile(const char* name)
{
    const std::string folder = dataSubFolder("configure");
    // Without a data folder the result stays empty; joining the bare name would give a path that
    // no longer lies in that folder.
    return folder.empty() ? std::wstring() : wide(kxplat::joinPath(folder, name));
}

// The INI accessors of a file whose names and values are in the ANSI charset.
std::wstring readAnsiString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& defaultValue)
{
    const kxplat::IniFile ini(narrowPath(file));
    // The default depends on whether find() returned a value, not on its text, so an entry found
    // with empty text gives an empty string.
    const auto value = ini.find(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key));
    return value ? kxplat::ansiToWide(*value) : defaultValue;
}

bool writeAnsiString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                     const std::wstring& value)
{
    kxplat::IniFile ini(narrowPath(file));
    // Section and key go through the same conversion as in readAnsiString(), so a name the charset
    // cannot hold is still found again under its "?" form.
    return ini.writeString(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key), kxplat::wideToAnsi(value));
}

int readAnsiInt(const std::wstring& file, const std::wstring& section, const std::wstring& key, int defaultValue)
{
    const kxplat::IniFile ini(narrowPath(file));
    return ini.readInt(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key), defaultValue);
}

// The per-installation identifier, cached for the process.
std::mutex g_uuidLock;
// Empty means not yet known; read and changed only with g_uuidLock held.
std::string g_uuid;

} // namespace

std::wstring pubfunc::getAppExePath(int moduleType)
{
    // The address of a function in this library tells moduleDirOf() which loaded file is meant.
    // The cast works because getAppExePath is static; a pointer to a non-static member could not
    // become a const void*.
    if (moduleType == kModuleToolbelt)
        return wide(kxplat::moduleDirOf(reinterpret_cast<const void*>(&pubfunc::getAppExePath)));
    return wide(kxplat::executableDir());
}

std::wstring pubfunc::getAppExeName()
{
    return wide(kxplat::fileNameOfPath(kxplat::executablePath()));
}

std::wstring pubfunc::getAppExeNameWithoutExt()
{
    return wide(kxplat::executableBaseName());
}

std::wstring pubfunc::getAppDataPath()
{
    return wide(kxplat::dataFolder());
}

std::wstring pubfunc::getLogFileDir(const std::wstring& name)
{
    const std::string data = kxplat::dataFolder();
    if (data.empty())
        return {};
    // Only the data folder is created, not "log" below it, so a caller must not count on that
    // folder being there.
    kxplat::makePrivateDirs(data);
    return wide(kxplat::joinPath(kxplat::joinPath(data, "log"), narrowPath(name) + ".log"));
}

std::wstring pubfunc::getUIConfigureFileName() { return configureFile("config.ini"); }
std::wstring pubfunc::getUserInfoFileName() { return configureFile("user.ini"); }
std::wstring pubfunc::getAccountInfoFileName() { return configureFile("accountinfo.ini"); }
std::wstring pubfunc::getPreviewSettingFileName() { return configureFile("preview.xml"); }
std::wstring pubfunc::getMainConfigureFileName() { return configureFile("main.ini"); }

std::wstring pubfunc::getAppCacheDirPath()
{
    return wide(dataSubFolder("cache"));
}

std::wstring pubfunc::getKxDefaultRecordSaveFolder()
{
    const std::string documents = kxplat::documentsDir();
    if (documents.empty())
        return {};
    const std::string folder = kxplat::joinPath(documents, "KX Files/Video Record");
    // Unlike dataSubFolder(), a failure here gives an empty path, so a caller can tell that there
    // is no folder to record into.
    if (!kxplat::makePrivateDirs(folder))
        return {};
    return wide(folder);
}

std::wstring pubfunc::toWideString(const char* text, int length, unsigned int codePage)
{
    // With everything below -1 refused, the cast to size_t further down cannot turn a negative
    // length into a huge one.
    if (!text || length < -1)
        return {};
    // The terminator is not counted for -1, so "abc" gives 3 bytes; KxTextCodec, by contrast,
    // converts the terminator too.
    const std::string_view bytes(text, length == -1 ? std::strlen(text) : static_cast<size_t>(length));
    switch (codePage) {
    case kCodePageUtf8: return kxplat::utf8ToWide(bytes);
    case kCodePageAnsi: return kxplat::ansiToWide(bytes);
    default: return {};
    }
}

std::string pubfunc::toNarrowString(const wchar_t* text, int length, unsigned int codePage)
{
    if (!text || length < -1)
        return {};
    // The length counts wchar_t units, not the bytes of the result, which can be longer in UTF-8.
    const std::wstring_view units(text, length == -1 ? std::wcslen(text) : static_cast<size_t>(length));
    switch (codePage) {
    case kCodePageUtf8: return kxplat::wideToUtf8(units);
    case kCodePageAnsi: return kxplat::wideToAnsi(units);
    default: return {};
    }
}

void pubfunc::splitWString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& parts)
{
    // find() matches an empty separator at once and start would not advance, so without this case
    // the loop would never end.
    if (separator.empty()) {
        parts.push_back(text);
        return;
    }
    size_t start = 0;
    // Splitting "a,,b" at "," moves start from 0 to 2 to 3 and appends "a", an empty piece and,
    // after the loop, "b".
    for (size_t found = text.find(separator); found != std::wstring::npos; found = text.find(separator, start)) {
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // When the text ends with a separator, start equals the text's size; substr() accepts that and
    // gives the empty last piece.
    parts.push_back(text.substr(start));
}

std::wstring pubfunc::getUIConfigureString(const std::wstring& section, const std::wstring& key,
                                           const std::wstring& defaultValue)
{
    return readAnsiString(getUIConfigureFileName(), section, key, defaultValue);
}

bool pubfunc::setUIConfigureString(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    return writeAnsiString(getUIConfigureFileName(), section, key, value);
}

bool pubfunc::setUIConfigureStrings(const std::wstring& section,
                                    const std::vector<std::pair<std::wstring, std::wstring>>& pairs,
                                    std::string* whyNot)
{
    // All pairs are converted first and handed over in one call; storing them one by one could
    // leave some written when a later one fails.
    std::vector<std::pair<std::string, std::string>> ansi;
    ansi.reserve(pairs.size());
    for (const auto& [key, value] : pairs)
        ansi.emplace_back(kxplat::wideToAnsi(key), kxplat::wideToAnsi(value));
    kxplat::IniFile ini(narrowPath(getUIConfigureFileName()));
    return ini.writeStrings(kxplat::wideToAnsi(section), ansi, whyNot);
}

int pubfunc::getUIConfigureInt(const std::wstring& section, const std::wstring& key, int defaultValue)
{
    return readAnsiInt(getUIConfigureFileName(), section, key, defaultValue);
}

std::wstring pubfunc::getUserInfoString(const std::wstring& section, const std::wstring& key,
                                        const std::wstring& defaultValue)
{
    return readAnsiString(getUserInfoFileName(), section, key, defaultValue);
}

bool pubfunc::setUserInfoString(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    return writeAnsiString(getUserInfoFileName(), section, key, value);
}

int pubfunc::getUserInfoInt(const std::wstring& section, const std::wstring& key, int defaultValue)
{
    return readAnsiInt(getUserInfoFileName(), section, key, defaultValue);
}

std::wstring pubfunc::getAccountInfoString(const std::wstring& section, const std::wstring& key,
                                           const std::wstring& defaultValue)
{
    // Does not use readAnsiString() because only the names are ANSI here; the value must be
    // decoded as UTF-8, the way setAccountString() writes it.
    const kxplat::IniFile ini(narrowPath(getAccountInfoFileName()));
    const auto value = ini.find(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key));
    return value ? kxplat::utf8ToWide(*value) : defaultValue;
}

bool pubfunc::setAccountString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               std::string* whyNot)
{
    kxplat::IniFile ini(narrowPath(getAccountInfoFileName()));
    return ini.writeString(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key), kxplat::wideToUtf8(value), whyNot);
}

std::string pubfunc::singleInstanceUuid()
{
    // Held through the reading and creating, so two threads making the first call cannot end up
    // with different identifiers. The mutex is not recursive: nothing called from here may take it
    // again.
    std::lock_guard<std::mutex> guard(g_uuidLock);
    if (!g_uuid.empty())
        return g_uuid;
    kxplat::IniFile ini(narrowPath(getUIConfigureFileName()));
    std::string uuid = ini.readString("UUID", "uuid", "");
    if (uuid.empty()) {
        uuid = createGUID();
        // The cache stays empty on failure, so the next call tries again.
        if (uuid.empty())
            return {};
        // createGUID() wraps its result in braces, but the stored form has none: 38 characters
        // become 36. A value already in the file is used as it was read.
        for (const char brace : {'{', '}'}) {
            if (const auto at = uuid.find(brace); at != std::string::npos)
                uuid.erase(at, 1);
        }
        ini.writeString("UUID", "uuid", uuid);
    }
    g_uuid = uuid;
    return g_uuid;
}

void pubfunc::resetSingleInstanceUuidForTesting()
{
    std::lock_guard<std::mutex> guard(g_uuidLock);
    // An empty cache sends the next singleInstanceUuid() call back to config.ini, so a stored
    // identifier is found again rather than replaced.
    g_uuid.clear();
}

std::string pubfunc::createGUID()
{
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom() may deliver fewer bytes than asked for. If the first call gives 10, the next
    // asks for the remaining 6 and puts them behind those.
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        // A signal that interrupts the call is no failure, so it is simply repeated; other errors
        // end with an empty string, never a partly random identifier.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        filled += static_cast<size_t>(n);
    }
    // RFC 4122: version 4 (random) and the variant bits 10xx.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The mask keeps the low six bits: 0xFF becomes 0xBF and 0x00 becomes 0x80, so the fourth
    // group starts with 8, 9, A or B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Shifting puts the first byte highest on any machine: 12 34 56 78 gives 12345678. Widening to
    // unsigned first keeps a byte of 0x80 or more from being shifted into an int's sign bit.
    const unsigned data1 = (unsigned{bytes[0]} << 24) | (unsigned{bytes[1]} << 16) | (unsigned{bytes[2]} << 8) | bytes[3];
    const unsigned data2 = (unsigned{bytes[4]} << 8) | bytes[5];
    const unsigned data3 = (unsigned{bytes[6]} << 8) | bytes[7];
    char text[64];
    // The third group alone is in lower case, which matters to anyone comparing identifiers as
    // text. The result has 38 characters, so it fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
