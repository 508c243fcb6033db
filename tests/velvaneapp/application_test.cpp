// The program with the real application library: the update gate finds
// libhostshell.so beside it and runs the application, which lets one
// instance per user run. The application then waits at its login window
// (or at its tip for a second instance) for a person, who is not there:
// the test ends it once it has seen it come so far.
#include "launch.h"
#include "polluntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;
using velvaneapptest::AppLibrary;
using velvaneapptest::Launch;
using velvaneapptest::logHasInOrder;

namespace {

// The lock a running instance holds, as long as the object lives.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(m_fd, 0) << path;
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

bool waitForText(const std::function<std::string()>& read, const std::string& text)
{
    return testsupport::pollUntil([&] { return read().find(text) != std::string::npos; }, 60s,
                                  [] { std::this_thread::sleep_for(50ms); });
}

} // namespace

TEST(Application, TheGateRunsTheApplicationLibraryBesideIt)
{
    Launch launch(AppLibrary::Real);
    auto child = launch.start();
    ASSERT_TRUE(waitForText([&] { return launch.log(); }, "LoginLogic::start autoLogin = 1")) << launch.log();
    EXPECT_TRUE(child->running()) << "it waits at its login window";
    child->kill();
    EXPECT_TRUE(logHasInOrder(launch.log(), {
                                                "velvaneapp.exe start...",
                                                "  exeName=velvaneapp.exe  libhostshell.so DLL_PROCESS_ATTACH  start...",
                                                "UpdateEntry::_startVelvane load hostshell.dll ok",
                                                "Application::start littleEndian = 1",
                                                // Without the broadcast facade it runs all the same.
                                                "libcastkit.so, library = 0, castkit = 0",
                                                "LoginLogic::start autoLogin = 1",
                                            }))
        << launch.log();
}

// SIGTERM (a desktop's logout or shutdown), SIGINT (Ctrl-C) and SIGHUP
// (the terminal closed) end the program as its own quit does, not at once:
// the application stops, the program writes its last line and ends with 0,
// within the 5 s a desktop waits before it kills.
TEST(Application, ASignalEndsTheProgramAsItsQuitDoes)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        // The program inherits what this process ignores: a desktop ignores none.
        std::signal(signalNumber, SIG_DFL);
        Launch launch(AppLibrary::Real);
        auto child = launch.start();
        ASSERT_TRUE(waitForText([&] { return launch.log(); }, "LoginLogic::start autoLogin = 1")) << launch.log();
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(child->pid(), signalNumber), 0);
        ASSERT_TRUE(child->wait(30s)) << launch.log();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
        EXPECT_TRUE(child->exited()) << "ended by the signal";
        EXPECT_EQ(child->exitCode(), 0);
        EXPECT_TRUE(logHasInOrder(launch.log(), {"Application::quitExe errorCode = 0", "Sdk::stop",
                                                 "mainEntry retCode = 0", "velvaneapp.exe end with retCode = 0"}))
            << launch.log();
    }
}

TEST(Application, OneInstancePerUser)
{
    struct Case {
        const char* name;
        bool heldBySameUser;
        bool heldByOtherUser;
        bool leftoverLockFile;
        bool runs;
    };
    const Case cases[] = {
        {"first start", false, false, false, true},
        {"this user's instance runs", true, false, false, false},
        {"another user's instance runs", false, true, false, true},
        {"a crashed instance left its lock file", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch(AppLibrary::Real);
        Launch otherUser(AppLibrary::Fake);
        const std::string lockFile = "/velvaneapp.lock";
        std::filesystem::create_directories(launch.dataFolder());
        std::filesystem::create_directories(otherUser.dataFolder());
        std::unique_ptr<HeldLock> held;
        if (c.heldBySameUser)
            held = std::make_unique<HeldLock>(launch.dataFolder() + lockFile);
        if (c.heldByOtherUser)
            held = std::make_unique<HeldLock>(otherUser.dataFolder() + lockFile);
        if (c.leftoverLockFile)
            testsupport::writeFile(launch.dataFolder() + lockFile, "");

        auto child = launch.start();
        if (c.runs) {
            EXPECT_TRUE(waitForText([&] { return launch.log(); }, "Application::start")) << launch.log();
        } else {
            // The tip, also where the program was started from.
            EXPECT_TRUE(waitForText([&] { return child->standardError(); }, "velvaneapp: only one instance can run\n"))
                << child->standardError();
            EXPECT_EQ(launch.log().find("Application::start"), std::string::npos) << launch.log();
        }
        child->kill();
    }
}

// A folder at the lock's place: the program says so where it was started
// and in its log, and starts nothing (its tip then waits for a person).
TEST(Application, AFolderAtTheLocksPlaceStopsTheStart)
{
    Launch launch(AppLibrary::Real);
    const std::string lockFile = launch.dataFolder() + "/velvaneapp.lock";
    std::filesystem::create_directories(lockFile);
    auto child = launch.start();
    EXPECT_TRUE(waitForText([&] { return child->standardError(); },
                            "velvaneapp: the program cannot start: " + lockFile + " is not a file, please remove it\n"))
        << child->standardError();
    EXPECT_TRUE(waitForText([&] { return launch.log(); },
                            ":error mainEntry single instance error: " + lockFile + " is not a file"))
        << launch.log();
    EXPECT_EQ(launch.log().find("Application::start"), std::string::npos) << launch.log();
    child->kill();
    EXPECT_TRUE(std::filesystem::is_directory(lockFile));
}

// XDG_DATA_HOME names a file: no data folder can be made. The program says
// so where it was started (and in its tip, which then waits for a person),
// and starts nothing; it once ended at once with 0 and said nothing.
TEST(Application, ADataFolderThatCannotBeMadeIsTold)
{
    Launch launch(AppLibrary::Real);
    testsupport::writeFile(launch.dataHome(), "not a folder");
    auto child = launch.start();
    EXPECT_TRUE(waitForText([&] { return child->standardError(); },
                            "velvaneapp: the program cannot start: its data folder " + launch.dataFolder() +
                                " cannot be made or written (Not a directory)\n"))
        << child->standardError();
    EXPECT_TRUE(child->running()) << "its tip waits for a person";
    child->kill();
}
