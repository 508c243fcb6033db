// The publisher helper with the real publisher library against a local nginx
// RTMP ingest: live start, link loss and reconnection, giving up.

#include "applivedatacenter.h"
#include "pushlinkhelper.h"
#include "uiconfigure.h"

#include "encodedmedia.h"
#include "mediaprobe.h"
#include "nginxrtmp.h"
#include "polluntil.h"
#include "qtwait.h"
#include "tempdir.h"
#include "unicode.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kFirstCode = "firstC0de";
constexpr const char* kSecondCode = "secondC0de";


// What the facade and the other engines would see of the helper.
class Surroundings : public sigslot::has_slots {
public:
    void onKeyFrame(int) { ++keyFrameRequests; }
    void onNewCode() { ++codeRequests; }
    void onRecordResult(int status) { recordResults.push_back(status); }
    void onStopByError() { ++stopsByError; }

    std::atomic<int> keyFrameRequests{0};
    int codeRequests = 0;
    std::vector<int> recordResults;
    int stopsByError = 0;
};

// The encoder helper's and the audio helper's side: media in real time on
// an output and an audio thread, the header handed over as the encoder
// helper does (when it changed or the publisher is not configured).
class EngineFeed {
public:
    EngineFeed(PushlinkHelper& helper, const testsupport::EncodedMedia& media) : m_helper(helper), m_media(media)
    {
        m_video = std::thread(&EngineFeed::run, this, true);
        m_audio = std::thread(&EngineFeed::run, this, false);
    }
    ~EngineFeed()
    {
        m_stop = true;
        m_video.join();
        m_audio.join();
    }
    int headerHandOvers() const { return m_headerHandOvers.load(); }

private:
    void run(bool video)
    {
        const auto start = Clock::now();
        const uint32_t lengthMs = m_media.packets.back().dtsMs + 40;
        for (uint32_t loop = 0; !m_stop; ++loop) {
            for (const testsupport::EncodedPacket& p : m_media.packets) {
                if (p.video != video)
                    continue;
                const uint32_t at = loop * lengthMs + p.dtsMs;
                std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
                if (m_stop)
                    return;
                auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.data()));
                if (video) {
                    if (!m_helper.isConfigured()) {
                        m_helper.setAVConfigInfo(m_media.avcHeader, 30, 1000, m_media.spec.width, m_media.spec.height);
                        if (m_helper.isConfigured())
                            ++m_headerHandOvers;
                    }
                    m_helper.sendVideoFrame(data, static_cast<unsigned>(p.data.size()), at + (p.ptsMs - p.dtsMs),
                                            at, p.key, 0);
                } else {
                    m_helper.sendAudioFrame(m_media.aacHeader, p.data.data(), static_cast<unsigned>(p.data.size()),
                                            at);
                }
            }
        }
    }

    PushlinkHelper& m_helper;
    const testsupport::EncodedMedia& m_media;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_headerHandOvers{0};
    std::thread m_video;
    std::thread m_audio;
};

class PushlinkHelperTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        s_media = new testsupport::EncodedMedia;
        testsupport::MediaSpec spec;
        spec.seconds = 2;
        s_ready = s_media->make(s_dir->path(), spec);
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        delete s_dir;
    }

    PushlinkHelperTest() : m_settings(&m_center), m_helper(&m_center, &m_settings)
    {
        m_helper.setTiming({100, 1000, 30000});
        m_helper.sigRequestKeyFrame.connect(&m_seen, &Surroundings::onKeyFrame);
        m_helper.sigRequestNewPublishCode.connect(&m_seen, &Surroundings::onNewCode);
        m_helper.sigLocalRecordResult.connect(&m_seen, &Surroundings::onRecordResult);
        m_center.sigLiveStopByError.connect(&m_seen, &Surroundings::onStopByError);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready);
        m_server = std::make_unique<testsupport::NginxRtmpServer>(m_work.file("nginx"));
        ASSERT_TRUE(m_server->start()) << m_server->errorLog();
    }

    void startLive(const std::string& code)
    {
        m_center.setPushUrl(m_server->applicationUrl());
        m_center.setPushCode(code);
        m_center.setLiveState(true, false);
    }

    // What the facade's setPublishInfo does with the application's answer.
    void setPublishInfo(const std::string& url, const std::string& code)
    {
        m_center.setPushUrl(url);
        m_center.setPushCode(code);
        m_helper.clearConfigured();
        m_helper.connectSvr(url, code);
    }

    static testsupport::TempDir* s_dir;
    static testsupport::EncodedMedia* s_media;
    static bool s_ready;

    testsupport::TempDir m_work;
    AppLiveDataCenter m_center;
    UIConfigure m_settings;
    Surroundings m_seen;
    PushlinkHelper m_helper;
    std::unique_ptr<testsupport::NginxRtmpServer> m_server;
};

testsupport::TempDir* PushlinkHelperTest::s_dir = nullptr;
testsupport::EncodedMedia* PushlinkHelperTest::s_media = nullptr;
bool PushlinkHelperTest::s_ready = false;

TEST_F(PushlinkHelperTest, ReconnectsWithANewAddressAfterTheServerCameBack)
{
    m_helper.loadPublisher();
    ASSERT_NE(m_helper.publisher(), nullptr);
    startLive(kFirstCode);
    ASSERT_TRUE(m_helper.publisher()->isReady());
    EXPECT_EQ(m_seen.keyFrameRequests.load(), 1);
    {
        EngineFeed feed(m_helper, *s_media);
        testsupport::runEventsFor(1500);
        EXPECT_EQ(feed.headerHandOvers(), 1);

        // The server goes away and comes back; the application answers the
        // request for a new address at once.
        m_server->kill();
        ASSERT_TRUE(m_server->start());
        ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.codeRequests == 1; }, 10000));
        setPublishInfo(m_server->applicationUrl(), kSecondCode);
        EXPECT_TRUE(m_helper.publisher()->isReady());
        EXPECT_EQ(m_helper.retryCount(), 0);
        EXPECT_EQ(m_seen.keyFrameRequests.load(), 2);
        testsupport::runEventsFor(2000);
        EXPECT_EQ(feed.headerHandOvers(), 2);
    }
    m_center.setLiveState(false, false);
    EXPECT_FALSE(m_helper.publisher()->isReady());
    m_server->stop();
    EXPECT_EQ(m_seen.codeRequests, 1);
    EXPECT_EQ(m_seen.stopsByError, 0);

    // The second connection's recording starts at a key frame, with both streams.
    const auto files = m_server->recordings(kSecondCode);
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_GT(probe.durationSeconds, 1.0);

    // Addresses are logged, codes never (the helper's and the publisher's lines).
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string log =
        testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/pushlinkhelper_test-castkit.log");
    EXPECT_NE(log.find("PushlinkHelper::connectSvr url = " + m_server->applicationUrl()), std::string::npos);
    EXPECT_EQ(log.find(kFirstCode), std::string::npos);
    EXPECT_EQ(log.find(kSecondCode), std::string::npos);
}

TEST_F(PushlinkHelperTest, FourthLossWithoutAConnectGivesUpAndClosesTheRecording)
{
    m_helper.loadPublisher();
    ASSERT_NE(m_helper.publisher(), nullptr);
    KxVelvane::LiveSettings live;
    m_settings.getConfig(live);
    live.recordSaveFolder = kxplat::utf8ToWide(m_work.file("records"));
    m_settings.setConfig(live);
    startLive(kFirstCode);
    ASSERT_TRUE(m_helper.publisher()->isReady());
    m_helper.startRecord();
    {
        EngineFeed feed(m_helper, *s_media);
        testsupport::runEventsFor(1200);
        m_server->kill();
        // Every answer fails (the server stays away), and each further loss
        // notice starts the retry again.
        for (int loss = 1; loss <= 4; ++loss) {
            if (loss > 1)
                std::thread([this] { m_helper.publisher()->sigLinkBroken.emit(); }).join();
            if (loss == 4)
                break;
            ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.codeRequests == loss; }, 10000)) << loss;
            setPublishInfo(m_center.getPushUrl(), kFirstCode);
            EXPECT_FALSE(m_helper.publisher()->isReady());
            EXPECT_EQ(m_helper.retryCount(), loss);
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.stopsByError == 1; }, 5000));
    }
    EXPECT_EQ(m_seen.codeRequests, 3);
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
    EXPECT_EQ(m_center.getErrorText(), "65537");
    EXPECT_EQ(m_helper.retryCount(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.recordResults.size() >= 2; }, 5000));
    EXPECT_EQ(m_seen.recordResults, (std::vector<int>{KxVelvane::RecordStarted, KxVelvane::RecordStopped}));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_work.file("records"))) {
        const testsupport::MediaProbe probe = testsupport::probeMedia(entry.path().string());
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_GT(probe.durationSeconds, 0.8);
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(PushlinkHelperTest, NoAnswerTriesTheStoredAddress)
{
    m_helper.loadPublisher();
    startLive(kFirstCode);
    ASSERT_TRUE(m_helper.publisher()->isReady());
    std::thread([this] { m_helper.publisher()->sigLinkBroken.emit(); }).join();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.codeRequests == 1; }, 5000));
    // Nobody answers: after the request time the stored address is used.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.keyFrameRequests.load() == 2; }, 5000));
    EXPECT_TRUE(m_helper.publisher()->isReady());
    EXPECT_EQ(m_seen.stopsByError, 0);

    // Again, with the server gone: the stored address fails, the live ends.
    m_server->kill();
    std::thread([this] { m_helper.publisher()->sigLinkBroken.emit(); }).join();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.stopsByError == 1; }, 10000));
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
}

// Where the reconnection stands when the user stops the live.
enum class StopPoint {
    NoticeQueued,   // the link-broken notice waits in the event queue
    RetryPending,   // the notice was handled, the retry delay runs
    CodeRequested,  // the application was asked for a new address
};

struct StopCase {
    const char* name;
    StopPoint point;
    bool startAgain;  // a new live starts right after the stop
};

class PushlinkHelperStopTest : public PushlinkHelperTest, public testing::WithParamInterface<StopCase> {};

TEST_P(PushlinkHelperStopTest, StoppingTheLiveEndsTheReconnection)
{
    const StopCase& c = GetParam();
    m_helper.setTiming({1000, 500, 30000});
    m_helper.loadPublisher();
    ASSERT_NE(m_helper.publisher(), nullptr);
    startLive(kFirstCode);
    ASSERT_TRUE(m_helper.publisher()->isReady());
    {
        EngineFeed feed(m_helper, *s_media);
        testsupport::runEventsFor(500);
        m_server->kill();
        switch (c.point) {
        case StopPoint::NoticeQueued: {
            // No event loop: the publisher's notice stays queued.
            ASSERT_TRUE(testsupport::pollUntil([&] { return !m_helper.publisher()->isReady(); }, 10000));
            std::this_thread::sleep_for(50ms);
            break;
        }
        case StopPoint::RetryPending:
            ASSERT_TRUE(testsupport::waitFor([&] { return !m_helper.publisher()->isReady(); }, 10000));
            testsupport::runEventsFor(100);
            ASSERT_EQ(m_seen.codeRequests, 0);
            break;
        case StopPoint::CodeRequested:
            ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.codeRequests == 1; }, 10000));
            break;
        }
        m_center.setLiveState(false, false);
        if (c.startAgain) {
            ASSERT_TRUE(m_server->start());
            startLive(kSecondCode);
            ASSERT_TRUE(m_helper.publisher()->isReady());
        }
        const int codeRequests = m_seen.codeRequests;
        const int keyFrameRequests = m_seen.keyFrameRequests.load();
        // Well past the retry delay and the request time-out.
        testsupport::runEventsFor(2500);
        EXPECT_EQ(m_seen.codeRequests, codeRequests);
        EXPECT_EQ(m_seen.keyFrameRequests.load(), keyFrameRequests) << "no reconnect";
        EXPECT_EQ(m_seen.stopsByError, 0);
        EXPECT_EQ(m_helper.publisher()->isReady(), c.startAgain);
    }
    m_center.setLiveState(false, false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushlinkHelperStopTest,
    testing::Values(StopCase{"NoticeQueued", StopPoint::NoticeQueued, false},
                    StopCase{"RetryPending", StopPoint::RetryPending, false},
                    StopCase{"CodeRequested", StopPoint::CodeRequested, false},
                    StopCase{"NoticeQueuedThenANewLive", StopPoint::NoticeQueued, true},
                    StopCase{"CodeRequestedThenANewLive", StopPoint::CodeRequested, true}),
    [](const testing::TestParamInfo<StopCase>& tested) { return std::string(tested.param.name); });

TEST_F(PushlinkHelperTest, WithoutTheLibraryALiveStartGivesUpAtOnce)
{
    m_helper.loadPublisherFrom(kxplat::utf8ToWide(m_work.file("missing/libpushlink.so")));
    EXPECT_EQ(m_helper.publisher(), nullptr);
    startLive(kFirstCode);
    EXPECT_EQ(m_seen.stopsByError, 1);
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
    EXPECT_EQ(m_center.getErrorText(), "65537");
    unsigned char frame[8] = {0, 0, 0, 4, 0x65, 0, 0, 0};
    EXPECT_FALSE(m_helper.sendVideoFrame(frame, sizeof frame, 0, 0, true, 0));
    EXPECT_FALSE(m_helper.sendAudioFrame(s_media->aacHeader, "\xAF\x01\x00", 3, 0));
}

TEST_F(PushlinkHelperTest, NotReadyDropsFramesAndOffersTheHeaderAgain)
{
    m_helper.loadPublisher();
    for (int frame = 0; frame < 3; ++frame) {
        m_helper.setAVConfigInfo(s_media->avcHeader, 30, 1000, 640, 360);
        EXPECT_FALSE(m_helper.isConfigured());
        const testsupport::EncodedPacket& p = s_media->packets[0];
        EXPECT_FALSE(m_helper.sendAudioFrame(s_media->aacHeader, p.data.data(), 3, 0));
    }
    ASSERT_TRUE(m_helper.connectSvr(m_server->applicationUrl(), kFirstCode));
    m_helper.setAVConfigInfo(s_media->avcHeader, 30, 1000, 640, 360);
    EXPECT_TRUE(m_helper.isConfigured());
    m_helper.disConnectSvr();
    EXPECT_FALSE(m_helper.isConfigured());
}

} // namespace
