// A crash inside the application leaves one dump and ends the process by
// the original signal.
#include "launch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <regex>

using namespace std::chrono_literals;
using testsupport::readFile;
using velvaneapptest::AppLibrary;
using velvaneapptest::Launch;
namespace fs = std::filesystem;

namespace {

// Gives bare names in sorted order. The error_code overload keeps a missing or unreadable folder
// from throwing: the list is then empty, and the caller's check on its size fails instead.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Permission bits only, without the file type. lstat looks at a link itself rather than its
// target, so a link standing in for a folder is not taken for that folder. A path that does not
// exist gives 0, which matches no mode expected here.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Builds the name in local time, with the suffix between the program's name and the extension:
// "-1" gives "...-velvaneapp-1.dmp".
std::string dumpNameAt(time_t when, const std::string& suffix = "")
{
    tm local {};
    ::localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
    return std::string(stamp) + "-velvaneapp" + suffix + ".dmp";
}

// The number after "<label>: " in the dump.
long long field(const std::string& dump, const std::string& label)
{
    // The leading newline ties the label to the start of a line, so the same words inside another
    // line do not match. The 3 skips that newline, the colon and the space: for "signal" the
    // number starts 6 + 3 = 9 characters after the match. A missing label gives -1.
    const size_t at = dump.find("\n" + label + ": ");
    return at == std::string::npos ? -1 : std::atoll(dump.c_str() + at + label.size() + 3);
}

} // namespace

TEST(CrashDump, WritesOneDumpAndEndsByTheSignal)
{
    struct Case {
        const char* argument;
        int signal;
        bool onOtherThread;
    };
    // One crash on a second thread and one on the main thread, by two different signals.
    const Case cases[] = {
        {"--crash-on-thread", SIGSEGV, true},
        {"--abort", SIGABRT, false},
    };
    const std::regex name("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-velvaneapp\\.dmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Launch launch(AppLibrary::Fake);
        const std::string folder = launch.tempDir() + "/kx";
        auto child = launch.start({c.argument});
        ASSERT_TRUE(child->wait(20s));
        ASSERT_TRUE(child->signaled()) << "status " << child->status();
        EXPECT_EQ(child->termSignal(), c.signal);

        // The folder is made on the first crash, closed to others.
        EXPECT_EQ(modeOf(folder), 0700u);
        const std::vector<std::string> dumps = filesIn(folder);
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_TRUE(std::regex_match(dumps[0], name)) << dumps[0];
        EXPECT_EQ(modeOf(folder + "/" + dumps[0]), 0600u);

        const std::string dump = readFile(folder + "/" + dumps[0]);
        EXPECT_EQ(field(dump, "signal"), c.signal);
        const long long pid = field(dump, "process id");
        const long long tid = field(dump, "thread id");
        EXPECT_GT(pid, 0);
        // On Linux the main thread's id equals the process id, so the two differ just when the
        // crash came from another thread.
        EXPECT_EQ(tid != pid, c.onOtherThread);
        for (const char* part : {"\nfault address: 0x", "\nregisters:\n", "\nbacktrace:\n", "\nmemory map:\n"})
            EXPECT_NE(dump.find(part), std::string::npos) << part;
        // The backtrace passes through the application library.
        const std::string trace = dump.substr(dump.find("\nbacktrace:\n"), dump.find("\nmemory map:\n") - dump.find("\nbacktrace:\n"));
        EXPECT_NE(trace.find("libhostshell.so"), std::string::npos) << trace;
        EXPECT_EQ(launch.log().find("CreateDumpFile fail"), std::string::npos);
    }
}

TEST(CrashDump, KeepsEarlierDumpsOfTheSameSecond)
{
    Launch launch(AppLibrary::Fake);
    const std::string folder = launch.tempDir() + "/kx";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Names for the next seconds are taken already.
    const time_t now = ::time(nullptr);
    std::vector<std::string> taken;
    // The clock is read before the child starts, so its crash falls in this second or a later one.
    // Ten names cover now to now + 9; a crash after that would find its plain name free, and the
    // check for "-1" below would fail.
    for (int s = 0; s < 10; ++s) {
        taken.push_back(dumpNameAt(now + s));
        testsupport::writeFile(folder + "/" + taken.back(), "earlier");
    }
    auto child = launch.start({"--crash-on-thread"});
    ASSERT_TRUE(child->wait(20s));
    EXPECT_TRUE(child->signaled());

    std::vector<std::string> fresh;
    // Splits the folder into the planted files, whose content must be unchanged, and whatever the
    // crash added.
    for (const std::string& file : filesIn(folder)) {
        if (std::find(taken.begin(), taken.end(), file) == taken.end())
            fresh.push_back(file);
        else
            EXPECT_EQ(readFile(folder + "/" + file), "earlier") << file;
    }
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(std::regex_match(fresh[0], std::regex(".*-velvaneapp-1\\.dmp"))) << fresh[0];
}

TEST(CrashDump, PassesOverAFolderThatIsNotOurs)
{
    Launch launch(AppLibrary::Fake);
    // Someone planted "kx" as a link to a folder of their choosing.
    const std::string elsewhere = launch.tempDir() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (launch.tempDir() + "/kx").c_str()), 0);

    auto child = launch.start({"--crash-on-thread"});
    ASSERT_TRUE(child->wait(20s));
    EXPECT_TRUE(child->signaled());
    // Nothing may be written through the link.
    EXPECT_TRUE(filesIn(elsewhere).empty());
    // The dump goes to a second folder name that ends in the user id. The child runs as the same
    // user, so this process's id gives the same name.
    const std::string own = launch.tempDir() + "/kx-" + std::to_string(::getuid());
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_EQ(filesIn(own).size(), 1u);
}

// No dump can be made (both private folder names are taken by files): the
// handler says so in the log, in the log's own line format.
TEST(CrashDump, ADumpThatCannotBeMadeIsLogged)
{
    Launch launch(AppLibrary::Fake);
    testsupport::writeFile(launch.tempDir() + "/kx", "not a folder");
    testsupport::writeFile(launch.tempDir() + "/kx-" + std::to_string(::getuid()), "not a folder");
    auto child = launch.start({"--crash-on-thread"});
    ASSERT_TRUE(child->wait(20s));
    EXPECT_TRUE(child->signaled());
    // A search, not a full match, since the log holds other lines too. The pattern ends in a
    // carriage return and newline, so the message must close its line.
    EXPECT_TRUE(std::regex_search(launch.log(), std::regex("[0-9]{4}: [0-9]{1,3} \\[[0-9]+\\] \\[[0-9]+\\] :error "
                                                           "MiniDump::writeMiniDumpInternal detail CreateDumpFile fail\r\n")))
        << launch.log();
}
