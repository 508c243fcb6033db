/*
 * Keeps one process-wide copy of the version record and mirrors it to version.ini. The first
 * reader loads the file; from then on currentVersionInfo() hands out copies from memory, and
 * saveVersionInfo() replaces the record and rewrites the file. Text is UTF-16 in memory and ANSI
 * in the file, converted at the border. The comparison functions work on such a copy and decide
 * whether the offered version is later.
 */
#include "versioninfo.h"

#include "ansicodepage.h"
#include "inifile.h"
#include "logger.h"
#include "versionini.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSection = "Version";
// The wide profile call fills a buffer of 512 characters.
constexpr int kValueLimitChars = 511;
constexpr int kVersionParts = 4;

// Guards g_loaded and g_info. It is not recursive, so a function holding it must not call another
// one that takes it.
std::mutex g_lock;
bool g_loaded = false;
VersionInfo g_info;

// version.ini is an ANSI-charset file, as the profile calls create it.
std::string toAnsi(const QString& text)
{
    return kxplat::utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<size_t>(text.size())));
}

// The description as the window reads it: its lines joined by "|". A line
// break cannot stand in an INI value.
QString joinedLines(const QString& description)
{
    // The pair "\r\n" stands first, so a Windows line break becomes one "|" and not two: "a\r\nb"
    // gives "a|b".
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    return QString(description).replace(lineBreak, QStringLiteral("|"));
}

QString fromAnsi(const std::string& bytes)
{
    const std::u16string text = kxplat::ansiToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A part made of decimal digits only; false otherwise.
bool parsePart(const QString& part, quint64& number)
{
    if (part.isEmpty())
        return false;
    // toULongLong alone would also take a sign or surrounding spaces; "+1" and " 1" are turned
    // away here.
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // A number beyond 64 bits clears ok, so it counts as unreadable instead of wrapping round.
    number = part.toULongLong(&ok);
    return ok;
}

VersionInfo readAll()
{
    VersionInfo info;
    info.current_version_code = readVersionValue("current_version_code", QString());
    info.new_version_code = readVersionValue("new_version_code", QString());
    info.new_version_url = readVersionValue("new_version_url", QString());
    // Exactly "1" forces. A missing key, "true" or "01" reads as not forced.
    info.new_version_force = readVersionValue("new_version_force", QString()) == QLatin1String("1");
    info.new_version_description = readVersionValue("new_version_description", QString());
    return info;
}

} // namespace

QString readVersionValue(const QString& key, const QString& defaultValue)
{
    const kxplat::IniFile ini(kxplat::versionIniPath());
    // Reads the file anew at each call, not the process copy. The cut counts UTF-16 units after
    // the conversion, not bytes of the file.
    const QString value = fromAnsi(ini.readString(kSection, toAnsi(key), {}, std::string::npos)).left(kValueLimitChars);
    return value.isEmpty() ? defaultValue : value;
}

bool writeVersionValue(const QString& key, const QString& value)
{
    // Goes to the file only. Once the process copy is loaded, currentVersionInfo() does not see
    // this value, and a later saveVersionInfo() writes the copy's value over it.
    kxplat::IniFile ini(kxplat::versionIniPath());
    return ini.writeString(kSection, toAnsi(key), toAnsi(value));
}

void loadVersionInfo()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_loaded)
        return;
    g_info = readAll();
    g_loaded = true;
}

void saveVersionInfo(const VersionInfo& info)
{
    // Held over the file write too, so that concurrent saves reach the file in the same order as
    // the process copy.
    std::lock_guard<std::mutex> guard(g_lock);
    g_info = info;
    g_info.new_version_description = joinedLines(info.new_version_description);
    // Set even before the write is tried: a later load must not replace this record with the
    // file's older content.
    g_loaded = true;
    // All five keys in one rewrite of the file, in their order.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"current_version_code", toAnsi(g_info.current_version_code)},
        {"new_version_code", toAnsi(g_info.new_version_code)},
        {"new_version_url", toAnsi(g_info.new_version_url)},
        {"new_version_description", toAnsi(g_info.new_version_description)},
        {"new_version_force", g_info.new_version_force ? "1" : "0"},
    };
    const std::string path = kxplat::versionIniPath();
    if (path.empty() || !kxplat::IniFile(path).writeStrings(kSection, values))
        logInfo("saveVersionInfo cannot write version.ini, path = %s: the record holds for this run only",
                path.empty() ? "(none)" : path.c_str());
}

VersionInfo currentVersionInfo()
{
    // Takes and releases g_lock itself, so it has to run before the guard below; the other way
    // round the thread would lock itself out.
    loadVersionInfo();
    std::lock_guard<std::mutex> guard(g_lock);
    return g_info;
}

bool isNewerVersion(const QString& current, const QString& offered)
{
    const QStringList currentParts = current.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList offeredParts = offered.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // "1.2" stops here. "1..2.3" does have four parts, since empty ones are kept, and fails in
    // parsePart instead.
    if (currentParts.size() != kVersionParts || offeredParts.size() != kVersionParts)
        return false;
    for (int i = 0; i < kVersionParts; ++i) {
        quint64 mine = 0;
        quint64 theirs = 0;
        if (!parsePart(currentParts[i], mine) || !parsePart(offeredParts[i], theirs))
            return false;
        if (theirs != mine)
            return theirs > mine;
    }
    return false;
}

bool hasNewerVersion()
{
    // One copy serves both codes, so a save on another thread cannot mix two records in the
    // comparison.
    const VersionInfo info = currentVersionInfo();
    return isNewerVersion(info.current_version_code, info.new_version_code);
}
