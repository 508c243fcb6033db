// The publisher helper with the real publisher library against a local nginx
// RTMP ingest and hostile ones (silent, or dropping every link): live start,
// link loss and reconnection, giving up, and the local recording across it
// all. The reconnection's timers are the test's own: it fires them, and sees
// the delay each was started with.

#include "applivedatacenter.h"
#include "castkittuning.h"
#include "pushlinkhelper.h"
#include "scriptedretrytimer.h"
#include "uiconfigure.h"

#include "encodedmedia.h"
#include "mediaprobe.h"
#include "nginxrtmp.h"
#include "outputtrap.h"
#include "polluntil.h"
#include "qtwait.h"
#include "silentingest.h"
#include "tcprelay.h"
#include "tempdir.h"
#include "unicode.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::SilentIngest;
using castkit::tuning::kConnectionHeldMs;
using castkit::tuning::kLinkRetryDelayMs;
using castkit::tuning::kMaxReconnectAttempts;
using castkit::tuning::kNewAddressTimeoutMs;

constexpr const char* kFirstCode = "firstC0de";
constexpr const char* kSecondCode = "secondC0de";
// Twice the publisher's connect time-out: a connect has ended by then.
constexpr int kWaitMs = 10000;

// What the facade and the other engines would see of the helper.
class Surroundings : public sigslot::has_slots {
public:
    void onKeyFrame(int) { ++keyFrameRequests; }
    void onNewCode()
    {
        ++codeRequests;
        if (answer)
            answer();
    }
    void onRecordResult(int status) { recordResults.push_back(status); }
    void onStopByError() { ++stopsByError; }
    void onLinkBroken() { ++linkBroken; }

    std::atomic<int> keyFrameRequests{0};
    int codeRequests = 0;
    // The application's answer, given inside the request when set.
    std::function<void()> answer;
    std::vector<int> recordResults;
    int stopsByError = 0;
    // Seen after the helper's own slot: its notice is posted by then.
    std::atomic<int> linkBroken{0};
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
    // Video frames the connection took.
    int framesOnTheLink() const { return m_framesOnTheLink.load(); }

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
                // A source keeps its own pace, as the engines do.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
                if (m_stop)
                    return;
                auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.data()));
                if (video) {
                    if (!m_helper.isConfigured() &&
                        m_helper.setAVConfigInfo(m_media.avcHeader, 30, 1000, m_media.spec.width,
                                                 m_media.spec.height))
                        ++m_headerHandOvers;
                    if (m_helper.sendVideoFrame(data, static_cast<unsigned>(p.data.size()),
                                                at + (p.ptsMs - p.dtsMs), at, p.key, 0))
                        ++m_framesOnTheLink;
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
    std::atomic<int> m_framesOnTheLink{0};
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
        m_helper.setRetryTimers(std::unique_ptr<RetryTimer>(m_retryDelay), std::unique_ptr<RetryTimer>(m_addressWait),
                                std::unique_ptr<RetryTimer>(m_linkHeld));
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

    void loadPublisher()
    {
        m_helper.loadPublisher();
        ASSERT_NE(m_helper.publisher(), nullptr);
        m_helper.publisher()->sigLinkBroken.connect(&m_seen, &Surroundings::onLinkBroken);
    }

    // The live starts with that address; its connect has ended on return.
    void startLive(const std::string& code, const std::string& url = {})
    {
        m_center.setPushUrl(url.empty() ? m_server->applicationUrl() : url);
        m_center.setPushCode(code);
        m_center.setLiveState(true, false);
        ASSERT_NO_FATAL_FAILURE(waitForTheConnect());
    }

    // The connect runs on its own thread; its result reaches the helper
    // through the event loop.
    void waitForTheConnect()
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return !m_helper.isConnecting(); }, kWaitMs));
    }

    void recordInto(const std::string& folder)
    {
        KxVelvane::LiveSettings live;
        m_settings.getConfig(live);
        live.recordSaveFolder = kxplat::utf8ToWide(folder);
        m_settings.setConfig(live);
        m_helper.startRecord();
    }

    // The server's loss has reached the helper: the retry delay runs.
    void waitForTheRetryDelay()
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return m_retryDelay->isActive(); }, kWaitMs));
        EXPECT_EQ(m_retryDelay->delayMs(), kLinkRetryDelayMs);
    }

    // The retry delay passes: the application is asked for a new address;
    // the connect its answer starts has ended on return.
    void askForANewAddress()
    {
        const int before = m_seen.codeRequests;
        ASSERT_NO_FATAL_FAILURE(m_retryDelay->fire());
        EXPECT_EQ(m_seen.codeRequests, before + 1);
        ASSERT_NO_FATAL_FAILURE(waitForTheConnect());
    }

    // The local recording (recordInto the work folder's "records") was
    // started and stopped, and its one file holds the `fedSeconds` fed to
    // it from a key frame on, without a gap.
    void expectOneWholeRecording(double fedSeconds, int stopWaitMs)
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.recordResults.size() >= 2; }, stopWaitMs));
        EXPECT_EQ(m_seen.recordResults, (std::vector<int>{KxVelvane::RecordStarted, KxVelvane::RecordStopped}));
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_work.file("records")))
            files.push_back(entry.path().string());
        ASSERT_EQ(files.size(), 1u);
        const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
        ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
        EXPECT_NEAR(probe.durationSeconds, fedSeconds, 0.5);
        EXPECT_LT(probe.largestVideoGapSeconds, 0.1);
        EXPECT_LT(probe.largestAudioGapSeconds, 0.1);
    }

    uint64_t recordedBytes() const
    {
        uint64_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_work.file("records")))
            bytes += entry.file_size();
        return bytes;
    }

    static testsupport::TempDir* s_dir;
    static testsupport::EncodedMedia* s_media;
    static bool s_ready;

    testsupport::TempDir m_work;
    AppLiveDataCenter m_center;
    UIConfigure m_settings;
    Surroundings m_seen;
    ScriptedTimer* m_retryDelay = new ScriptedTimer;   // owned by the helper
    ScriptedTimer* m_addressWait = new ScriptedTimer;  // owned by the helper
    ScriptedTimer* m_linkHeld = new ScriptedTimer;     // owned by the helper
    PushlinkHelper m_helper;
    std::unique_ptr<testsupport::NginxRtmpServer> m_server;
};

std::string castkitLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/pushlinkhelper_test-castkit.log");
}

testsupport::TempDir* PushlinkHelperTest::s_dir = nullptr;
testsupport::EncodedMedia* PushlinkHelperTest::s_media = nullptr;
bool PushlinkHelperTest::s_ready = false;

TEST_F(PushlinkHelperTest, FailedConnectIsATryAndTheServerBackWithinTheTriesIsPublishedTo)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode));
    ASSERT_TRUE(m_helper.publisher()->isReady());
    EXPECT_EQ(m_seen.keyFrameRequests.load(), 1);
    {
        EngineFeed feed(m_helper, *s_media);
        ASSERT_TRUE(testsupport::waitFor([&] { return feed.framesOnTheLink() >= 30; }, kWaitMs));
        EXPECT_EQ(feed.headerHandOvers(), 1);

        // The server goes away. The application answers each request at
        // once, inside it; the first answer finds the server still away.
        m_server->kill();
        m_seen.answer = [this] { m_helper.setPublishInfo(m_server->applicationUrl(), kSecondCode); };
        ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
        ASSERT_NO_FATAL_FAILURE(askForANewAddress());
        EXPECT_FALSE(m_helper.publisher()->isReady());
        EXPECT_FALSE(m_addressWait->isActive()) << "the answer came";
        // The failed connect counts: the next try follows after the delay.
        EXPECT_EQ(m_helper.retryCount(), 1);
        ASSERT_TRUE(m_retryDelay->isActive());
        EXPECT_EQ(m_retryDelay->delayMs(), kLinkRetryDelayMs);

        // Back within the tries: the next answer connects.
        ASSERT_TRUE(m_server->start());
        ASSERT_NO_FATAL_FAILURE(askForANewAddress());
        EXPECT_TRUE(m_helper.publisher()->isReady());
        EXPECT_FALSE(m_retryDelay->isActive());
        EXPECT_FALSE(m_addressWait->isActive());
        EXPECT_EQ(m_seen.keyFrameRequests.load(), 2);
        // The tries start again once the new connection has held.
        EXPECT_EQ(m_helper.retryCount(), 2);
        ASSERT_TRUE(m_linkHeld->isActive());
        EXPECT_EQ(m_linkHeld->delayMs(), kConnectionHeldMs);
        const int before = feed.framesOnTheLink();
        ASSERT_TRUE(testsupport::waitFor([&] { return feed.framesOnTheLink() >= before + 45; }, kWaitMs));
        EXPECT_EQ(feed.headerHandOvers(), 2);
        ASSERT_NO_FATAL_FAILURE(m_linkHeld->fire());
        EXPECT_EQ(m_helper.retryCount(), 0);
    }
    m_center.setLiveState(false, false);
    EXPECT_FALSE(m_helper.publisher()->isReady());
    m_server->stop();
    EXPECT_EQ(m_seen.stopsByError, 0);

    // The second connection's recording starts at a key frame, with both streams.
    const auto files = m_server->recordings(kSecondCode);
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_GT(probe.durationSeconds, 1.0);

    // Addresses are logged, codes never (the helper's and the publisher's lines).
    const std::string log = castkitLog();
    EXPECT_NE(log.find("PushlinkHelper::connectSvr url = " + m_server->applicationUrl()), std::string::npos);
    EXPECT_EQ(log.find(kFirstCode), std::string::npos);
    EXPECT_EQ(log.find(kSecondCode), std::string::npos);
}

TEST_F(PushlinkHelperTest, TriesUsedUpGiveTheLiveUpAndTheRecordingHasNoHole)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode));
    ASSERT_TRUE(m_helper.publisher()->isReady());
    recordInto(m_work.file("records"));
    const auto fedFrom = Clock::now();
    double fedSeconds = 0;
    {
        EngineFeed feed(m_helper, *s_media);
        ASSERT_TRUE(testsupport::waitFor([&] { return feed.framesOnTheLink() >= 30; }, kWaitMs));
        m_server->kill();
        // Every answer fails: the server stays away.
        m_seen.answer = [this] { m_helper.setPublishInfo(m_center.getPushUrl(), kFirstCode); };
        ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
        for (int tried = 1; tried <= kMaxReconnectAttempts; ++tried) {
            ASSERT_NO_FATAL_FAILURE(askForANewAddress());
            EXPECT_EQ(m_helper.retryCount(), tried);
            EXPECT_FALSE(m_helper.publisher()->isReady());
            EXPECT_EQ(m_seen.stopsByError, 0);
        }
        // The frames keep reaching the recording meanwhile (a second of
        // them at the media's 1000 kbit/s), and none the link.
        const int onTheLink = feed.framesOnTheLink();
        const uint64_t recorded = recordedBytes();
        ASSERT_TRUE(testsupport::pollUntil([&] { return recordedBytes() > recorded + 125000; }, kWaitMs));
        EXPECT_EQ(feed.framesOnTheLink(), onTheLink);
        ASSERT_NO_FATAL_FAILURE(m_retryDelay->fire());
        fedSeconds = std::chrono::duration<double>(Clock::now() - fedFrom).count();
    }
    EXPECT_EQ(m_seen.stopsByError, 1);
    EXPECT_EQ(m_seen.codeRequests, kMaxReconnectAttempts);
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
    EXPECT_EQ(m_center.getErrorText(), "65537");
    EXPECT_EQ(m_helper.retryCount(), 0);
    EXPECT_FALSE(m_retryDelay->isActive());
    EXPECT_FALSE(m_addressWait->isActive());

    // The recording ended cleanly and holds the live across the loss.
    ASSERT_NO_FATAL_FAILURE(expectOneWholeRecording(fedSeconds, 5000));
}

TEST_F(PushlinkHelperTest, NoAnswerTriesTheStoredAddressAndItsFailuresAreTries)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode));
    ASSERT_TRUE(m_helper.publisher()->isReady());
    std::thread([this] { m_helper.publisher()->sigLinkBroken.emit(); }).join();
    ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
    ASSERT_NO_FATAL_FAILURE(askForANewAddress());
    ASSERT_TRUE(m_addressWait->isActive());
    EXPECT_EQ(m_addressWait->delayMs(), kNewAddressTimeoutMs);
    // Nobody answers: after the wait the stored address is used.
    ASSERT_NO_FATAL_FAILURE(m_addressWait->fire());
    ASSERT_NO_FATAL_FAILURE(waitForTheConnect());
    EXPECT_TRUE(m_helper.publisher()->isReady());
    EXPECT_EQ(m_seen.keyFrameRequests.load(), 2);
    // A connection that has carried nothing has not held: the try still counts.
    ASSERT_NO_FATAL_FAILURE(m_linkHeld->fire());
    EXPECT_EQ(m_helper.retryCount(), 1);
    EXPECT_TRUE(m_linkHeld->isActive()) << "it is looked at again";

    // Again, with the server gone: each failure of the stored address is a
    // try, until the tries are used up.
    m_server->kill();
    std::thread([this] { m_helper.publisher()->sigLinkBroken.emit(); }).join();
    ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
    EXPECT_FALSE(m_linkHeld->isActive());
    for (int tried = 2; tried <= kMaxReconnectAttempts; ++tried) {
        ASSERT_NO_FATAL_FAILURE(askForANewAddress());
        EXPECT_EQ(m_helper.retryCount(), tried);
        ASSERT_NO_FATAL_FAILURE(m_addressWait->fire());
        ASSERT_NO_FATAL_FAILURE(waitForTheConnect());
        EXPECT_EQ(m_seen.stopsByError, 0);
        ASSERT_TRUE(m_retryDelay->isActive());
    }
    ASSERT_NO_FATAL_FAILURE(m_retryDelay->fire());
    EXPECT_EQ(m_seen.stopsByError, 1);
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
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode));
    ASSERT_TRUE(m_helper.publisher()->isReady());
    {
        EngineFeed feed(m_helper, *s_media);
        ASSERT_TRUE(testsupport::waitFor([&] { return feed.framesOnTheLink() >= 10; }, kWaitMs));
        m_server->kill();
        switch (c.point) {
        case StopPoint::NoticeQueued:
            // No event loop: the publisher's notice stays queued.
            ASSERT_TRUE(testsupport::pollUntil([&] { return m_seen.linkBroken.load() > 0; }, kWaitMs));
            break;
        case StopPoint::RetryPending:
            ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
            break;
        case StopPoint::CodeRequested:
            ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
            ASSERT_NO_FATAL_FAILURE(askForANewAddress());
            break;
        }
        m_center.setLiveState(false, false);
        if (c.startAgain) {
            ASSERT_TRUE(m_server->start());
            ASSERT_NO_FATAL_FAILURE(startLive(kSecondCode));
            ASSERT_TRUE(m_helper.publisher()->isReady());
        }
        const int codeRequests = m_seen.codeRequests;
        const int keyFrameRequests = m_seen.keyFrameRequests.load();
        // The queued notice, if any, is handled now; nothing is left to run.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(m_retryDelay->isActive());
        EXPECT_FALSE(m_addressWait->isActive());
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

// The push address comes in the platform's reply. Whatever else it names,
// nothing is written, opened or connected to, and the live stops by error.
TEST_F(PushlinkHelperTest, AnAddressThatIsNoRtmpPublishStopsTheLiveAndOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    // Where a refused address would write (url + "/" + code names a file in
    // it) or connect to.
    const std::string pushes = m_work.file("pushes");
    std::filesystem::create_directories(pushes);
    testsupport::OutputTrap trap;
    ASSERT_TRUE(trap.isReady());
    const std::string loopback = trap.loopback();
    const struct {
        std::string url;
        const char* scheme;  // as the log line names it
    } cases[] = {
        {"file:" + pushes, "file"},
        {pushes, "none"},
        {trap.pipeUrl(), "pipe"},
        {"tcp://" + loopback, "tcp"},
        {"http://" + loopback + "/live", "http"},
        {"rtmpt://" + loopback + "/live", "rtmpt"},
        {"rtmp:///live", "rtmp"},
        {"rtmp://user@" + loopback + "/live", "rtmp"},
        {"rtmp://" + loopback + "/li ve", "rtmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t logFrom = castkitLog().size();
        const int stopsBefore = m_seen.stopsByError;
        ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode, c.url));
        EXPECT_EQ(m_seen.stopsByError, stopsBefore + 1);
        EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
        EXPECT_FALSE(m_center.isLive());
        EXPECT_FALSE(m_helper.publisher()->isReady());

        // Nothing reached libavformat: no file, no connection, no byte.
        EXPECT_TRUE(std::filesystem::is_empty(pushes));
        EXPECT_FALSE(trap.reached());
        const std::string log = castkitLog().substr(logFrom);
        EXPECT_NE(log.find(std::string("refused a push address of scheme '") + c.scheme + "'"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("whitelist"), std::string::npos) << log;
        EXPECT_EQ(log.find(kFirstCode), std::string::npos);
    }
}

TEST_F(PushlinkHelperTest, WithoutTheLibraryALiveStartGivesUpAtOnce)
{
    m_helper.loadPublisherFrom(kxplat::utf8ToWide(m_work.file("missing/libpushlink.so")));
    EXPECT_EQ(m_helper.publisher(), nullptr);
    // At once: nothing to connect with.
    m_center.setPushUrl(m_server->applicationUrl());
    m_center.setPushCode(kFirstCode);
    m_center.setLiveState(true, false);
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
    int connected = -1;
    m_helper.connectSvr(m_server->applicationUrl(), kFirstCode, [&](bool made) { connected = made ? 1 : 0; });
    ASSERT_TRUE(testsupport::waitFor([&] { return connected >= 0; }, kWaitMs));
    ASSERT_EQ(connected, 1);
    m_helper.setAVConfigInfo(s_media->avcHeader, 30, 1000, 640, 360);
    EXPECT_TRUE(m_helper.isConfigured());
    m_helper.disConnectSvr();
    EXPECT_FALSE(m_helper.isConfigured());
}

// The live's connect meets an ingest that takes the TCP connection and never
// answers: the GUI thread goes on meanwhile, and the connect ends at its
// time-out, which the log names with its limit; then the live is given up.
TEST_F(PushlinkHelperTest, ASilentIngestLeavesTheGuiThreadFreeUntilTheConnectTimesOut)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    SilentIngest ingest;
    ASSERT_TRUE(ingest.isListening());
    const size_t logFrom = castkitLog().size();
    // Turns of the GUI thread's event loop between the live's start and its
    // stop by error.
    bool started = false;
    int turnsWhileConnecting = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (started && m_seen.stopsByError == 0)
            ++turnsWhileConnecting;
    });
    heartbeat.start(20);
    // From inside the event loop, as the application's answer comes.
    QTimer::singleShot(0, [&] {
        started = true;
        m_center.setPushUrl(ingest.url());
        m_center.setPushCode(kFirstCode);
        m_center.setLiveState(true, false);
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return m_seen.stopsByError > 0; }, kWaitMs));
    EXPECT_GT(turnsWhileConnecting, 0) << "the GUI thread waited for the connect";
    EXPECT_TRUE(ingest.hasCaller());
    EXPECT_EQ(m_seen.stopsByError, 1);
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);

    // The time-out is told as one, with its limit; then the helper's own
    // line, then the giving up.
    const std::string log = castkitLog().substr(logFrom);
    const size_t failed = log.find("Pushlink::connect url=" + ingest.url() + " failed after ");
    EXPECT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find(": open: timed out after its limit of 5000 ms", failed), std::string::npos) << log;
    EXPECT_EQ(log.find("Immediate exit requested"), std::string::npos) << log;
    const size_t result = log.find("PushlinkHelper::connectSvr url = " + ingest.url() + " result = 0");
    EXPECT_NE(result, std::string::npos) << log;
    EXPECT_NE(log.find("PushlinkHelper::giveUp result = 65537", result), std::string::npos) << log;
}

// What ends a live's connect to a silent ingest before its time-out.
enum class WhileConnecting {
    Stop = 1,     // the anchor stops the live
    NewLive = 2,  // a new live starts, to an ingest that answers
};

struct WhileConnectingCase {
    const char* name;
    WhileConnecting what;
};

class PushlinkHelperSilentIngestTest : public PushlinkHelperTest,
                                       public testing::WithParamInterface<WhileConnectingCase> {};

// The connect ends at once, stopped rather than timed out, the live goes as
// asked, and the local recording loses nothing.
TEST_P(PushlinkHelperSilentIngestTest, EndsTheConnectAtOnceAndTheRecordingGoesOn)
{
    const WhileConnectingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    SilentIngest ingest;
    ASSERT_TRUE(ingest.isListening());
    recordInto(m_work.file("records"));
    const size_t logFrom = castkitLog().size();
    const auto fedFrom = Clock::now();
    double fedSeconds = 0;
    {
        EngineFeed feed(m_helper, *s_media);
        m_center.setPushUrl(ingest.url());
        m_center.setPushCode(kFirstCode);
        m_center.setLiveState(true, false);
        // The connect waits for the ingest's answer; the frames reach the
        // recording meanwhile (half a second of the media's 1000 kbit/s).
        ASSERT_TRUE(testsupport::waitFor([&] { return ingest.hasCaller(); }, kWaitMs));
        const uint64_t recorded = recordedBytes();
        ASSERT_TRUE(testsupport::waitFor([&] { return recordedBytes() > recorded + 62500; }, kWaitMs));
        if (c.what == WhileConnecting::Stop) {
            m_center.setLiveState(false, false);
        } else {
            m_center.setPushUrl(m_server->applicationUrl());
            m_center.setPushCode(kSecondCode);
            m_center.setLiveState(true, false);
        }
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return castkitLog().find("Pushlink::connect url=" + ingest.url() + " stopped after", logFrom) !=
                       std::string::npos;
            },
            kWaitMs))
            << castkitLog().substr(logFrom);
        if (c.what == WhileConnecting::NewLive) {
            ASSERT_NO_FATAL_FAILURE(waitForTheConnect());
            EXPECT_TRUE(m_helper.publisher()->isReady());
            const int before = feed.framesOnTheLink();
            ASSERT_TRUE(testsupport::waitFor([&] { return feed.framesOnTheLink() >= before + 30; }, kWaitMs));
            m_center.setLiveState(false, false);
        }
        fedSeconds = std::chrono::duration<double>(Clock::now() - fedFrom).count();
    }
    // Whatever is still queued comes now and changes nothing.
    testsupport::runEventsFor(100);
    EXPECT_EQ(m_seen.stopsByError, 0);
    EXPECT_FALSE(m_retryDelay->isActive());
    const std::string log = castkitLog().substr(logFrom);
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;

    ASSERT_NO_FATAL_FAILURE(expectOneWholeRecording(fedSeconds, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, PushlinkHelperSilentIngestTest,
                         testing::Values(WhileConnectingCase{"Stop", WhileConnecting::Stop},
                                         WhileConnectingCase{"NewLive", WhileConnecting::NewLive}),
                         [](const testing::TestParamInfo<WhileConnectingCase>& tested) {
                             return std::string(tested.param.name);
                         });

// The facade releases its helpers while a connect to a silent ingest runs:
// the helper ends the connect before its publisher goes.
TEST_F(PushlinkHelperTest, AHelperReleasedWhileItConnectsEndsTheConnect)
{
    SilentIngest ingest;
    ASSERT_TRUE(ingest.isListening());
    const size_t logFrom = castkitLog().size();
    auto helper = std::make_unique<PushlinkHelper>(&m_center, &m_settings);
    helper->loadPublisher();
    ASSERT_NE(helper->publisher(), nullptr);
    m_center.setPushUrl(ingest.url());
    m_center.setPushCode(kFirstCode);
    m_center.setLiveState(true, false);
    ASSERT_TRUE(testsupport::waitFor([&] { return ingest.hasCaller(); }, kWaitMs));
    helper.reset();
    const std::string log = castkitLog().substr(logFrom);
    EXPECT_NE(log.find("Pushlink::connect url=" + ingest.url() + " stopped after"), std::string::npos) << log;
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    EXPECT_EQ(m_seen.stopsByError, 0);
}

// An ingest that accepts every link and drops it once it has taken the
// publish request and a little media: no connection holds, so each new one
// is a try, and the live is given up after the tries instead of being
// reconnected to for ever.
TEST_F(PushlinkHelperTest, AnIngestThatDropsEveryLinkGivesTheLiveUpAfterTheTries)
{
    ASSERT_NO_FATAL_FAILURE(loadPublisher());
    // A third of a second of the media's 1000 kbit/s.
    testsupport::TcpRelay ingest(m_server->port());
    ASSERT_TRUE(ingest.isListening());
    ingest.dropEachLinkAfter(40000);
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
    m_seen.answer = [&] { m_helper.setPublishInfo(url, kSecondCode); };
    ASSERT_NO_FATAL_FAILURE(startLive(kFirstCode, url));
    ASSERT_TRUE(m_helper.publisher()->isReady());
    {
        EngineFeed feed(m_helper, *s_media);
        for (int tried = 1; tried <= kMaxReconnectAttempts; ++tried) {
            SCOPED_TRACE(tried);
            // Dropped before it held.
            ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
            EXPECT_FALSE(m_linkHeld->isActive());
            EXPECT_EQ(ingest.droppedLinks(), tried);
            ASSERT_NO_FATAL_FAILURE(askForANewAddress());
            ASSERT_TRUE(m_helper.publisher()->isReady()) << "the ingest takes the connect";
            EXPECT_EQ(m_helper.retryCount(), tried);
            EXPECT_EQ(m_seen.stopsByError, 0);
        }
        ASSERT_NO_FATAL_FAILURE(waitForTheRetryDelay());
        ASSERT_NO_FATAL_FAILURE(m_retryDelay->fire());
    }
    EXPECT_EQ(m_seen.stopsByError, 1);
    EXPECT_EQ(m_center.getResultCode(), PushlinkHelper::kGiveUpResult);
    EXPECT_EQ(m_seen.codeRequests, kMaxReconnectAttempts);
    EXPECT_EQ(ingest.droppedLinks(), kMaxReconnectAttempts + 1);
}

} // namespace
