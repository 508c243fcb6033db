// The sandbox of `make run` around a program: what it offers the program,
// that it follows the program across a logout, and that it leaves nothing
// running and config.ini as it found it.
#include "childprocess.h"
#include "loopback.h"
#include "tempdir.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

using namespace std::chrono_literals;

TEST(Sandbox, RunsTheProgramAgainstItsPlatformAndPutsEverythingBack)
{
    testsupport::TempDir install;
    testsupport::TempDir work;
    const std::string config = "[Url]\nurl_livetavix=live.example:9000|staging.example:9000\n[Test]\non=0\n";
    testsupport::writeFile(install.file("config.ini"), config);

    testsupport::ChildProcess sandbox({testsupport::testBinDir() + "/velvane_sandbox", "--install", install.path(),
                                       "--work", work.path(), "--viewer-interval-ms", "200", "--",
                                       testsupport::testBinDir() + "/sandbox_probe", install.path()},
                                      work.path());
    ASSERT_TRUE(sandbox.wait(120s)) << sandbox.standardOutput();
    const std::string out = sandbox.standardOutput();
    // The restarted probe's code: the sandbox waited for it.
    EXPECT_EQ(sandbox.exitCode(), 0) << out << sandbox.standardError();
    EXPECT_NE(out.find("log in as demo / demo1234 (room 777)"), std::string::npos) << out;
    EXPECT_NE(out.find("the program started again after a logout"), std::string::npos) << out;
    std::smatch watch;
    ASSERT_TRUE(std::regex_search(out, watch, std::regex("watch the live with: ffplay rtmp://127\\.0\\.0\\.1:[0-9]+/live/demo777\n")))
        << out;
    EXPECT_NE(out.find("records every live into " + work.path() + "/rtmp/record"), std::string::npos) << out;

    EXPECT_EQ(testsupport::readFile(install.file("config.ini")), config);
    // Both servers are gone.
    std::smatch api;
    ASSERT_TRUE(std::regex_search(out, api, std::regex("platform on http://127\\.0\\.0\\.1:([0-9]+)")));
    const int fd = testsupport::connectToLoopback(std::stoi(api[1]));
    EXPECT_LT(fd, 0) << "the platform still listens";
    if (fd >= 0)
        ::close(fd);
}

TEST(Sandbox, AConfigIniItCreatedIsRemovedAgain)
{
    testsupport::TempDir install;
    testsupport::TempDir work;
    testsupport::ChildProcess sandbox({testsupport::testBinDir() + "/velvane_sandbox", "--install", install.path(),
                                       "--work", work.path(), "--", "/bin/sh", "-c",
                                       "grep -q '^on=1$' " + install.file("config.ini") + " && exit 3"},
                                      work.path());
    ASSERT_TRUE(sandbox.wait(60s)) << sandbox.standardOutput();
    EXPECT_EQ(sandbox.exitCode(), 3) << sandbox.standardOutput() << sandbox.standardError();
    EXPECT_NE(::access(install.file("config.ini").c_str(), F_OK), 0);
}
