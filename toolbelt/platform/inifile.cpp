#include "inifile.h"

#include "atomicfile.h"
#include "paths.h"
#include "platformlog.h"
#include "regularfile.h"
#include "uniquefd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kxplat {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Files we create use the platform's line break; existing files keep theirs.
constexpr std::string_view kNewFileLineBreak = "\n";

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// "[name]" (the closing bracket may be missing) gives the trimmed name.
bool parseSectionHeader(std::string_view line, std::string_view& name)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    const auto close = line.find(']');
    name = trim(line.substr(0, close));
    return true;
}

// "key = value" gives the trimmed key and value; comments and lines without
// "=" are not pairs.
bool parsePair(std::string_view line, std::string_view& key, std::string_view& value)
{
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return false;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = trim(line.substr(0, equals));
    value = trim(line.substr(equals + 1));
    return !key.empty();
}

std::string_view stripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The file as lines without their breaks; a missing file has none.
struct IniText {
    std::string bom;
    std::string lineBreak{kNewFileLineBreak};
    std::vector<std::string> lines;
};

IniText splitIniText(std::string_view rest)
{
    IniText ini;
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        ini.bom = kUtf8Bom;
        rest.remove_prefix(kUtf8Bom.size());
    }
    if (rest.find("\r\n") != std::string_view::npos)
        ini.lineBreak = "\r\n";
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ini.lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return ini;
}

// Where a key's value sits: the line index, or npos.
constexpr size_t kNotFound = static_cast<size_t>(-1);

struct KeyLocation {
    size_t sectionLine = kNotFound;
    size_t keyLine = kNotFound;
    // The line after which a new key of the section goes.
    size_t insertAfter = kNotFound;
};

KeyLocation locate(const IniText& ini, std::string_view section, std::string_view key)
{
    KeyLocation where;
    bool inSection = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::string_view name;
        if (parseSectionHeader(ini.lines[i], name)) {
            if (inSection)
                break;  // only the first section of that name counts
            if (equalsNoCase(name, section)) {
                inSection = true;
                where.sectionLine = i;
                where.insertAfter = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        std::string_view lineKey;
        std::string_view value;
        if (parsePair(ini.lines[i], lineKey, value)) {
            where.insertAfter = i;
            if (equalsNoCase(lineKey, key)) {
                where.keyLine = i;
                return where;
            }
        }
    }
    return where;
}

// One lock per file for the threads of this module; writers also hold an
// flock on the folder so that other modules and processes that rewrite a
// file of that folder wait for each other instead of losing an update.
std::mutex& lockFor(const std::string& path)
{
    static std::mutex registryLock;
    static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>>;  // never freed: used at exit
    std::lock_guard<std::mutex> guard(registryLock);
    auto& slot = (*locks)[path];
    if (!slot)
        slot = std::make_unique<std::mutex>();
    return *slot;
}

class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::string& folder)
        : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd) {
            int result;
            while ((result = ::flock(m_fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
            }
            m_held = result == 0;
        }
    }

    bool held() const { return m_held; }
    int folderFd() const { return m_fd.get(); }

private:
    UniqueFd m_fd;  // closing it releases the lock
    bool m_held = false;
};

// Every writer of a file in this folder holds the folder lock from before it
// creates its temporary file until it has renamed it; so, with the lock held,
// a temporary file of ours that is still there belongs to a writer that was
// killed, and would stay for good.
void removeStaleTempFiles(const FolderWriteLock& lock, const std::string& fileName)
{
    if (!lock.held())
        return;
    const int listFd = ::dup(lock.folderFd());
    DIR* folder = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!folder) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!isAtomicTempFileOf(entry->d_name, fileName))
            continue;
        struct stat info {};
        if (::fstatat(lock.folderFd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlinkat(lock.folderFd(), entry->d_name, 0);
    }
    ::closedir(folder);
}

// --- What a file held when it was last parsed -------------------------------

// What tells one state of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

FileIdentity identityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

int64_t nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A file's times are only as fine as its file system's clock (a tick of a
// few milliseconds, whole seconds on some): a file changed this shortly
// before it was read may change again and keep its identity, so what was
// read of it is not trusted for the next load.
constexpr int64_t kUnsettledNs = 2000000000;
// A module reads a handful of settings files; beyond this many the oldest
// parse goes, so that parses (each up to kMaxFileBytes of text and its
// index) stay few.
constexpr size_t kMaxCachedFiles = 8;

struct ParsedIni {
    FileIdentity identity;
    bool trusted = false;  // the file had settled when it was read
    bool oversizedInPlace = false; // over kMaxFileBytes and not set aside: reads as defaults
    IniText text;
    // The first section of each name (lower case), with the first line of
    // each key (lower case) in it: the lines a profile lookup would find.
    // Made only for a trusted parse, which serves many loads.
    std::unordered_map<std::string, std::unordered_map<std::string, size_t>> index;
};

std::string asciiLowerCopy(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

void buildIndex(ParsedIni& parsed)
{
    std::unordered_map<std::string, size_t>* keys = nullptr;
    for (size_t i = 0; i < parsed.text.lines.size(); ++i) {
        std::string_view name;
        if (parseSectionHeader(parsed.text.lines[i], name)) {
            const auto [entry, first] = parsed.index.try_emplace(asciiLowerCopy(name));
            keys = first ? &entry->second : nullptr;
            continue;
        }
        std::string_view key;
        std::string_view value;
        if (keys && parsePair(parsed.text.lines[i], key, value))
            keys->try_emplace(asciiLowerCopy(key), i);
    }
}

class ParsedFiles {
public:
    std::shared_ptr<const ParsedIni> get(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_files.find(path);
        return found == m_files.end() ? nullptr : found->second.parsed;
    }
    void put(const std::string& path, std::shared_ptr<const ParsedIni> parsed)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_files.size() >= kMaxCachedFiles && !m_files.count(path)) {
            auto oldest = m_files.begin();
            for (auto it = m_files.begin(); it != m_files.end(); ++it) {
                if (it->second.age < oldest->second.age)
                    oldest = it;
            }
            m_files.erase(oldest);
        }
        m_files[path] = {std::move(parsed), ++m_age};
    }
    void drop(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_files.erase(path);
    }

private:
    struct Entry {
        std::shared_ptr<const ParsedIni> parsed;
        uint64_t age = 0;
    };
    std::mutex m_lock;
    std::map<std::string, Entry> m_files;
    uint64_t m_age = 0;
};

ParsedFiles& parsedFiles()
{
    static auto* files = new ParsedFiles;  // never freed: used at exit
    return *files;
}

// The names a file set aside takes: "<file>.broken" first, then
// "<file>.broken.2" and on, oldest first.
std::string setAsideName(const std::string& path, size_t number)
{
    const std::string first = path + ".broken";
    return number == 1 ? first : first + "." + std::to_string(number);
}

// rename(2) that never replaces what `to` names (errno EEXIST then).
bool moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a second name made exclusively, then
    // the first one dropped.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Moves `path` to the first free set-aside name. When all are taken, the
// oldest set-aside goes and the others move down a name, so the newest is
// the last. The name it took, or empty (errno says why).
std::string moveToSetAsideName(const std::string& path, bool& droppedOldest)
{
    droppedOldest = false;
    for (size_t number = 1; number <= IniFile::kMaxSetAsideFiles; ++number) {
        const std::string name = setAsideName(path, number);
        if (moveWithoutReplacing(path, name))
            return name;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return {};
    }
    if (::unlink(setAsideName(path, 1).c_str()) != 0)
        return {};
    droppedOldest = true;
    for (size_t number = 2; number <= IniFile::kMaxSetAsideFiles; ++number) {
        if (!moveWithoutReplacing(setAsideName(path, number), setAsideName(path, number - 1)))
            return {};
    }
    const std::string newest = setAsideName(path, IniFile::kMaxSetAsideFiles);
    return moveWithoutReplacing(path, newest) ? newest : std::string();
}

// A settings file too large to be one: moved out of the way, so that the
// defaults are used and the next write makes a fresh file, and kept for
// the user to look at (a few of them; an earlier one is never replaced).
// Said in the module's log and on the terminal. False when the file could
// not be moved and is still there.
bool setAside(const std::string& path, size_t sizeBytes)
{
    bool droppedOldest = false;
    const std::string name = moveToSetAsideName(path, droppedOldest);
    const int error = errno;
    std::string told = "the settings file " + path + " holds " + std::to_string(sizeBytes) + " bytes, more than " +
                       std::to_string(IniFile::kMaxFileBytes) + ": ";
    if (name.empty())
        told += std::string("cannot be set aside (") + std::strerror(error) + ")";
    else
        told += "set aside as " + name + (droppedOldest ? " (the oldest set-aside removed to make room)" : "");
    told += ", its defaults are used";
    std::fprintf(stderr, "%s: %s\n", executableBaseName().c_str(), told.c_str());
    logPlatformError("IniFile::load %s", told.c_str());
    return !name.empty();
}

// What a load of `path` finds: the parse of the file as it is now (null for
// defaults) and whether it could be read. Runs with the file's lock held.
struct Loaded {
    std::shared_ptr<const ParsedIni> parsed;
    RegularFileStatus status = RegularFileStatus::Missing;
    // Over kMaxFileBytes and still at the path, since it could not be set
    // aside: it reads as defaults, and no write replaces it.
    bool oversizedInPlace = false;
};

Loaded load(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const RegularFileStatus status =
            errno == ENOENT || errno == ENOTDIR ? RegularFileStatus::Missing : RegularFileStatus::Unreadable;
        parsedFiles().drop(path);
        return {nullptr, status};
    }
    if (!S_ISREG(info.st_mode))
        return {nullptr, RegularFileStatus::NotRegular};
    if (const auto cached = parsedFiles().get(path);
        cached && cached->trusted && sameIdentity(cached->identity, identityOf(info)))
        return {cached->oversizedInPlace ? nullptr : cached, RegularFileStatus::Ok, cached->oversizedInPlace};

    UniqueFd fd;
    const RegularFileStatus status = openRegularFile(path, fd);
    if (status != RegularFileStatus::Ok)
        return {nullptr, status};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto parsed = std::make_shared<ParsedIni>();
    std::string content;
    if (::fstat(fd.get(), &info) != 0 || !readToEnd(fd.get(), content, IniFile::kMaxFileBytes))
        return {nullptr, RegularFileStatus::Unreadable};
    parsed->identity = identityOf(info);
    parsed->trusted = nanoseconds(now) - nanoseconds(info.st_mtim) > kUnsettledNs;
    if (content.size() > IniFile::kMaxFileBytes) {
        if (setAside(path, std::max(content.size(), static_cast<size_t>(info.st_size)))) {
            parsedFiles().drop(path);
            return {nullptr, RegularFileStatus::Ok};
        }
        // Remembered, so that a file that cannot be moved is told once, not at every load.
        parsed->oversizedInPlace = true;
        parsed->trusted = true;
        parsedFiles().put(path, parsed);
        return {nullptr, RegularFileStatus::Ok, true};
    }
    parsed->text = splitIniText(content);
    // An unsettled file is read again at the next load, so its parse is not
    // kept, and one lookup walks its lines instead of an index.
    if (parsed->trusted) {
        buildIndex(*parsed);
        parsedFiles().put(path, parsed);
    } else {
        parsedFiles().drop(path);
    }
    return {parsed, RegularFileStatus::Ok};
}

std::string joinIniText(const IniText& ini)
{
    std::string content = ini.bom;
    for (const std::string& line : ini.lines) {
        content += line;
        content += ini.lineBreak;
    }
    return content;
}

int parseProfileInt(std::string_view value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned 32-bit arithmetic wraps on overflow, so a number in a settings
    // file a user brings from an earlier install reads as it did there.
    uint32_t number = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && asciiLower(c) >= 'a' && asciiLower(c) <= 'f')
            digit = static_cast<unsigned>(asciiLower(c) - 'a' + 10);
        else
            break;
        number = number * base + digit;
    }
    return static_cast<int>(negative ? 0u - number : number);
}

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key, size_t maxBytes) const
{
    std::shared_ptr<const ParsedIni> parsed;
    {
        std::lock_guard<std::mutex> guard(lockFor(m_path));
        parsed = load(m_path).parsed;  // whatever stops the read, a file not read gives the defaults
    }
    if (!parsed)
        return std::nullopt;
    size_t keyLine = kNotFound;
    if (!parsed->trusted) {
        keyLine = locate(parsed->text, trim(section), trim(key)).keyLine;
    } else if (const auto keys = parsed->index.find(asciiLowerCopy(trim(section))); keys != parsed->index.end()) {
        if (const auto line = keys->second.find(asciiLowerCopy(trim(key))); line != keys->second.end())
            keyLine = line->second;
    }
    if (keyLine == kNotFound)
        return std::nullopt;
    std::string_view lineKey;
    std::string_view value;
    parsePair(parsed->text.lines[keyLine], lineKey, value);
    return std::string(stripQuotes(value).substr(0, maxBytes));
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                size_t maxBytes) const
{
    std::optional<std::string> value = find(section, key, maxBytes);
    return value ? std::move(*value) : std::string(defaultValue.substr(0, maxBytes));
}

int IniFile::readInt(std::string_view section, std::string_view key, int defaultValue) const
{
    // Read uncut: a value longer than kValueLimitBytes gives the number an
    // earlier install read from it, not that of its first 1023 bytes.
    const std::string value = readString(section, key, {}, std::string::npos);
    if (trim(value).empty())
        return defaultValue;
    return parseProfileInt(value);
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value,
                          std::string* whyNot)
{
    return writeStrings(section, {{std::string(key), std::string(value)}}, whyNot);
}

bool IniFile::writeStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& pairs,
                           std::string* whyNot)
{
    // The caller tells the user and its log which file did not take the
    // write and why.
    const auto refuse = [whyNot](std::string reason) {
        if (whyNot)
            *whyNot = std::move(reason);
        return false;
    };
    section = trim(section);
    // A line break would smuggle further keys or sections into the file, and
    // these characters cannot be read back as part of a name.
    if (section.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos)
        return refuse("a section name the file cannot hold");
    for (const auto& [name, value] : pairs) {
        const std::string_view key = trim(name);
        if (key.empty() || hasLineBreak(key) || hasLineBreak(value) || key.find('=') != std::string_view::npos ||
            key.front() == ';' || key.front() == '[')
            return refuse("a key or value the file cannot hold");
    }

    std::lock_guard<std::mutex> guard(lockFor(m_path));
    FolderWriteLock folderLock(dirOfPath(m_path));
    removeStaleTempFiles(folderLock, fileNameOfPath(m_path));
    const Loaded loaded = load(m_path);
    // What could not be read is not replaced by a file of these keys; nor
    // is a pipe, folder or device in the file's place.
    if (loaded.status != RegularFileStatus::Ok && loaded.status != RegularFileStatus::Missing)
        return refuse(std::string("the file is there but ") + regularFileStatusText(loaded.status));
    if (loaded.oversizedInPlace) {
        logPlatformError("IniFile::writeStrings %s holds more than %zu bytes and could not be set aside: the write "
                         "is refused, the file stays as it was", m_path.c_str(), kMaxFileBytes);
        return refuse("it holds more than " + std::to_string(kMaxFileBytes) + " bytes and cannot be set aside");
    }
    IniText ini = loaded.parsed ? loaded.parsed->text : IniText();
    for (const auto& [name, value] : pairs) {
        const std::string_view key = trim(name);
        const KeyLocation where = locate(ini, section, key);
        std::string pair;
        pair.reserve(key.size() + value.size() + 1);
        pair.append(key).append("=").append(value);
        if (where.keyLine != kNotFound) {
            ini.lines[where.keyLine] = pair;
        } else if (where.sectionLine != kNotFound) {
            ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(where.insertAfter + 1), pair);
        } else {
            ini.lines.push_back("[" + std::string(section) + "]");
            ini.lines.push_back(pair);
        }
    }
    const std::string content = joinIniText(ini);
    // A file past the bound would be set aside at its next read, and every
    // setting in it lost with it.
    if (content.size() > kMaxFileBytes) {
        logPlatformError("IniFile::writeStrings %s would hold %zu bytes, more than %zu: the write is refused, the "
                         "file stays as it was", m_path.c_str(), content.size(), kMaxFileBytes);
        return refuse("it would hold " + std::to_string(content.size()) + " bytes, more than " +
                      std::to_string(kMaxFileBytes));
    }
    // The next load reads the file as written: it has just changed.
    parsedFiles().drop(m_path);
    const AtomicWriteStatus status = writeFileAtomically(m_path, content);
    if (isWritten(status))
        return true;
    return refuse(std::string(atomicWriteStatusText(status)) + ": " + std::strerror(errno));
}

} // namespace kxplat
