// The program installed without the web page control's library
// (libwebbrowser.so), as on a system without Qt WebEngine: velvaneapp runs
// under the sandbox of `make run` on a private X display, the anchor logs
// in by typing, and the started program at rest holds nothing of Qt
// WebEngine: the library is not mapped, and neither its threads nor those
// of the software OpenGL renderer it brought along run.
#include "programsteps.h"
#include "x11desk.h"

#include "childprocess.h"
#include "installcopy.h"
#include "polluntil.h"
#include "tempdir.h"
#include "testpaths.h"
#include "xvfbserver.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

const char* const kWebLibrary = "libwebbrowser.so";
constexpr auto kLogWait = 30s;

std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/kx/zolive";
}

std::string applicationLog()
{
    return testsupport::readFile(dataFolder() + "/log/velvaneapp.log");
}

QString outputDir()
{
    const QString dir = qEnvironmentVariable("PROGRAM_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// The process whose program file is `program`; 0 when none runs.
pid_t processOf(const std::string& program)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() == program)
            return pid_t(std::stoi(name));
    }
    return 0;
}

std::vector<std::string> threadNamesOf(pid_t pid)
{
    std::vector<std::string> names;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::string name = testsupport::readFile(entry.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

} // namespace

TEST(ProgramWithoutWebPages, StartsLogsInAndHoldsNoWebEngine)
{
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.isRunning());
    testsupport::TempDir work;
    testsupport::InstallCopy install;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::productBinDir(), error)) {
        const std::string name = entry.path().filename().string();
        if (name != "config.ini" && name != kWebLibrary) {
            ASSERT_TRUE(install.addProductFile(name)) << name;
        }
    }
    ASSERT_FALSE(std::filesystem::exists(install.file(kWebLibrary)));
    const std::string program = install.file("velvaneapp");
    testsupport::ChildProcess sandbox(
        {testsupport::testBinDir() + "/velvane_sandbox", "--install", install.folder(), "--work", work.file("sandbox"),
         "--", program},
        work.path(), {"DISPLAY=" + xvfb.display(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(sandbox.started());
    const auto diagnose = [&] {
        return "sandbox output:\n" + sandbox.standardOutput() + sandbox.standardError() + "\napplication log:\n" +
               applicationLog();
    };

    programtest::X11Desk desk(xvfb.display());
    ASSERT_TRUE(desk.isOpen());
    const programtest::LoginResult login = programtest::logIn(desk, "demo", "demo1234", outputDir());
    ASSERT_TRUE(login.failure.empty()) << login.failure << "\n" << diagnose();
    // Logged in: the platform's profile of the anchor has arrived.
    ASSERT_TRUE(testsupport::pollUntil(
        [] { return applicationLog().find("ServerEvent::S2C_AnchorInfoResp is_anchor = 1") != std::string::npos; },
        kLogWait, [] { std::this_thread::sleep_for(100ms); }))
        << diagnose();
    EXPECT_TRUE(programtest::photograph(desk, login.mainWindow, outputDir(), QStringLiteral("main.png")));

    const pid_t pid = processOf(program);
    ASSERT_NE(pid, 0);
    const std::string maps = testsupport::readFile("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libQt6WebEngineCore"), std::string::npos) << "Qt WebEngine is loaded";
    EXPECT_EQ(maps.find("libQt6Quick"), std::string::npos) << "Qt Quick, which Qt WebEngine draws with, is loaded";
    std::string strangers;
    for (const std::string& name : threadNamesOf(pid)) {
        if (name.rfind("llvmpipe-", 0) == 0 || name.rfind("Chrome_", 0) == 0 || name.find("WebEngine") != name.npos)
            strangers += name + " ";
    }
    EXPECT_EQ(strangers, "") << "threads of Qt WebEngine or of the software OpenGL renderer";
    // Nothing wanted the control, so nothing tried to load it.
    EXPECT_EQ(applicationLog().find("WebBrowserLibrary"), std::string::npos);

    ::kill(pid, SIGTERM);
    EXPECT_TRUE(sandbox.wait(30s)) << diagnose();
}
