// The H.264 stream header of every connection a live makes, through the
// facade as the program runs it (the real engines, a private X display and
// PulseAudio, a local nginx RTMP server that records): lives at one picture
// size after another, and a live whose server goes away and comes back. A
// file whose header is not the one of its frames reads as the header's size
// and decodes with a broken slice in every picture.

#include "answeringapplication.h"
#include "desktopliverig.h"
#include "liverecordings.h"

#include "castkittuning.h"
#include "mediaprobe.h"
#include "paths.h"
#include "pushlinktuning.h"
#include "qtwait.h"
#include "tempdir.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the anchor chose in the video settings for one live.
struct LiveFormat {
    const char* name;
    int videoRatio;
    int width;
    int height;
    int fps;
    int bitrateKbps;
};

constexpr LiveFormat k720p{"1280x720", 2, 1280, 720, 30, 2500};
constexpr LiveFormat k1080p{"1920x1080", 3, 1920, 1080, 30, 2500};
// Only the frame rate and the bitrate differ from 720p.
constexpr LiveFormat k720pSlower{"1280x720 at 20 fps and 1200 kbit/s", 2, 1280, 720, 20, 1200};

// Several key frames' worth of each live, at the encoder's default interval.
constexpr int kLiveMs = 4000;
// How long nginx may take to close a recording once the live has ended.
constexpr int kRecordingCloseMs = 10000;
// The publisher helper's reconnection: a try every retry delay, and a
// connect that was running as the server came back ends within its
// time-out, so the next try after that has connected within this.
constexpr int kNextTryConnectedMs =
    castkit::tuning::kLinkRetryDelayMs + 2 * pushlink::tuning::kDefaultConnectTimeoutMs;
// The server records a publish it accepted at once; on a loaded machine
// that may take a while.
constexpr int kServerRecordsMs = 5000;

std::string castkitLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/" +
                                 kxplat::executableBaseName() + "-castkit.log");
}

// The file's stream header names the live's picture size, and every frame
// decodes against it.
testing::AssertionResult carriesTheHeaderOfItsFrames(const std::string& file, const LiveFormat& format)
{
    if (file.empty())
        return testing::AssertionFailure() << "no recording";
    const testsupport::MediaProbe probe = testsupport::probeMedia(file);
    if (!probe.ok || probe.videoCodec != "h264")
        return testing::AssertionFailure() << file << " holds no H.264 stream";
    if (probe.width != format.width || probe.height != format.height)
        return testing::AssertionFailure() << file << ": its header says " << probe.width << "x" << probe.height
                                           << ", its frames are " << format.width << "x" << format.height;
    if (probe.videoPackets < 10)
        return testing::AssertionFailure() << file << " holds only " << probe.videoPackets << " frames";
    const std::string errors = testsupport::decodeErrors(file);
    if (!errors.empty())
        return testing::AssertionFailure() << file << " does not decode cleanly: " << errors.substr(0, 400);
    return testing::AssertionSuccess();
}

class CastkitHeaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_rig = new DesktopLiveRig(k720p.width, k720p.height); }
    static void TearDownTestSuite()
    {
        delete s_rig;
        s_rig = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_rig->failure().empty()) << s_rig->failure();
        m_castkit = s_rig->createFacade();
        ASSERT_NE(m_castkit, nullptr);
    }

    void TearDown() override
    {
        DesktopLiveRig::releaseFacade(m_castkit);
        // A case that failed while its server was away leaves it running.
        if (!s_rig->rtmp().isRunning()) {
            EXPECT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
        }
    }

    // The anchor's video settings, then the start-live settings, then the
    // live with that code and its local recording into a folder of its own.
    void goLive(const LiveFormat& format, const std::string& code)
    {
        DesktopLiveRig::configure(*m_castkit, format.videoRatio, format.fps, format.bitrateKbps);
        m_records.push_back(std::make_unique<testsupport::TempDir>());
        KxVelvane::LiveSettings settings;
        m_castkit->getConfig(settings);
        settings.recordSaveFolder = kxplat::utf8ToWide(m_records.back()->path());
        m_castkit->setConfig(settings);
        ASSERT_TRUE(s_rig->startDesktopCapture(*m_castkit, format.fps));
        m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), code);
        ASSERT_TRUE(s_rig->pressRecord(true));
    }

    // The local recording of the last live.
    std::string localRecording() const
    {
        const std::vector<std::string> files = filesIn(m_records.back()->path());
        return files.size() == 1 ? files.front() : std::string();
    }

    static DesktopLiveRig* s_rig;
    KxVelvane::ICastkit* m_castkit = nullptr;
    std::vector<std::unique_ptr<testsupport::TempDir>> m_records;
};

DesktopLiveRig* CastkitHeaderTest::s_rig = nullptr;

TEST_F(CastkitHeaderTest, EveryLiveGoesOutWithTheHeaderOfItsOwnFrames)
{
    // In turn, as an anchor changes the video settings between lives.
    const LiveFormat lives[] = {k720p, k1080p, k720p, k720pSlower};
    for (size_t i = 0; i < std::size(lives); ++i) {
        const LiveFormat& format = lives[i];
        SCOPED_TRACE(std::string("live ") + std::to_string(i + 1) + " at " + format.name);
        const std::string code = "h3aderL1ve" + std::to_string(i + 1);
        ASSERT_NO_FATAL_FAILURE(goLive(format, code));
        testsupport::runEventsFor(kLiveMs);
        m_castkit->stopLive();
        EXPECT_TRUE(carriesTheHeaderOfItsFrames(finishedRecording(s_rig->rtmp(), code, kRecordingCloseMs), format))
            << "the server's";
        EXPECT_TRUE(carriesTheHeaderOfItsFrames(localRecording(), format)) << "the local recording";
    }
}

TEST_F(CastkitHeaderTest, AReconnectionGoesOutWithTheHeaderOfTheFramesItCarries)
{
    const std::string before = "r3connBefore";
    const std::string first = "r3connFirst";
    const std::string second = "r3connSecond";
    ASSERT_NO_FATAL_FAILURE(goLive(k720p, before));
    testsupport::runEventsFor(kLiveMs / 2);
    m_castkit->stopLive();

    // A live at another size, whose server goes away and comes back; the
    // application answers the request for a new address with a new code.
    AnsweringApplication application(*m_castkit, s_rig->rtmp().applicationUrl(), second);
    ASSERT_NO_FATAL_FAILURE(goLive(k1080p, first));
    testsupport::runEventsFor(kLiveMs);
    s_rig->rtmp().kill();
    ASSERT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
    const size_t back = castkitLog().size();
    const std::string connected = "PushlinkHelper::connectSvr url = " + s_rig->rtmp().applicationUrl() + " result = 1";
    ASSERT_TRUE(testsupport::waitFor([&] { return castkitLog().find(connected, back) != std::string::npos; },
                                     kNextTryConnectedMs))
        << castkitLog().substr(back);
    ASSERT_TRUE(testsupport::waitFor([&] { return s_rig->rtmp().recordings(second).size() == 1; },
                                     kServerRecordsMs))
        << s_rig->rtmp().errorLog();
    testsupport::runEventsFor(kLiveMs);
    m_castkit->stopLive();
    EXPECT_GE(application.requests(), 1);

    // The server was killed under the first connection: its file may end in
    // a cut tag, so only its header is read.
    const std::vector<std::string> cutFiles = s_rig->rtmp().recordings(first);
    ASSERT_EQ(cutFiles.size(), 1u);
    const testsupport::MediaProbe cut = testsupport::probeMedia(cutFiles.front());
    EXPECT_EQ(cut.width, k1080p.width);
    EXPECT_EQ(cut.height, k1080p.height);
    EXPECT_TRUE(carriesTheHeaderOfItsFrames(finishedRecording(s_rig->rtmp(), second, kRecordingCloseMs), k1080p))
        << "the reconnection's";
    EXPECT_TRUE(carriesTheHeaderOfItsFrames(localRecording(), k1080p)) << "the local recording";
}

} // namespace
