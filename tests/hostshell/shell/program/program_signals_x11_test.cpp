// The whole program as a person uses it (see programrig.h), ended from
// outside: a desktop's logout or shutdown sends SIGTERM to every program of
// the session and kills what is still there a few seconds later. The
// anchor is live from a region with a local recording when it comes: the
// program ends the live as its tool bar's stop does, so the platform no
// longer counts the room as live, closes the recording with its end and
// quits as its tray's quit does, within 5 s.

#include "programrig.h"

#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

using namespace std::chrono_literals;
using namespace programtest;

namespace {

// How long a desktop waits after SIGTERM before it kills.
constexpr auto kDesktopGrace = 5s;
// The local recording holds this much before the logout comes.
constexpr double kRecordedSeconds = 3.0;

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// What ffmpeg says while it decodes the whole file: nothing for a whole one.
std::string decodeErrors(const std::string& file)
{
    const testsupport::TempDir work;
    testsupport::ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "null", "-"},
                                     work.path());
    if (!ffmpeg.wait(60s))
        return "ffmpeg did not end";
    return ffmpeg.standardError() + (ffmpeg.exited() && ffmpeg.exitCode() == 0 ? "" : "(ffmpeg failed)");
}

// The length an FLV file states in its onMetaData, which the recorder
// writes when it closes the file with its end (0 until then); -1 when the
// file has none.
double statedDuration(const std::string& file)
{
    // The metadata is the first tag: "FLV", its header, then a script tag.
    const std::string head = testsupport::readFile(file).substr(0, 4096);
    static const std::string key("\x00\x08" "duration" "\x00", 11);
    const size_t at = head.find(key);
    if (head.rfind("FLV", 0) != 0 || at == std::string::npos || at + key.size() + 8 > head.size())
        return -1;
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i)
        bits = bits << 8 | static_cast<unsigned char>(head[at + key.size() + i]);
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

} // namespace

TEST(ProgramSignals, ALogoutWhileLiveAndRecordingStopsTheLiveOnThePlatformAndClosesTheRecording)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("logout");
    const QRect screen(QPoint(0, 0), desk.screenSize());

    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
    const QRect mainArea = restingGeometry(desk, login.mainWindow);

    // A region on the side away from the main window, played from the tool bar.
    const unsigned long settings = startLive(desk, mainArea);
    ASSERT_NE(settings, 0u) << rig.diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("Until the logout");
    desk.click(at(settingsArea, kOkButton));
    ASSERT_NE(desk.waitForWindow(kPickerTitle, kLogWait), 0u) << rig.diagnose();
    const QRect region(QPoint(mainArea.center().x() < screen.center().x() ? 560 : 120, 230), QSize(400, 225));
    desk.drag(region.topLeft(), {region.bottomRight()});
    const unsigned long toolbar = playOnTheToolBar(rig, photos);
    ASSERT_NE(toolbar, 0u);
    const QRect toolbarArea = restingGeometry(desk, toolbar);

    // A local recording, some seconds of it.
    const size_t facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    desk.restPointer();
    ASSERT_NE(waitForText(castkitLog, "本地录制已开始", facadeFrom), std::string::npos) << rig.diagnose();
    std::string recording;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> local = ProgramRig::localRecordings();
            recording = local.empty() ? std::string() : local.front();
            return !recording.empty() && testsupport::probeMedia(recording).lastVideoSeconds >= kRecordedSeconds;
        },
        kLogWait))
        << rig.diagnose();
    EXPECT_TRUE(desk.save(screen, photos + "/live-before-the-logout.png"));

    // The logout's SIGTERM, to the program itself.
    const pid_t program = rig.programProcess();
    ASSERT_GT(program, 0) << rig.diagnose();
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return processGone(program); }, 30s)) << rig.diagnose();
    const auto quitIn = std::chrono::steady_clock::now() - sent;
    std::cout << "the program ended " << std::chrono::duration_cast<std::chrono::milliseconds>(quitIn).count()
              << " ms after SIGTERM\n";
    EXPECT_LT(quitIn, kDesktopGrace) << rig.diagnose();

    // It ended as its quit does, and told the platform.
    ASSERT_TRUE(rig.program().wait(60s)) << rig.diagnose();
    EXPECT_TRUE(rig.program().exited());
    EXPECT_EQ(rig.program().exitCode(), 0) << "the program was ended by the signal\n" << rig.diagnose();
    const std::string log = applicationLog();
    EXPECT_TRUE(log.find("velvaneapp.exe end with retCode = 0") != std::string::npos) << rig.diagnose();
    const std::string sandbox = rig.program().standardOutput();
    EXPECT_NE(sandbox.find("the live of room 777 was stopped on the platform"), std::string::npos) << sandbox;

    // The recording has its end: the length it states, and it plays to the end.
    const std::vector<std::string> local = ProgramRig::localRecordings();
    ASSERT_EQ(local.size(), 1u) << rig.diagnose();
    const testsupport::MediaProbe probe = testsupport::probeMedia(local.front());
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_GE(statedDuration(local.front()), kRecordedSeconds) << local.front();
    EXPECT_GE(probe.durationSeconds, kRecordedSeconds) << local.front();
    EXPECT_EQ(decodeErrors(local.front()), "") << local.front();
}
