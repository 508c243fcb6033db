// velvane_sandbox: runs the program against a platform and an RTMP server of
// its own, on loopback, so that anyone can log in and go live without an
// account or an outside server (make run).
//
//   velvane_sandbox [--install DIR] [--work DIR] [--viewer-interval-ms N] [-- PROGRAM ARGS...]
//
// It starts the fake platform (demo anchor account, games, gifts, viewers
// who chat), nginx with the RTMP module (recording every live) and a sink
// for the upload speed test, so that no test leaves the machine, points
// the test half of the install folder's config.ini at them, runs the
// program (by default velvaneapp in the install folder) until it ends, and
// then stops both servers and puts config.ini back as it was. A program
// that logs out starts itself again: the run lasts until the last of them
// has ended, and its exit code is the last one's. The servers end with the
// sandbox, however it ends.
#include "installconfig.h"
#include "programrun.h"
#include "sandboxplatform.h"

#include "httpsink.h"
#include "nginxrtmp.h"
#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Arguments {
    std::string install = VELVANE_SANDBOX_INSTALL_DIR;
    std::string work = VELVANE_SANDBOX_WORK_DIR;
    std::chrono::milliseconds viewerInterval{4000};
    std::vector<std::string> program;
};

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--") {
            arguments.program.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--install" && hasValue) {
            arguments.install = argv[++i];
        } else if (arg == "--work" && hasValue) {
            arguments.work = argv[++i];
        } else if (arg == "--viewer-interval-ms" && hasValue) {
            arguments.viewerInterval = std::chrono::milliseconds(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: velvane_sandbox [--install DIR] [--work DIR] [--viewer-interval-ms N] [-- PROGRAM ARGS...]\n");
            return false;
        }
    }
    // nginx and the program want whole paths.
    arguments.install = std::filesystem::absolute(arguments.install).lexically_normal().string();
    arguments.work = std::filesystem::absolute(arguments.work).lexically_normal().string();
    if (arguments.program.empty())
        arguments.program.push_back(kxplat::joinPath(arguments.install, "velvaneapp"));
    else if (arguments.program.front().find('/') != std::string::npos)
        arguments.program.front() = std::filesystem::absolute(arguments.program.front()).lexically_normal().string();
    return arguments.viewerInterval.count() > 0;
}

// Every server of the sandbox is on loopback: a proxy named in the
// developer's environment must not stand between the program and them.
void keepLoopbackOffTheProxy()
{
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* current = std::getenv(name);
        const std::string before = current && *current ? std::string(current) + "," : std::string();
        ::setenv(name, (before + "127.0.0.1,localhost,::1").c_str(), 1);
    }
}

void say(const std::string& text)
{
    std::printf("velvane sandbox: %s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments))
        return 2;
    // The fake platform's script lies in the source tree.
    ::setenv("VELVANE_TEST_SOURCE_DIR", VELVANE_SANDBOX_SOURCE_DIR, 0);
    keepLoopbackOffTheProxy();
    // The keeper of the program and the stop requests, before anything is started.
    ProgramRun programRun(arguments.program);

    std::filesystem::create_directories(arguments.work);
    testsupport::NginxRtmpServer rtmp(kxplat::joinPath(arguments.work, "rtmp"));
    if (!rtmp.start()) {
        say("the RTMP server (nginx with its RTMP module) did not start:\n" + rtmp.errorLog());
        return 1;
    }
    SandboxPlatform platform(rtmp.applicationUrl(), arguments.viewerInterval);
    if (!platform.start()) {
        say("the sandbox platform did not start: " + platform.lastError());
        return 1;
    }
    const testsupport::HttpSink speedTestSink;
    if (!speedTestSink.isListening()) {
        say("the sink of the upload speed test did not start");
        return 1;
    }
    const std::string speedTest = "127.0.0.1:" + std::to_string(speedTestSink.port());
    const InstallConfig config(arguments.install,
                               {platform.apiEndpoint(), platform.chatEndpoint(), platform.apiEndpoint(), speedTest});
    if (!config.written()) {
        say("cannot write " + config.path());
        return 1;
    }

    say("platform on http://" + platform.apiEndpoint() + ", chat on " + platform.chatEndpoint());
    say(std::string("log in as ") + SandboxPlatform::kAccount + " / " + SandboxPlatform::kPassword + " (room " +
        std::to_string(SandboxPlatform::kRoomId) + ")");
    say("watch the live with: ffplay " + rtmp.applicationUrl() + "/" + SandboxPlatform::kPushCode);
    say("the RTMP server records every live into " + rtmp.recordDir());
    say("the upload speed test sends to http://" + speedTest);
    say(config.path() + " points its test endpoints at the sandbox until the program ends");

    const int exitCode = programRun.run([&] { platform.tick(); }, std::chrono::milliseconds(100));
    say("the program ended with exit code " + std::to_string(exitCode) + "; the servers stop");
    switch (platform.roomLive()) {
    case SandboxPlatform::RoomLive::Live:
        say("the platform still counts room " + std::to_string(SandboxPlatform::kRoomId) +
            " as live: the program did not stop its live there");
        break;
    case SandboxPlatform::RoomLive::Stopped:
        say("the live of room " + std::to_string(SandboxPlatform::kRoomId) + " was stopped on the platform");
        break;
    case SandboxPlatform::RoomLive::NoLive:
        break;
    }
    return exitCode < 0 ? 1 : exitCode;
}
