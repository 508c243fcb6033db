// The program end to end: a copy of velvaneapp and libupdate.so with a fake
// application library beside it, started as a child process.
#include "launch.h"
#include "polluntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::writeFile;
using velvaneapptest::AppLibrary;
using velvaneapptest::Launch;
using velvaneapptest::logHasInOrder;

namespace {

std::string versionFile(const std::string& current, const std::string& offered, const std::string& force)
{
    return "[Version]\n"
           "current_version_code=" + current + "\n"
           "new_version_code=" + offered + "\n"
           "new_version_url=https://download.example.invalid/velvane-setup\n"
           "new_version_description=first|second|\n"
           "new_version_force=" + force + "\n";
}

} // namespace

TEST(Gate, DecidesFromTheOfferedVersion)
{
    struct Case {
        const char* offered;
        const char* force;
        bool window;
    };
    const Case cases[] = {
        {"1.1.1.1", "1", true},
        {"2.0.0.0", "1", true},
        {"1.1.1.1", "0", false},
        {"1.1.1.1", "true", false},  // only "1" forces
        {"1.1.1.0", "1", false},     // the same version
        {"1.0.2.0", "1", false},     // older: the first unequal part decides
        {"1.2", "1", false},         // not four parts
        {"1.1.1.x", "1", false},     // not a number
        {"", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " force " + c.force);
        Launch launch(AppLibrary::Fake);
        // The stored current version is an old one: the program writes its own.
        writeFile(launch.versionIni(), versionFile("1.0.0.0", c.offered, c.force));
        auto child = launch.start();
        if (c.window) {
            // The window waits for the user; the decision is in the log.
            EXPECT_TRUE(testsupport::pollUntil(
                [&] { return launch.log().find("UpdateEntry::start bEnable = 0") != std::string::npos; }, 20s));
            EXPECT_TRUE(child->running());
            child->kill();
            EXPECT_EQ(launch.record(), "");  // the application library was never loaded
        } else {
            ASSERT_TRUE(child->wait(20s));
            EXPECT_EQ(child->exitCode(), 0) << child->standardError();
            EXPECT_NE(launch.log().find("UpdateEntry::start bEnable = 1"), std::string::npos);
            EXPECT_EQ(launch.record(), "attached\nargc=1\n" + launch.program() + "\n");
        }
        // Every start records the program's version and keeps the offered keys.
        EXPECT_EQ(readFile(launch.versionIni()),
                  versionFile("1.1.1.0", c.offered, std::string(c.force) == "1" ? "1" : "0"));
    }
}

TEST(Gate, StartsTheApplicationWithTheArgumentsUnchanged)
{
    Launch launch(AppLibrary::Fake);
    auto child = launch.start({"-code:100", "two words", "\xE4\xB8\xAD\xE6\x96\x87", ""});
    ASSERT_TRUE(child->wait(20s));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_EQ(launch.record(), "attached\nargc=5\n" + launch.program() +
                                   "\n-code:100\ntwo words\n\xE4\xB8\xAD\xE6\x96\x87\n\n");

    // A missing version.ini is created with the built-in version.
    EXPECT_EQ(readFile(launch.versionIni()), "[Version]\n"
                                             "current_version_code=1.1.1.0\n"
                                             "new_version_code=\n"
                                             "new_version_url=\n"
                                             "new_version_description=\n"
                                             "new_version_force=0\n");
    struct stat st {};
    ASSERT_EQ(::stat(launch.versionIni().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // update opens the log when it is attached, before the launcher's main.
    EXPECT_TRUE(logHasInOrder(launch.log(), {
                                                ":info   exeName=velvaneapp.exe  update.dll DLL_PROCESS_ATTACH  start...\r\n",
                                                ":info \r\n\r\n" + std::string(89, '-') + "\r\n\r\n",
                                                ":info velvaneapp.exe start...\r\n",
                                                ":info UpdateEntry::start bEnable = 1\r\n",
                                                ":info UpdateEntry::_startVelvane load hostshell.dll ok\r\n",
                                                ":info velvaneapp.exe end with retCode = 0\r\n",
                                            }))
        << launch.log();
}

// The application's own results (a quit, a logout's 100) end the program
// with 0; only a start the application refused ends it with that code.
TEST(Gate, PassesOnOnlyARefusedStart)
{
    const struct {
        const char* argument;
        int exitCode;
    } cases[] = {{"--return=0", 0}, {"--return=100", 0}, {"--return=42", 0}, {"--return=2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Launch launch(AppLibrary::Fake);
        auto child = launch.start({c.argument});
        ASSERT_TRUE(child->wait(20s));
        EXPECT_EQ(child->exitCode(), c.exitCode);
        EXPECT_TRUE(logHasInOrder(launch.log(), {":info velvaneapp.exe end with retCode = "
                                                 + std::to_string(c.exitCode) + "\r\n"}))
            << launch.log();
    }
}

TEST(Gate, ReportsAMissingApplicationLibrary)
{
    struct Case {
        AppLibrary library;
        const char* logLine;
        const char* message;
    };
    const Case cases[] = {
        {AppLibrary::Missing, "UpdateEntry::_startVelvane hMainModule is null, errodCode = error code = ",
         "velvaneapp: application library missing: "},
        {AppLibrary::WithoutEntry, "UpdateEntry::_startVelvane mainEntryFunc is null, errodCode = error code = ",
         "velvaneapp: application library has no mainEntry: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Launch launch(c.library);
        auto child = launch.start({"ignored"});
        ASSERT_TRUE(child->wait(20s));
        EXPECT_EQ(child->exitCode(), 1);
        EXPECT_NE(child->standardError().find(c.message), std::string::npos) << child->standardError();
        EXPECT_TRUE(logHasInOrder(launch.log(), {c.logLine, ":info velvaneapp.exe end with retCode = 1\r\n"}))
            << launch.log();
        EXPECT_EQ(launch.record().find("argc="), std::string::npos);
    }
}

// Something other than a file at the log's place: the program starts all
// the same, at once, without its log, and says so where it was started; a
// named pipe there once held it in a library's start code for good.
TEST(Gate, AnOddFileAtTheLogsPlaceNeitherHoldsNorStopsTheStart)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> place;
        mode_t type;
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, S_IFIFO},
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, S_IFDIR},
        {"a link", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }, S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch(AppLibrary::Fake);
        const std::string log = launch.logPath();
        std::filesystem::create_directories(launch.dataFolder() + "/log");
        c.place(log);
        auto child = launch.start();
        ASSERT_TRUE(child->wait(20s)) << "the start is held";
        EXPECT_EQ(child->exitCode(), 0) << child->standardError();
        EXPECT_EQ(launch.record(), "attached\nargc=1\n" + launch.program() + "\n");
        EXPECT_NE(child->standardError().find("velvaneapp: no log: " + log + " is not a file that can be written"),
                  std::string::npos)
            << child->standardError();
        struct stat st {};
        ASSERT_EQ(::lstat(log.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_FALSE(std::filesystem::exists(log + ".bk"));
    }
}
