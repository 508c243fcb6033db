#include "logfile.h"
#include "logger.h"
#include "platformlog.h"

#include "polluntil.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kStamp = "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                           "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}: [0-9]{1,3} ";

// Splits a log into lines at CR LF; every line must end with one.
std::vector<std::string> linesOf(const std::string& content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = content.find("\r\n"); end != std::string::npos; end = content.find("\r\n", start)) {
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, content.size()) << "the log does not end with CR LF";
    return lines;
}

size_t utf8Chars(const std::string& text)
{
    size_t chars = 0;
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    return chars;
}

long long fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A sparse file of the given size that starts with `marker`.
void makeFile(const std::string& path, long long size, const std::string& marker)
{
    writeFile(path, marker);
    if (size > static_cast<long long>(marker.size())) {
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    }
}

} // namespace

// The module's own log: one per process, so every check on it lives here.
TEST(Logger, ModuleLogLinesAndInitOnce)
{
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/kx/zolive";
    const std::string path = data + "/log/logwriter_test.log";
    EXPECT_FALSE(Logger::instance().isOpen());
    logInfo("dropped before the file is open");
    kxplat::logPlatformError("IniFile::load dropped too");

    ASSERT_EQ(moduleLogPath(ModuleLog::Castkit), data + "/log/logwriter_test-castkit.log");
    ASSERT_TRUE(initModuleLog(ModuleLog::Application));
    EXPECT_FALSE(Logger::instance().init(data + "/log/other.log"));  // the first file stays in use
    EXPECT_FALSE(initModuleLog(ModuleLog::Castkit));

    logSeparator();
    logInfo("UpdateEntry::start bEnable = %d", 1);
    logWarning("Scenemix::init width = %d", 1280);
    logError("CDLLHelper::LoadDll LoadLibrary fail!, strSdkPath=%s", "/opt/x");
    Logger::instance().logText(LogLevelFatal, "fatal text");
    Logger::instance().logText(LogLevelDebug, "debug text");
    Logger::instance().logText(7, "level seven");
    logInfo("%s", "\xE4\xB8\xBB\xE6\x92\xAD \xE4\xBD\xA0\xE5\xA5\xBD");  // Chinese, stored as UTF-8
    logInfo("%s", std::string(5000, 'x').c_str());
    logInfo("%s", [] {
        std::string wide;
        for (int i = 0; i < 5000; ++i)
            wide += "\xE4\xB8\xAD";
        return wide;
    }().c_str());
    logInfo("after the long ones");
    // What the module's platform layer did to a settings file.
    kxplat::logPlatformError("IniFile::writeStrings %s would hold %d bytes", "/x/config.ini", 1048599);

    EXPECT_FALSE(readFile(path).empty());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((data + "/log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fileSize(data + "/log/other.log"), -1);

    const std::string content = readFile(path);
    EXPECT_NE(content.find(":info \r\n\r\n" + std::string(89, '-') + "\r\n\r\n"), std::string::npos);
    const std::vector<std::string> lines = linesOf(content);
    ASSERT_EQ(lines.size(), 15u);  // the separator adds three rows

    const std::string ids = "\\[" + std::to_string(::getpid()) + "\\] \\[" + std::to_string(::getpid()) + "\\] ";
    const std::string expected[] = {
        ":info ",
        "",
        std::string(89, '-'),
        "",
        ":info UpdateEntry::start bEnable = 1",
        ":warning Scenemix::init width = 1280",
        ":error CDLLHelper::LoadDll LoadLibrary fail!, strSdkPath=/opt/x",
        ":fatal fatal text",
        ":debug debug text",
        ":info level seven",
        ":info \xE4\xB8\xBB\xE6\x92\xAD \xE4\xBD\xA0\xE5\xA5\xBD",
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        if (i >= 1 && i <= 3) {
            EXPECT_EQ(lines[i], expected[i]);
            continue;
        }
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(kStamp + ids + std::regex_replace(
                                                              expected[i], std::regex("[.^$|()\\[\\]{}*+?\\\\]"),
                                                              "\\$&"))))
            << lines[i];
    }

    // Overlong lines are cut after 4091 characters past the date, line break
    // included, and counted in characters, not bytes.
    for (size_t i : {size_t{11}, size_t{12}}) {
        const std::string tail = lines[i].substr(lines[i].find(':', 20) + 1) + "\r\n";
        EXPECT_EQ(utf8Chars(tail), LogFile::kMaxTailChars) << i;
    }
    EXPECT_NE(lines[12].find("\xE4\xB8\xAD\xE4\xB8\xAD"), std::string::npos);
    EXPECT_TRUE(std::regex_match(lines[13], std::regex(kStamp + ids + ":info after the long ones")));
    EXPECT_TRUE(std::regex_match(lines[14], std::regex(kStamp + ids +
                                                       ":error IniFile::writeStrings /x/config.ini would hold "
                                                       "1048599 bytes")));
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = formatLogText(fmt, args);
    va_end(args);
    return text;
}

TEST(Logger, FormatsAndCutsMessages)
{
    struct Case {
        unsigned level;
        const char* prefix;
    };
    const Case cases[] = {{0, ":info "}, {1, ":warning "}, {2, ":error "}, {3, ":fatal "},
                          {4, ":debug "}, {5, ":info "},   {7, ":info "}};
    for (const Case& c : cases)
        EXPECT_STREQ(Logger::levelPrefix(c.level), c.prefix) << c.level;

    EXPECT_EQ(format("a = %d, b = %s, c = %lld", 7, "x", 1LL << 40), "a = 7, b = x, c = 1099511627776");
    EXPECT_EQ(format("%s", std::string(5000, 'y').c_str()).size(), Logger::kMaxMessageChars);
}

TEST(LogFile, RotatesOnlyOverTheLimitAtOpen)
{
    constexpr long long limit = LogFile::kRotateSizeBytes;
    struct Case {
        const char* name;
        long long size;  // -1: no log file
        bool withBackups;
        bool rotated;
    };
    const Case cases[] = {
        {"missing", -1, false, false},
        {"at the limit", limit, true, false},
        {"one byte over", limit + 1, true, true},
        {"over, no backups yet", limit + 1, false, true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir tmp;
        const std::string path = tmp.file("log/app.log");
        ASSERT_EQ(::mkdir(tmp.file("log").c_str(), 0700), 0);
        if (c.size >= 0)
            makeFile(path, c.size, "current");
        if (c.withBackups) {
            writeFile(path + ".bk", "previous");
            writeFile(path + ".bk.bk", "oldest");
        }
        {
            LogFile file;
            ASSERT_TRUE(file.open(path)) << c.name;
            ASSERT_TRUE(file.open(path)) << c.name;  // already open: nothing changes
            EXPECT_GT(file.writeLine(":info hello"), 0) << c.name;
        }
        const std::string content = readFile(path);
        if (!c.rotated) {
            // The old text stays and the new line follows it.
            const size_t before = static_cast<size_t>(std::max(c.size, 0LL));
            ASSERT_GT(content.size(), before) << c.name;
            EXPECT_EQ(linesOf(content.substr(before)).size(), 1u) << c.name;
            if (c.size >= 0) {
                EXPECT_EQ(content.substr(0, 7), "current") << c.name;
            }
            if (c.withBackups) {
                EXPECT_EQ(readFile(path + ".bk"), "previous");
                EXPECT_EQ(readFile(path + ".bk.bk"), "oldest");
            }
        } else {
            EXPECT_EQ(linesOf(content).size(), 1u) << c.name;  // a fresh file
            EXPECT_EQ(fileSize(path + ".bk"), c.size) << c.name;
            EXPECT_EQ(readFile(path + ".bk").substr(0, 7), "current");
            EXPECT_EQ(fileSize(path + ".bk.bk"), c.withBackups ? 8 : -1) << c.name;
            if (c.withBackups) {
                EXPECT_EQ(readFile(path + ".bk.bk"), "previous") << c.name;
            }
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (c.size < 0 || c.rotated) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
        }
    }
}

TEST(LogFile, CreatesItsFolderAndFailsCleanly)
{
    testsupport::TempDir tmp;
    LogFile file;
    EXPECT_EQ(file.writeLine("nothing open"), 0);
    ASSERT_TRUE(file.open(tmp.file("a/b/log/x.log")));
    struct stat st {};
    ASSERT_EQ(::stat(tmp.file("a/b/log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    writeFile(tmp.file("plain"), "a file where a folder should be");
    LogFile blocked;
    EXPECT_FALSE(blocked.open(tmp.file("plain/log/x.log")));
    EXPECT_EQ(blocked.writeLine("dropped"), 0);
}

// Lines of several writers (modules) on one file stay whole.
TEST(LogFile, ConcurrentWritersNeverInterleave)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("shared.log");
    LogFile first;
    LogFile second;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(path));

    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            LogFile& file = (t % 2) ? second : first;
            const std::string text = ":info " + std::string(static_cast<size_t>(100 + t * 900), static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                file.writeLine(text);
        });
    }
    for (std::thread& t : threads)
        t.join();

    const std::vector<std::string> lines = linesOf(readFile(path));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // std::regex recurses per character, so only the head goes through it.
    const std::regex head(kStamp + "\\[[0-9]+\\] \\[[0-9]+\\] :info ");
    for (const std::string& line : lines) {
        const size_t at = line.find(":info ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_TRUE(std::regex_match(line.substr(0, at + 6), head)) << line.substr(0, 80);
        const std::string body = line.substr(at + 6);
        ASSERT_FALSE(body.empty());
        const int t = body[0] - 'a';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 80);
        EXPECT_EQ(body, std::string(static_cast<size_t>(100 + t * 900), body[0]));
    }
}

namespace {

// Opens `path` on a thread of its own, so that an open that blocks (a pipe
// with no reader) shows as a failed wait rather than a hung test; such a
// pipe is then opened for reading to let the open go on.
bool openWithin(LogFile& file, const std::string& path, bool& opened)
{
    std::atomic<bool> done{false};
    std::thread opener([&] {
        opened = file.open(path);
        done = true;
    });
    const bool inTime = testsupport::pollUntil([&] { return done.load(); }, 5000);
    if (!inTime) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        opener.join();
        if (reader >= 0)
            ::close(reader);
    } else {
        opener.join();
    }
    return inTime;
}

// The lines of a log that a writer wrote (those with its text), in order.
std::vector<std::string> linesWith(const std::string& content, const std::string& text)
{
    std::vector<std::string> found;
    size_t start = 0;
    for (size_t end = content.find("\r\n"); end != std::string::npos; end = content.find("\r\n", start)) {
        const std::string line = content.substr(start, end - start);
        if (line.find(text) != std::string::npos)
            found.push_back(line);
        start = end + 2;
    }
    return found;
}

// A log of `size` bytes, mostly a hole, ending in a line break.
void makeLogOfSize(const std::string& path, long long size)
{
    writeFile(path, "current\r\n");
    ASSERT_EQ(::truncate(path.c_str(), size - 2), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\r\n", 2), 2);
    ::close(fd);
}

} // namespace

// Something that is no file of ours at the log's place: the module logs
// nothing, the start goes on at once, and what is there stays as it was.
TEST(LogFile, AnOddFileAtTheLogsPlaceLeavesLoggingOffAndIsLeftAlone)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("log/velvaneapp.log");
    const std::string elsewhere = tmp.file("elsewhere");
    struct Case {
        const char* name;
        std::function<void()> place;
        std::function<bool()> untouched;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [&] {
             struct stat st {};
             return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         [&] {
             struct stat st {};
             return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
         }},
        {"a link to a file",
         [&] {
             writeFile(elsewhere, "not a log");
             ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
         },
         [&] { return readFile(elsewhere) == "not a log"; }},
        {"a link to nothing", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0); },
         [&] { return ::access(elsewhere.c_str(), F_OK) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp.file("log"));
        std::filesystem::remove(elsewhere);
        ASSERT_EQ(::mkdir(tmp.file("log").c_str(), 0700), 0);
        c.place();
        LogFile file;
        bool opened = true;
        ASSERT_TRUE(openWithin(file, path, opened)) << "the open waited";
        EXPECT_FALSE(opened);
        EXPECT_EQ(file.writeLine(":info dropped"), 0);
        EXPECT_TRUE(c.untouched());
        // Nothing was moved away in its place.
        EXPECT_FALSE(std::filesystem::exists(path + ".bk"));
    }
}

// A file that passes its size while it is written is rotated as at a start
// (.bk, .bk.bk), by one of its writers; the others follow to the new file,
// and no line is lost or cut.
TEST(LogFile, AFileThatPassesItsSizeWhileWrittenIsRotatedOnce)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("app.log");
    const long long limit = LogFile::kRotateSizeBytes;
    makeLogOfSize(path, limit - 100000);
    writeFile(path + ".bk", "previous");
    writeFile(path + ".bk.bk", "oldest");

    constexpr int kWriters = 3;
    constexpr int kLines = 4000;
    std::vector<std::unique_ptr<LogFile>> files;
    for (int w = 0; w < kWriters; ++w) {
        files.push_back(std::make_unique<LogFile>());
        ASSERT_TRUE(files.back()->open(path));
    }
    // Each writer is a module on a thread of its own, all at once.
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kLines; ++i)
                files[static_cast<size_t>(w)]->writeLine(":info writer " + std::to_string(w) + " line " +
                                                         std::to_string(i) + " " + std::string(80, 'x'));
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A writer that has not looked since the rotation does so within its next bytes.
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < 1000; ++i)
            files[static_cast<size_t>(w)]->writeLine(":info writer " + std::to_string(w) + " after " +
                                                     std::to_string(i) + " " + std::string(80, 'x'));
    }

    const std::string current = readFile(path);
    const std::string backup = readFile(path + ".bk");
    // Rotated once: the big file is the backup, the former backup the older one.
    EXPECT_EQ(backup.substr(0, 7), "current");
    EXPECT_GT(static_cast<long long>(backup.size()), limit);
    EXPECT_LT(static_cast<long long>(backup.size()), limit + kWriters * LogFile::kFollowEveryBytes + 1000000);
    EXPECT_EQ(readFile(path + ".bk.bk"), "previous");
    EXPECT_LT(static_cast<long long>(current.size()), limit);
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE(w);
        const std::string mark = "writer " + std::to_string(w) + " ";
        std::vector<std::string> lines = linesWith(backup, mark);
        const std::vector<std::string> later = linesWith(current, mark);
        lines.insert(lines.end(), later.begin(), later.end());
        ASSERT_EQ(lines.size(), static_cast<size_t>(kLines + 1000));
        for (int i = 0; i < kLines; ++i)
            ASSERT_NE(lines[static_cast<size_t>(i)].find(mark + "line " + std::to_string(i) + " " + std::string(80, 'x')),
                      std::string::npos);
        // Its last lines went to the new file.
        ASSERT_FALSE(later.empty());
        EXPECT_NE(later.back().find(mark + "after 999 "), std::string::npos);
    }
}

// The file at the log's name is no longer the one open: someone deleted it,
// or put another file or a link in its place, while the program runs. The
// writer goes where the name leads, as at open: into a new file there, and
// nowhere when a link stands there (never through it). It never writes on
// into the old file, out of sight and never rotated again.
TEST(LogFile, AWriterFollowsItsNameWhenTheFileIsDeletedOrReplaced)
{
    struct Case {
        const char* name;
        // Changes what the name holds; `elsewhere` is a file outside the log folder.
        std::function<void(const std::string& path, const std::string& elsewhere)> change;
        bool logsOn;
        bool makesTheFile;  // the writer creates the new file (0600)
    };
    const auto replaceBy = [](const std::string& path, const std::function<void(const std::string&)>& make) {
        const std::string next = path + ".next";
        make(next);
        ASSERT_EQ(::rename(next.c_str(), path.c_str()), 0);
    };
    const Case cases[] = {
        {"deleted", [](const std::string& path, const std::string&) { ASSERT_EQ(::unlink(path.c_str()), 0); }, true,
         true},
        {"deleted with its folder",
         [](const std::string& path, const std::string&) {
             std::filesystem::remove_all(std::filesystem::path(path).parent_path());
         },
         true, true},
        {"replaced by another file",
         [&](const std::string& path, const std::string&) {
             replaceBy(path, [](const std::string& next) { writeFile(next, "other\r\n"); });
         },
         true, false},
        {"replaced by a link to a file",
         [&](const std::string& path, const std::string& elsewhere) {
             writeFile(elsewhere, "not a log");
             replaceBy(path, [&](const std::string& next) { ASSERT_EQ(::symlink(elsewhere.c_str(), next.c_str()), 0); });
         },
         false, false},
        {"replaced by a link to nothing",
         [&](const std::string& path, const std::string& elsewhere) {
             replaceBy(path, [&](const std::string& next) { ASSERT_EQ(::symlink(elsewhere.c_str(), next.c_str()), 0); });
         },
         false, false},
    };
    const std::string padding(1000, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir tmp;
        const std::string path = tmp.file("log/app.log");
        const std::string elsewhere = tmp.file("elsewhere");
        const std::string old = tmp.file("old.log");  // the first file, still in sight for the test
        LogFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_GT(file.writeLine(":info before"), 0);
        ASSERT_EQ(::link(path.c_str(), old.c_str()), 0);
        c.change(path, elsewhere);
        if (testing::Test::HasFatalFailure())
            continue;
        const std::string elsewhereBefore = std::filesystem::exists(elsewhere) ? readFile(elsewhere) : "<none>";

        // The writer looks at its name after a few KiB of lines (or a second).
        const auto followed = [&] {
            if (!c.logsOn)
                return file.writeLine(":info during " + padding) == 0;
            file.writeLine(":info during " + padding);
            struct stat st {};
            return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && readFile(path).find(":info during") !=
                                                                                  std::string::npos;
        };
        bool done = false;
        for (int i = 0; i < 1000 && !done; ++i)
            done = followed();
        if (!done) {
            ADD_FAILURE() << "the writer did not follow its name";
            continue;
        }
        const long long oldSize = fileSize(old);

        const int written = file.writeLine(":info after");
        EXPECT_EQ(fileSize(old), oldSize) << "a line went into the old file";
        EXPECT_EQ(std::filesystem::exists(elsewhere) ? readFile(elsewhere) : "<none>", elsewhereBefore)
            << "a line went through the link";
        if (c.logsOn) {
            EXPECT_GT(written, 0);
            EXPECT_EQ(linesWith(readFile(path), ":info after").size(), 1u);
            if (c.makesTheFile) {
                struct stat st {};
                ASSERT_EQ(::lstat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
            }
        } else {
            EXPECT_EQ(written, 0);
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it was";
        }
    }
}
