#include "inifile.h"
#include "platformlog.h"

#include "fifotrap.h"
#include "standarderrorcapture.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using kxplat::IniFile;
using testsupport::readFile;
using testsupport::StandardErrorCapture;
using testsupport::writeFile;

namespace {

const char* const kSample =
    "; settings kept by hand\r\n"
    "[Setting Options]\r\n"
    "  videoBitrate =  1600  \r\n"
    "title=a = b  c\r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "lonequote=\"x\r\n"
    "empty=\r\n"
    "videoBitrate=999\r\n"
    "; a comment line\r\n"
    "noequals\r\n"
    "\r\n"
    "[uuid]\r\n"
    "uuid=first\r\n"
    "[UUID]\r\n"
    "uuid=second\r\n";

} // namespace

TEST(IniFile, ReadsWithProfileSemantics)
{
    testsupport::TempDir tmp;
    writeFile(tmp.file("config.ini"), kSample);
    const IniFile ini(tmp.file("config.ini"));

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Setting Options", "videoBitrate", "1600"},   // trimmed, first match wins
        {"setting options", "VIDEOBITRATE", "1600"},   // names ignore case
        {"  Setting Options ", " videoBitrate ", "1600"},
        {"Setting Options", "title", "a = b  c"},      // "=" and inner spaces stay
        {"Setting Options", "quoted", "  spaced  "},   // one pair of quotes goes
        {"Setting Options", "single", "x"},
        {"Setting Options", "lonequote", "\"x"},
        {"Setting Options", "empty", ""},              // present but empty: not the default
        {"Setting Options", "noequals", "dflt"},
        {"Setting Options", "missing", "dflt"},
        {"Setting Options", "; a comment line", "dflt"},
        {"UUID", "uuid", "first"},                     // the first section of a name counts
        {"Nope", "uuid", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(IniFile(tmp.file("absent.ini")).readString("a", "b", "dflt"), "dflt");
}

TEST(IniFile, IntegerRules)
{
    testsupport::TempDir tmp;
    writeFile(tmp.file("i.ini"),
              "[n]\nplain=42\nneg= -17\nplus=+5\nhex=0x1F\nHEXU=0XfF\ntail=12abc\ngarbage=abc\nblank=   \n"
              "quoted=\"7\"\nwrap=4294967297\n");
    const IniFile ini(tmp.file("i.ini"));
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"plain", 42}, {"neg", -17}, {"plus", 5},   {"hex", 31},  {"HEXU", 255}, {"tail", 12},
        {"garbage", 0}, {"blank", -1}, {"quoted", 7}, {"wrap", 1}, {"missing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInt("N", c.key, -1), c.expected) << c.key;
}

TEST(IniFile, ValuesAreCutAtTheBufferSize)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("long.ini"));
    const std::string value(3000, 'v');
    ASSERT_TRUE(ini.writeString("s", "k", value));
    EXPECT_EQ(ini.readString("s", "k", "").size(), IniFile::kValueLimitBytes);
    EXPECT_EQ(ini.readString("s", "k", "", 511).size(), 511u);
}

TEST(IniFile, WritesCreateReplaceAndAppendInPlace)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("config.ini"));

    // A missing file is created, with its section.
    ASSERT_TRUE(ini.writeString("Setting Options", "videoFps", "30"));
    EXPECT_EQ(readFile(ini.path()), "[Setting Options]\nvideoFps=30\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    writeFile(ini.path(), kSample);
    ASSERT_TRUE(ini.writeString("SETTING OPTIONS", "VideoBitrate", "2000"));  // replaced where it stood
    ASSERT_TRUE(ini.writeString("Setting Options", "videoFps", "25"));        // appended after the last pair
    ASSERT_TRUE(ini.writeString("Version", "note", "x = y"));                 // a new section at the end
    EXPECT_EQ(readFile(ini.path()),
              "; settings kept by hand\r\n"
              "[Setting Options]\r\n"
              "VideoBitrate=2000\r\n"
              "title=a = b  c\r\n"
              "quoted=\"  spaced  \"\r\n"
              "single='x'\r\n"
              "lonequote=\"x\r\n"
              "empty=\r\n"
              "videoBitrate=999\r\n"
              "videoFps=25\r\n"
              "; a comment line\r\n"
              "noequals\r\n"
              "\r\n"
              "[uuid]\r\n"
              "uuid=first\r\n"
              "[UUID]\r\n"
              "uuid=second\r\n"
              "[Version]\r\n"
              "note=x = y\r\n");
    EXPECT_EQ(ini.readString("version", "NOTE", ""), "x = y");

    // No temporary file is left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(IniFile, RefusesWritesThatWouldCorruptTheFile)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("account.ini"));
    ASSERT_TRUE(ini.writeString("acc", "name", "kept"));
    const std::string before = readFile(ini.path());
    EXPECT_FALSE(ini.writeString("acc", "name", "x\n[evil]\npassword=1"));
    EXPECT_FALSE(ini.writeString("acc", "na=me", "v"));
    EXPECT_FALSE(ini.writeString("ac]c", "name", "v"));
    EXPECT_FALSE(ini.writeString("", "name", "v"));
    EXPECT_EQ(readFile(ini.path()), before);

    // A folder that does not exist is not created by the engine.
    EXPECT_FALSE(IniFile(tmp.file("no/such/dir/x.ini")).writeString("a", "b", "c"));
}

TEST(IniFile, ConcurrentWritersLoseNoUpdate)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("shared.ini");
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            IniFile ini(path);
            for (int k = 0; k < kKeysPerThread; ++k)
                ini.writeString("s" + std::to_string(t), "k" + std::to_string(k), std::to_string(t * 100 + k));
        });
    }
    for (std::thread& w : writers)
        w.join();
    const IniFile ini(path);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k)
            EXPECT_EQ(ini.readInt("s" + std::to_string(t), "k" + std::to_string(k), -1), t * 100 + k);
    }
}

TEST(IniFile, OnlyRegularFilesAreReadOrReplaced)
{
    testsupport::TempDir tmp;
    // A named pipe would block a reader forever; a folder is not a file.
    testsupport::FifoTrap pipe(tmp.file("pipe.ini"));
    ASSERT_EQ(::mkdir(tmp.file("folder.ini").c_str(), 0700), 0);
    for (const std::string& path : {pipe.path(), tmp.file("folder.ini")}) {
        SCOPED_TRACE(path);
        IniFile ini(path);
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt");
        EXPECT_EQ(ini.readInt("s", "k", 7), 7);
        EXPECT_FALSE(ini.writeString("s", "k", "v"));
    }
    EXPECT_EQ(pipe.readers(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(pipe.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(IniFile, AWriteRemovesWhatAKilledWriteOfTheSameFileLeft)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("user.ini");
    writeFile(path, "[live]\ntitle=kept\n");
    // What a writer killed between its temporary file and the rename leaves.
    for (const char* stale : {".user.ini.a1B2c3", ".user.ini.ZZ9yy8"})
        writeFile(tmp.file(stale), "[live]\ntitle=half");
    // Not ours to remove: another file's, other names, a link, a folder.
    const std::vector<std::string> files = {".config.ini.a1B2c3", ".user.ini.bak", ".user.ini.a1B2c3d",
                                            "user.ini.a1B2c3"};
    for (const std::string& name : files)
        writeFile(tmp.file(name), "x");
    ASSERT_EQ(::symlink(path.c_str(), tmp.file(".user.ini.LNK123").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file(".user.ini.DIR123").c_str(), 0700), 0);

    ASSERT_TRUE(IniFile(path).writeString("live", "game", "7"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = files;
    expected.insert(expected.end(), {".user.ini.LNK123", ".user.ini.DIR123", "user.ini"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(path), "[live]\ntitle=kept\ngame=7\n");
}

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Dates a file back, as one left by an earlier run is.
void dateBack(const std::string& path, int seconds)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The bytes this process has read through read(2) so far.
long long bytesReadByProcess()
{
    const std::string io = readFile("/proc/self/io");
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// A file of `bytes` bytes: [s] k=<value>, then filler lines.
std::string settingsOfSize(size_t bytes, const std::string& value)
{
    std::string text = "[s]\nk=" + value + "\n[filler]\n";
    const std::string line = "pad=" + std::string(59, 'p') + "\n";
    while (text.size() + line.size() <= bytes)
        text += line;
    text += std::string(bytes - text.size(), ';');
    return text;
}

// The lines the engine logs while this lives, as the module's log writer
// would receive them.
class PlatformLog {
public:
    PlatformLog()
    {
        std::lock_guard<std::mutex> guard(lock());
        lines().clear();
        kxplat::setLogSink(&PlatformLog::take);
    }
    ~PlatformLog() { kxplat::setLogSink(nullptr); }
    PlatformLog(const PlatformLog&) = delete;
    PlatformLog& operator=(const PlatformLog&) = delete;

    std::vector<std::string> taken() const
    {
        std::lock_guard<std::mutex> guard(lock());
        return lines();
    }

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> v;
        return v;
    }
    static void take(const char* line)
    {
        std::lock_guard<std::mutex> guard(lock());
        lines().push_back(line);
    }
};

std::string setAsideName(const std::string& path, size_t number)
{
    return number == 1 ? path + ".broken" : path + ".broken." + std::to_string(number);
}

} // namespace

// A settings file holds a few KiB. One over the bound is no settings file: it
// is set aside (kept for the user) and its defaults are used, once told.
TEST(IniFile, AFileOverItsBoundIsSetAsideAndReadsAsDefaults)
{
    testsupport::TempDir tmp;
    struct Case {
        const char* name;
        size_t bytes;
        bool setAside;
    };
    const Case cases[] = {
        {"at the bound", IniFile::kMaxFileBytes, false},
        {"one byte over", IniFile::kMaxFileBytes + 1, true},
        {"100 MB", 100u * 1000u * 1000u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file("accountinfo.ini");
        std::filesystem::remove(path + ".broken");
        const std::string content = settingsOfSize(c.bytes, "kept");
        writeFile(path, content);
        StandardErrorCapture terminal(tmp.file("stderr"));
        const PlatformLog log;
        IniFile ini(path);
        EXPECT_EQ(ini.readString("s", "k", "dflt"), c.setAside ? "dflt" : "kept");
        EXPECT_EQ(ini.readString("s", "k", "dflt"), c.setAside ? "dflt" : "kept");
        const std::string told = terminal.text();
        terminal.restore();
        if (!c.setAside) {
            EXPECT_EQ(told, "");
            EXPECT_TRUE(log.taken().empty());
            EXPECT_FALSE(std::filesystem::exists(path + ".broken"));
            continue;
        }
        const std::string said = "the settings file " + path + " holds " + std::to_string(c.bytes) +
                                 " bytes, more than 1048576: set aside as " + path + ".broken, its defaults are used";
        EXPECT_EQ(occurrences(told, said + "\n"), 1u) << told;
        EXPECT_EQ(log.taken(), std::vector<std::string>{"IniFile::load " + said});
        EXPECT_EQ(std::filesystem::file_size(path + ".broken"), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The next write starts a fresh file.
        ASSERT_TRUE(ini.writeString("s", "k", "new"));
        EXPECT_EQ(readFile(path), "[s]\nk=new\n");
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "new");
    }
}

// Kept where it is, it reads as defaults, and no write replaces it with a
// file of a few keys.
TEST(IniFile, AFileOverItsBoundThatCannotBeSetAsideIsToldOnceAndKept)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("config.ini");
    const std::string content = settingsOfSize(IniFile::kMaxFileBytes + 10, "kept");
    writeFile(path, content);
    // Folders in the way of every set-aside name: no file moves over them.
    for (size_t number = 1; number <= IniFile::kMaxSetAsideFiles; ++number)
        std::filesystem::create_directories(setAsideName(path, number) + "/inside");
    StandardErrorCapture terminal(tmp.file("stderr"));
    const PlatformLog log;
    IniFile ini(path);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt");
    const std::string told = terminal.text();
    terminal.restore();
    EXPECT_EQ(occurrences(told, "cannot be set aside"), 1u) << told;
    ASSERT_EQ(log.taken().size(), 1u);
    EXPECT_NE(log.taken()[0].find("IniFile::load the settings file " + path), std::string::npos);
    EXPECT_NE(log.taken()[0].find("cannot be set aside"), std::string::npos);

    EXPECT_FALSE(ini.writeString("s", "k", "new"));
    EXPECT_EQ(readFile(path), content);
    ASSERT_EQ(log.taken().size(), 2u);
    EXPECT_NE(log.taken()[1].find("IniFile::writeStrings " + path), std::string::npos);
}

// Each file set aside stays for the user to look at, up to a few: a later
// one never takes an earlier one's place, and when all are taken the oldest
// goes.
TEST(IniFile, FilesSetAsideInTurnAreAllKeptUpToAFew)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("config.ini");
    StandardErrorCapture terminal(tmp.file("stderr"));
    const PlatformLog log;
    const IniFile ini(path);
    const size_t files = IniFile::kMaxSetAsideFiles + 1;
    for (size_t n = 1; n <= files; ++n) {
        writeFile(path, settingsOfSize(IniFile::kMaxFileBytes + n, "file " + std::to_string(n)));
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt") << n;
        if (n <= IniFile::kMaxSetAsideFiles) {
            for (size_t kept = 1; kept <= n; ++kept) {
                SCOPED_TRACE(std::to_string(n) + " set aside, looking at " + setAsideName(path, kept));
                EXPECT_EQ(readFile(setAsideName(path, kept)).rfind("[s]\nk=file " + std::to_string(kept) + "\n", 0),
                          0u);
            }
        }
    }
    terminal.restore();
    // The first went to make room for the last; the others moved down a name.
    for (size_t number = 1; number <= IniFile::kMaxSetAsideFiles; ++number) {
        SCOPED_TRACE(setAsideName(path, number));
        EXPECT_EQ(readFile(setAsideName(path, number)).rfind("[s]\nk=file " + std::to_string(number + 1) + "\n", 0),
                  0u);
    }
    EXPECT_FALSE(std::filesystem::exists(setAsideName(path, IniFile::kMaxSetAsideFiles + 1)));
    EXPECT_FALSE(std::filesystem::exists(path));
    const std::vector<std::string> lines = log.taken();
    ASSERT_EQ(lines.size(), files);
    for (size_t n = 1; n <= files; ++n) {
        const std::string name = setAsideName(path, std::min(n, IniFile::kMaxSetAsideFiles));
        EXPECT_NE(lines[n - 1].find("set aside as " + name + (n == files ? " (the oldest" : ",")), std::string::npos)
            << lines[n - 1];
    }
}

// A file at its bound, as a user's may be: a write that would take it past
// the bound (and so have it set aside at the next read, every setting in
// it lost) is refused, logged, and the file stays as it was.
TEST(IniFile, AWriteThatWouldTakeAFilePastItsBoundIsRefused)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("config.ini");
    const std::string full = settingsOfSize(IniFile::kMaxFileBytes - 1, "kept") + "\n";
    ASSERT_EQ(full.size(), IniFile::kMaxFileBytes);
    struct Case {
        const char* name;
        std::function<bool(IniFile&)> write;
        const char* value;  // what [s] k reads afterwards
    };
    const Case cases[] = {
        {"a new key", [](IniFile& ini) { return ini.writeString("s", "new", "x"); }, nullptr},
        {"a longer value", [](IniFile& ini) { return ini.writeString("s", "k", "kept longer"); }, nullptr},
        {"several keys, the last one too many",
         [](IniFile& ini) { return ini.writeStrings("s", {{"k", "keep"}, {"new", "x"}}); }, nullptr},
        {"a value as long", [](IniFile& ini) { return ini.writeString("s", "k", "keep"); }, "keep"},
        {"a shorter value", [](IniFile& ini) { return ini.writeString("s", "k", "kep"); }, "kep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, full);
        const PlatformLog log;
        IniFile ini(path);
        EXPECT_EQ(c.write(ini), c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(ini.readString("s", "k", "dflt"), c.value);
            EXPECT_LE(std::filesystem::file_size(path), IniFile::kMaxFileBytes);
            EXPECT_TRUE(log.taken().empty());
            continue;
        }
        EXPECT_EQ(readFile(path), full);
        ASSERT_EQ(log.taken().size(), 1u);
        EXPECT_NE(log.taken()[0].find("IniFile::writeStrings " + path + " would hold "), std::string::npos)
            << log.taken()[0];
        // The next starts read it whole.
        EXPECT_EQ(ini.readString("s", "k", "dflt"), "kept");
        EXPECT_EQ(IniFile(path).readString("s", "k", "dflt"), "kept");
        EXPECT_FALSE(std::filesystem::exists(path + ".broken"));
    }
    // A value past the bound on its own makes no file.
    const std::string fresh = tmp.file("user.ini");
    EXPECT_FALSE(IniFile(fresh).writeString("s", "k", std::string(IniFile::kMaxFileBytes, 'v')));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A file is read and parsed once for all its keys: reading every key of a
// large file costs about one read of it, not one per key.
TEST(IniFile, AFileIsReadOnceForAllItsKeys)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("accountinfo.ini");
    std::string content = "[AccountInfo]\n";
    for (int i = 0; i < 100; ++i)
        content += "user_" + std::to_string(i) + "=entry" + std::to_string(i) + "\n";
    content += settingsOfSize(IniFile::kMaxFileBytes / 2, "x");
    writeFile(path, content);
    dateBack(path, 3600);

    const IniFile ini(path);
    const long long before = bytesReadByProcess();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ini.readString("AccountInfo", "USER_" + std::to_string(i), ""), "entry" + std::to_string(i));
    const long long read = bytesReadByProcess() - before;
    EXPECT_LT(read, 2 * static_cast<long long>(content.size())) << "read " << read << " bytes for 100 keys";
}

// Every call is a load: what another process (or module) puts in the file's
// place, or writes into it, is seen by the next call, even when it keeps the
// file's size and comes within the same clock tick.
TEST(IniFile, TheNextLoadSeesAFileChangedOrReplacedByAnotherWriter)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("config.ini");
    writeFile(path, "[s]\nk=1\n");
    dateBack(path, 3600);
    const IniFile ini(path);
    EXPECT_EQ(ini.readString("s", "k", ""), "1");

    struct Change {
        const char* name;
        std::function<void(const std::string& content)> make;
    };
    const Change changes[] = {
        {"replaced by a rename", [&](const std::string& content) {
             writeFile(tmp.file("next.ini"), content);
             ASSERT_EQ(::rename(tmp.file("next.ini").c_str(), path.c_str()), 0);
         }},
        {"rewritten in place", [&](const std::string& content) { writeFile(path, content); }},
        {"rewritten in place and dated back", [&](const std::string& content) {
             writeFile(path, content);
             dateBack(path, 3600);
         }},
    };
    int value = 1;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Rewrites of the same size, one right after the other.
        for (int i = 0; i < 20; ++i) {
            value = value % 9 + 1;
            change.make("[s]\nk=" + std::to_string(value) + "\n");
            ASSERT_EQ(ini.readString("s", "k", ""), std::to_string(value));
        }
    }
    // A write through another engine object, as another module makes it.
    ASSERT_TRUE(IniFile(path).writeString("s", "k", "written"));
    EXPECT_EQ(ini.readString("s", "k", ""), "written");
    std::filesystem::remove(path);
    EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt");
}

namespace {

// Counts the saves of one file: each is a finished temporary file renamed
// over its name, which inotify reports as it happens. The moves away from
// the temporary names are watched too, since inotify folds events alike
// that follow each other into one.
class SaveCounter {
public:
    SaveCounter(const std::string& folder, std::string fileName)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_fileName(std::move(fileName))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    }
    ~SaveCounter() { ::close(m_fd); }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    // The saves since the last call.
    int take()
    {
        int saves = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_fileName == event->name)
                    ++saves;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return saves;
    }

private:
    int m_fd;
    std::string m_fileName;
};

} // namespace

TEST(IniFile, SeveralKeysAreWrittenWithOneRewriteOrNotAtAll)
{
    testsupport::TempDir tmp;
    IniFile ini(tmp.file("version.ini"));
    SaveCounter saves(tmp.path(), "version.ini");
    ASSERT_TRUE(ini.writeString("Version", "current_version_code", "1.0.0.0"));
    EXPECT_EQ(saves.take(), 1);
    ASSERT_TRUE(ini.writeStrings("Version", {{"current_version_code", "1.1.1.0"},
                                             {"new_version_code", "1.2.0.0"},
                                             {"new_version_force", "1"}}));
    EXPECT_EQ(saves.take(), 1);
    EXPECT_EQ(readFile(ini.path()),
              "[Version]\ncurrent_version_code=1.1.1.0\nnew_version_code=1.2.0.0\nnew_version_force=1\n");
    // One refused value and nothing is written.
    const std::string kept = readFile(ini.path());
    EXPECT_FALSE(ini.writeStrings("Version", {{"new_version_code", "1.3.0.0"}, {"new_version_description", "a\nb"}}));
    EXPECT_FALSE(ini.writeStrings("Version", {{"new_version_code", "1.3.0.0"}, {"bad=key", "x"}}));
    EXPECT_EQ(saves.take(), 0);
    EXPECT_EQ(readFile(ini.path()), kept);
}
