// The program under the sandbox as `make run` starts it, on a private X
// display with a tray host: the anchor logs in, logs out through the tray
// (注销) and logs in again in the login window the restarted program shows,
// within one run; the sandbox keeps its servers and config.ini for the
// second login and ends with the last program, when the anchor quits.
#include "programsteps.h"
#include "x11desk.h"

#include "childprocess.h"
#include "installcopy.h"
#include "loopback.h"
#include "polluntil.h"
#include "tempdir.h"
#include "testpaths.h"
#include "xvfbserver.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

using namespace std::chrono_literals;
using programtest::X11Desk;

namespace {

const char* const kAccount = "demo";
const char* const kPassword = "demo1234";
const char* const kTrayHost = "/usr/bin/trayer";
const std::string kConfig = "[Test]\non=0\n";
constexpr auto kWait = 60s;

QString outputDir(const char* step)
{
    const QString dir = qEnvironmentVariable("SANDBOX_SCREENSHOT_DIR", QDir::tempPath()) + "/" + step;
    QDir().mkpath(dir);
    return dir;
}

std::string applicationLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/velvaneapp.log");
}

bool waitForText(const std::function<std::string()>& read, const std::string& text, size_t from = 0)
{
    return testsupport::pollUntil([&] { return read().find(text, from) != std::string::npos; }, kWait,
                                  [] { std::this_thread::sleep_for(100ms); });
}

} // namespace

TEST(SandboxProgram, LogsOutAndInAgainWithinOneRun)
{
    testsupport::TempDir work;
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.isRunning());
    X11Desk desk(xvfb.display());
    ASSERT_TRUE(desk.isOpen());
    testsupport::ChildProcess trayHost({kTrayHost, "--edge", "top", "--align", "right", "--widthtype", "request",
                                        "--height", "24", "--transparent", "false", "--tint", "0x4080c0"},
                                       work.path(), {"DISPLAY=" + xvfb.display()});
    testsupport::InstallCopy install;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::productBinDir(), error)) {
        const std::string name = entry.path().filename().string();
        if (name != "config.ini") {
            ASSERT_TRUE(install.addProductFile(name)) << name;
        }
    }
    testsupport::writeFile(install.file("config.ini"), kConfig);

    // A developer's proxy in the environment (here one that refuses all)
    // stands between the program and no server of the sandbox.
    testsupport::ChildProcess sandbox({testsupport::testBinDir() + "/velvane_sandbox", "--install", install.folder(),
                                       "--work", work.file("sandbox"), "--", install.file("velvaneapp")},
                                      work.path(),
                                      {"DISPLAY=" + xvfb.display(), "QT_QPA_PLATFORM=xcb", "http_proxy=http://127.0.0.1:1",
                                       "https_proxy=http://127.0.0.1:1", "no_proxy=", "NO_PROXY="});
    const auto diagnose = [&] {
        const std::string log = applicationLog();
        return "sandbox:\n" + sandbox.standardOutput() + sandbox.standardError() + "\napplication log:\n" +
               log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    };

    const programtest::LoginResult first = programtest::logIn(desk, kAccount, kPassword, outputDir("first"));
    ASSERT_TRUE(first.failure.empty()) << first.failure << "\n" << diagnose();
    ASSERT_TRUE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1")) << diagnose();
    std::smatch api;
    const std::string announced = sandbox.standardOutput();
    ASSERT_TRUE(std::regex_search(announced, api, std::regex("platform on http://127\\.0\\.0\\.1:([0-9]+)")));
    const int apiPort = std::stoi(api[1]);

    // 注销: the program starts itself again, without logging in by itself.
    const size_t beforeLogout = applicationLog().size();
    ASSERT_TRUE(programtest::chooseFromTray(desk, 2)) << "no tray menu";
    ASSERT_TRUE(waitForText(applicationLog, "LoginLogic::on_logout_triggered bEnableQuit = 1", beforeLogout))
        << diagnose();
    ASSERT_TRUE(testsupport::pollUntil([&] { return !desk.isViewable(first.mainWindow); }, kWait))
        << "the main window stays after the logout\n" << diagnose();
    ASSERT_TRUE(waitForText([&] { return sandbox.standardOutput(); }, "the program started again after a logout"))
        << diagnose();
    ASSERT_TRUE(sandbox.running()) << diagnose();
    EXPECT_NE(testsupport::readFile(install.file("config.ini")).find("on=1"), std::string::npos)
        << "config.ini does not point at the sandbox for the second login";

    // The second login, in the login window that holds the last account:
    // what it holds is replaced, as a person does.
    const unsigned long login = desk.waitForWindow(programtest::kLoginTitle, programtest::kWindowWait);
    ASSERT_NE(login, 0u) << "no login window after the logout\n" << diagnose();
    std::this_thread::sleep_for(1s);
    programtest::photograph(desk, login, outputDir("second"), QStringLiteral("login-after-logout.png"));
    const QRect area = desk.geometry(login);
    desk.click(area.topLeft() + QPoint(programtest::kAccountRowX, programtest::kAccountRowY));
    programtest::replaceText(desk, kAccount);
    desk.press("Tab");
    programtest::replaceText(desk, kPassword);
    programtest::photograph(desk, login, outputDir("second"), QStringLiteral("login-typed.png"));
    const size_t beforeLogin = applicationLog().size();
    desk.press("Return");
    const unsigned long main = desk.waitForWindow(programtest::kMainTitle, programtest::kWindowWait);
    ASSERT_NE(main, 0u) << "no main window after the second login\n" << diagnose();
    ASSERT_TRUE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1", beforeLogin))
        << diagnose();
    std::this_thread::sleep_for(1s);
    programtest::photograph(desk, main, outputDir("second"), QStringLiteral("main.png"));

    // 退出: the last program ends, and the sandbox with it.
    ASSERT_TRUE(programtest::chooseFromTray(desk, 1)) << "no tray menu";
    ASSERT_TRUE(sandbox.wait(kWait)) << diagnose();
    EXPECT_EQ(sandbox.exitCode(), 0) << diagnose();
    EXPECT_NE(sandbox.standardOutput().find("the program ended with exit code 0; the servers stop"), std::string::npos)
        << diagnose();
    EXPECT_EQ(testsupport::readFile(install.file("config.ini")), kConfig);
    const int fd = testsupport::connectToLoopback(apiPort);
    EXPECT_LT(fd, 0) << "the platform still listens";
    if (fd >= 0)
        ::close(fd);
}
