// The publisher library as the broadcast facade loads it, against a local
// nginx RTMP ingest that records what arrives.

#include "ipushlink.h"

#include "encodedmedia.h"
#include "flvtags.h"
#include "loopback.h"
#include "mediaprobe.h"
#include "nginxrtmp.h"
#include "polluntil.h"
#include "pubfunc.h"
#include "recordstatuslog.h"
#include "silentingest.h"
#include "tcprelay.h"
#include "tempdir.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::SilentIngest;
using testsupport::filesIn;

constexpr const char* kPushCode = "s3cretPushCode42";

class Signals : public sigslot::has_slots {
public:
    void onLinkBroken() { ++linkBroken; }
    void onBitrate(unsigned kbps) { lastBitrate = kbps; ++bitrateReports; }
    void onDropFrames(unsigned dropped, unsigned /*total*/) { droppedFrames = dropped; }
    void onBlockStatus(int blocked)
    {
        if (blocked)
            ++congestedReports;
    }

    std::atomic<int> linkBroken{0};
    std::atomic<unsigned> lastBitrate{0};
    std::atomic<int> bitrateReports{0};
    std::atomic<unsigned> droppedFrames{0};
    std::atomic<int> congestedReports{0};
};

KxVelvane::IPushlink* loadPublisher(void*& library)
{
    const std::string path = testsupport::productBinDir() + "/libpushlink.so";
    library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto create = reinterpret_cast<CreatePushlinkFunc>(::dlsym(library, "createPushlink"));
    KxVelvane::IPushlink* publisher = create ? create() : nullptr;
    if (publisher)
        publisher->init();
    return publisher;
}

class PushlinkRtmpTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::MediaSpec spec;
        spec.width = 640;
        spec.height = 360;
        spec.seconds = 4;
        s_media = std::make_unique<testsupport::SuiteMedia>(spec);
        // The next live's encoder, at another picture size.
        spec.width = 320;
        spec.height = 180;
        s_otherSize = std::make_unique<testsupport::SuiteMedia>(spec);
    }
    static void TearDownTestSuite()
    {
        s_media.reset();
        s_otherSize.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_media->ready) << "ffmpeg could not make the test media";
        ASSERT_TRUE(s_otherSize->ready) << "ffmpeg could not make the test media";
        createPublisher();
        ASSERT_NE(m_publisher, nullptr) << ::dlerror();
        m_server = std::make_unique<testsupport::NginxRtmpServer>(m_work.file("nginx"));
        ASSERT_TRUE(m_server->start()) << m_server->errorLog();
    }

    // A new publisher, which reads its settings from config.ini.
    void createPublisher()
    {
        if (m_publisher)
            m_publisher->release();
        m_publisher = loadPublisher(m_library);
        if (!m_publisher)
            return;
        m_publisher->sigLinkBroken.connect(&m_signals, &Signals::onLinkBroken);
        m_publisher->sigBitrate.connect(&m_signals, &Signals::onBitrate);
        m_publisher->sigDropFrames.connect(&m_signals, &Signals::onDropFrames);
        m_publisher->sigSocketBlockStatus.connect(&m_signals, &Signals::onBlockStatus);
    }

    void TearDown() override
    {
        if (m_publisher)
            m_publisher->release();
        m_server.reset();
        // The library stays loaded (libav keeps global state): a later test
        // gets the same one.
    }

    // Publishes through `relay`, which stops reading half a second in, and
    // sends the media in real time with each frame padded by `paddingBytes`.
    void pushIntoARelayThatStalls(testsupport::TcpRelay& relay, size_t paddingBytes)
    {
        ASSERT_TRUE(relay.isListening());
        const std::string url = "rtmp://127.0.0.1:" + std::to_string(relay.port()) + "/live";
        ASSERT_TRUE(m_publisher->connect(url, kPushCode));
        std::thread staller([&relay] {
            std::this_thread::sleep_for(500ms);
            relay.pause();
        });
        pushRealTime(0, 0, paddingBytes);
        staller.join();
    }

    // Sends the media from `fromMs` on in real time from an output and an
    // audio thread, as the engines do, shifted by `offsetMs` on their clock.
    void pushRealTime(uint32_t offsetMs, uint32_t fromMs = 0, size_t paddingBytes = 0)
    {
        pushRealTime(*s_media, offsetMs, fromMs, paddingBytes);
    }
    void pushRealTime(const testsupport::EncodedMedia& media, uint32_t offsetMs, uint32_t fromMs = 0,
                      size_t paddingBytes = 0)
    {
        const auto start = Clock::now();
        auto feed = [&](bool video) {
            bool headerSent = false;
            std::string padded;
            for (const testsupport::EncodedPacket& p : media.packets) {
                if (p.video != video)
                    continue;
                if (p.dtsMs < fromMs)
                    continue;
                std::this_thread::sleep_until(start + std::chrono::milliseconds(arrivalMs(p) - fromMs));
                if (video) {
                    if (!headerSent)
                        m_publisher->setAVConfigInfo(media.avcHeader, 30, 1000, media.spec.width,
                                                     media.spec.height);
                    headerSent = true;
                    padded = p.data;
                    if (paddingBytes > 0) {
                        // A filler NAL unit (type 12): a valid way to make frames big.
                        const uint32_t size = static_cast<uint32_t>(paddingBytes + 1);
                        const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
                        padded.append(length, 4);
                        padded.push_back(12);
                        padded.append(paddingBytes - 1, char(0xFF));
                        padded.push_back(char(0x80));
                    }
                    m_publisher->sendVideoFrame(reinterpret_cast<unsigned char*>(padded.data()),
                                                static_cast<unsigned>(padded.size()), p.ptsMs + offsetMs,
                                                p.dtsMs + offsetMs, p.key, 0, 0);
                } else {
                    m_publisher->sendAudioFrame(media.aacHeader, p.data.data(),
                                                static_cast<unsigned>(p.data.size()), p.ptsMs + offsetMs);
                }
            }
        };
        std::thread video(feed, true);
        std::thread audio(feed, false);
        video.join();
        audio.join();
    }

    // When a packet reaches the publisher: a picture at its stamp, the sound
    // `m_soundLateMs` after the end of its piece of `m_soundPieceMs` (or of
    // itself), as a microphone the mixer waits for hands it over.
    uint32_t arrivalMs(const testsupport::EncodedPacket& p) const
    {
        if (p.video)
            return p.dtsMs;
        return (m_soundPieceMs ? (p.dtsMs / m_soundPieceMs + 1) * m_soundPieceMs : p.dtsMs) + m_soundLateMs;
    }

    static std::unique_ptr<testsupport::SuiteMedia> s_media;
    static std::unique_ptr<testsupport::SuiteMedia> s_otherSize;

    uint32_t m_soundLateMs = 0;
    uint32_t m_soundPieceMs = 0;
    testsupport::TempDir m_work;
    void* m_library = nullptr;
    KxVelvane::IPushlink* m_publisher = nullptr;
    Signals m_signals;
    std::unique_ptr<testsupport::NginxRtmpServer> m_server;
};

std::unique_ptr<testsupport::SuiteMedia> PushlinkRtmpTest::s_media;
std::unique_ptr<testsupport::SuiteMedia> PushlinkRtmpTest::s_otherSize;

std::string castkitLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/pushlink_rtmp_test-castkit.log");
}

TEST_F(PushlinkRtmpTest, PublishedStreamArrivesWhole)
{
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    EXPECT_TRUE(m_publisher->isReady());
    // An uptime clock far from zero: the stream must still start at 0.
    pushRealTime(0xF0000000u);
    m_publisher->disconnect();
    EXPECT_FALSE(m_publisher->isReady());
    m_server->stop();

    const auto files = m_server->recordings(kPushCode);
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 360);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.sampleRate, 44100);
    EXPECT_EQ(probe.channels, 2);
    EXPECT_NEAR(probe.durationSeconds, 4.0, 4.0 * 0.05);
    EXPECT_LT(probe.firstVideoSeconds, 0.1);
    EXPECT_TRUE(probe.firstVideoIsKey);
    EXPECT_GE(m_signals.bitrateReports.load(), 3);
    EXPECT_GT(m_signals.lastBitrate.load(), 100u);
    EXPECT_EQ(m_signals.linkBroken.load(), 0);

    const std::string log = castkitLog();
    EXPECT_NE(log.find("Pushlink::connect"), std::string::npos);
    EXPECT_EQ(log.find(kPushCode), std::string::npos);
}

TEST_F(PushlinkRtmpTest, ServerGoneGivesOneLinkBrokenAndReconnectStartsAtAKeyFrame)
{
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    std::thread killer([this] {
        std::this_thread::sleep_for(1500ms);
        m_server->kill();
    });
    pushRealTime(1000);
    killer.join();
    ASSERT_TRUE(testsupport::pollUntil([&] { return m_signals.linkBroken.load() > 0; }, 5000));
    EXPECT_FALSE(m_publisher->isReady());
    m_publisher->disconnect();
    // Writes kept failing after the first; the writer has ended: still one notice.
    EXPECT_EQ(m_signals.linkBroken.load(), 1);

    // The server comes back: the new connection starts at a key frame even
    // though the first frames sent are not key frames.
    ASSERT_TRUE(m_server->start());
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    EXPECT_TRUE(m_publisher->isReady());
    pushRealTime(900000, 500);  // half-way into the first group of pictures
    m_publisher->disconnect();
    m_server->stop();

    const auto files = m_server->recordings(kPushCode);
    ASSERT_GE(files.size(), 1u);
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(files.back())));
    EXPECT_EQ(m_signals.linkBroken.load(), 1);
    EXPECT_EQ(castkitLog().find(kPushCode), std::string::npos);
}

// The next live, at another picture size, on a publisher that kept the
// last live's header: the server records the first header it gets, so the
// new connection must start with the header of its own frames.
TEST_F(PushlinkRtmpTest, TheNextLiveAtAnotherSizeGoesOutWithItsOwnHeader)
{
    const std::string nextCode = std::string(kPushCode) + "Next";
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    pushRealTime(*s_media, 0, 3000);
    m_publisher->disconnect();

    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), nextCode));
    pushRealTime(*s_otherSize, 500000, 2000);
    m_publisher->disconnect();
    m_server->stop();

    const auto files = m_server->recordings(nextCode);
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_EQ(probe.width, s_otherSize->spec.width);
    EXPECT_EQ(probe.height, s_otherSize->spec.height);
    EXPECT_EQ(testsupport::decodeErrors(files[0]).substr(0, 300), "");
}

// The sound comes half a second to a second after its picture, in pieces of
// half a second (a microphone the mixer waits for): the server's file and
// the local recording go forward in time across both streams, and hold
// every packet from the first picture on.
TEST_F(PushlinkRtmpTest, LateSoundGoesOutInTimeOrderInTheServersFileAndTheRecording)
{
    m_soundLateMs = 500;
    m_soundPieceMs = 500;
    const std::string folder = m_work.file("records");
    m_publisher->setAudioConfigInfo(s_media->aacHeader);
    m_publisher->startRecord(std::wstring(folder.begin(), folder.end()));
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    pushRealTime(0);
    m_publisher->disconnect();
    m_publisher->stopRecord();
    m_server->stop();

    // Each output opens on its first picture: the sound from then on.
    const auto firstPicture = std::find_if(s_media->packets.begin(), s_media->packets.end(),
                                           [](const testsupport::EncodedPacket& p) { return p.video; });
    ASSERT_NE(firstPicture, s_media->packets.end());
    int pictures = 0;
    int sound = 0;
    for (const testsupport::EncodedPacket& p : s_media->packets) {
        pictures += p.video ? 1 : 0;
        sound += !p.video && p.ptsMs >= firstPicture->ptsMs ? 1 : 0;
    }
    const auto server = m_server->recordings(kPushCode);
    ASSERT_EQ(server.size(), 1u);
    const std::vector<std::string> local = filesIn(folder);
    ASSERT_EQ(local.size(), 1u);
    for (const std::string& path : {server[0], local[0]}) {
        SCOPED_TRACE(path);
        const testsupport::FlvTags file = testsupport::readFlvTags(path);
        ASSERT_TRUE(file.ok);
        const int backInTime = file.firstOutOfOrderFrame();
        EXPECT_EQ(backInTime, -1) << "tag " << backInTime << " at "
                                  << (backInTime >= 0 ? file.tags[size_t(backInTime)].timestampMs : 0) << " ms";
        int videoFrames = 0;
        int audioFrames = 0;
        for (const testsupport::FlvTag* tag : file.frames()) {
            videoFrames += tag->kind == testsupport::FlvTag::Kind::Video ? 1 : 0;
            audioFrames += tag->kind == testsupport::FlvTag::Kind::Audio ? 1 : 0;
        }
        EXPECT_EQ(videoFrames, pictures);
        EXPECT_EQ(audioFrames, sound);
    }
}

// How long the connect takes is the benchmark's figure (pushlink_bounds_bench).
TEST_F(PushlinkRtmpTest, ConnectFailsWhenTheServerNeverAnswers)
{
    pubfunc::setUIConfigureString(L"Pushlink", L"connectTimeoutMs", L"1000");
    createPublisher();
    pubfunc::setUIConfigureString(L"Pushlink", L"connectTimeoutMs", L"");
    SilentIngest ingest;
    ASSERT_TRUE(ingest.isListening());

    const size_t logFrom = castkitLog().size();
    EXPECT_FALSE(m_publisher->connect(ingest.url(), kPushCode));
    EXPECT_FALSE(m_publisher->isReady());
    // The log names the time-out and its limit, not libav's word for an
    // interrupt.
    const std::string log = castkitLog().substr(logFrom);
    EXPECT_NE(log.find("Pushlink::connect url=" + ingest.url() + " failed after "), std::string::npos) << log;
    EXPECT_NE(log.find(": open: timed out after its limit of 1000 ms"), std::string::npos) << log;
    EXPECT_EQ(log.find("Immediate exit requested"), std::string::npos) << log;
    EXPECT_EQ(castkitLog().find(kPushCode), std::string::npos);
}

// Another thread ends a connect that waits for a silent ingest: the stop of
// a live does not wait out the connect time-out. While the abort is set no
// connect begins; once cleared, the next one publishes.
TEST_F(PushlinkRtmpTest, AbortEndsAConnectThatWaitsAndTheNextOneStartsAfresh)
{
    SilentIngest ingest;
    ASSERT_TRUE(ingest.isListening());
    const size_t logFrom = castkitLog().size();
    std::atomic<int> result{-1};
    std::thread connecting([&] { result = m_publisher->connect(ingest.url(), kPushCode) ? 1 : 0; });
    // The connect has reached the ingest and waits for its answer.
    const bool called = testsupport::pollUntil([&] { return ingest.hasCaller(); }, 10000);
    m_publisher->setConnectAborted(true);
    connecting.join();
    ASSERT_TRUE(called);
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(m_publisher->isReady());
    std::string log = castkitLog().substr(logFrom);
    EXPECT_NE(log.find("Pushlink::connect url=" + ingest.url() + " stopped after "), std::string::npos) << log;
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;

    EXPECT_FALSE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    log = castkitLog().substr(logFrom);
    EXPECT_NE(log.find("Pushlink::connect url=" + m_server->applicationUrl() + " stopped before it began"),
              std::string::npos)
        << log;
    m_publisher->setConnectAborted(false);
    ASSERT_TRUE(m_publisher->connect(m_server->applicationUrl(), kPushCode));
    pushRealTime(0, 3000);
    m_publisher->disconnect();
    m_server->stop();
    ASSERT_EQ(m_server->recordings(kPushCode).size(), 1u);
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(m_server->recordings(kPushCode)[0])));
    EXPECT_EQ(m_signals.linkBroken.load(), 0) << "an aborted connect leaves no link to lose";
}

// What a send costs the caller meanwhile is the benchmark's figure (pushlink_bounds_bench).
TEST_F(PushlinkRtmpTest, StalledLinkThinsVideoThenBreaks)
{
    pubfunc::setUIConfigureString(L"Pushlink", L"sendTimeoutMs", L"2000");
    pubfunc::setUIConfigureString(L"Pushlink", L"queueLimitMs", L"1000");
    createPublisher();
    pubfunc::setUIConfigureString(L"Pushlink", L"sendTimeoutMs", L"");
    pubfunc::setUIConfigureString(L"Pushlink", L"queueLimitMs", L"");
    testsupport::TcpRelay relay(m_server->port());
    // About 1.5 MB/s: the paused relay's buffers fill within a moment.
    ASSERT_NO_FATAL_FAILURE(pushIntoARelayThatStalls(relay, 50000));
    EXPECT_TRUE(testsupport::pollUntil([&] { return m_signals.linkBroken.load() > 0; }, 5000));
    EXPECT_GE(m_signals.congestedReports.load(), 1);
    EXPECT_GT(m_signals.droppedFrames.load(), 0u);
    EXPECT_FALSE(m_publisher->isReady());
    m_publisher->disconnect();
    EXPECT_EQ(m_signals.linkBroken.load(), 1);
    // The link is gone; its drops are still counted.
    EXPECT_GE(m_publisher->droppedVideoFrames(), uint64_t(m_signals.droppedFrames.load()));
}

// How long it takes is the benchmark's figure (pushlink_bounds_bench).
TEST_F(PushlinkRtmpTest, DisconnectFromAStalledLinkCutsTheStuckWrite)
{
    // The default send time-out (15 s): the link is slow, not yet broken.
    testsupport::TcpRelay relay(m_server->port());
    // About 3 MB/s into a relay that stopped reading: a write is stuck.
    ASSERT_NO_FATAL_FAILURE(pushIntoARelayThatStalls(relay, 100000));
    ASSERT_GE(m_signals.congestedReports.load(), 1);
    ASSERT_EQ(m_signals.linkBroken.load(), 0);

    m_publisher->disconnect();
    // The stop ended the stuck write (the drain's limit), not its own 15 s
    // time-out.
    EXPECT_NE(castkitLog().find("StreamWriter::writePacket rtmp stopped while writing"), std::string::npos);
    EXPECT_FALSE(m_publisher->isReady());
    EXPECT_EQ(m_signals.linkBroken.load(), 0) << "a stop is not a lost link";
}

// Hands one packet of the media to the publisher, as the engines do.
void sendPacket(KxVelvane::IPushlink& publisher, const testsupport::EncodedMedia& media,
                const testsupport::EncodedPacket& p)
{
    if (p.video)
        publisher.sendVideoFrame(reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.data())),
                                 static_cast<unsigned>(p.data.size()), p.ptsMs, p.dtsMs, p.key, 0, 0);
    else
        publisher.sendAudioFrame(media.aacHeader, p.data.data(), static_cast<unsigned>(p.data.size()), p.ptsMs);
}

// A child process loads a publisher of its own and runs `body` with it and
// the write end of a pipe; the parent gets the child and the read end. A
// child whose publisher does not load exits with 2, one whose body returns
// with 0.
pid_t forkPublisherChild(const std::function<void(KxVelvane::IPushlink&, int reportFd)>& body, int& readFd)
{
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        void* library = nullptr;
        KxVelvane::IPushlink* publisher = loadPublisher(library);
        if (!publisher)
            ::_exit(2);
        body(*publisher, report[1]);
        ::_exit(0);
    }
    ::close(report[1]);
    readFd = report[0];
    return child;
}

// Recordings made in a child process of their own.
class PushlinkRecording : public testing::Test {
protected:
    void makeMedia(double seconds)
    {
        testsupport::MediaSpec spec;
        spec.seconds = seconds;
        ASSERT_TRUE(media.make(dir.path(), spec));
    }

    testsupport::TempDir dir;
    testsupport::EncodedMedia media;
};

// A recording in a process that dies: the file holds everything up to the
// last packet sent.
TEST_F(PushlinkRecording, SurvivesTheProcessBeingKilled)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(3));
    const std::string folder = dir.file("records");

    int report = -1;
    const pid_t child = forkPublisherChild(
        [&](KxVelvane::IPushlink& publisher, int reportFd) {
            publisher.startRecord(std::wstring(folder.begin(), folder.end()));
            publisher.setAVConfigInfo(media.avcHeader, 30, 1000, media.spec.width, media.spec.height);
            const auto start = Clock::now();
            for (const testsupport::EncodedPacket& p : media.packets) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(p.dtsMs));
                sendPacket(publisher, media, p);
            }
            std::this_thread::sleep_for(200ms);
            (void)!::write(reportFd, "k", 1);
            for (;;)
                ::pause();
        },
        report);
    ASSERT_GE(child, 0);
    char byte = 0;
    const bool sent = ::read(report, &byte, 1) == 1;
    ::close(report);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(sent) << "the recording child failed";

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files[0]);
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_GT(probe.lastVideoSeconds, 2.8);
    EXPECT_GT(probe.lastAudioSeconds, 2.8);
}

// Records the first half second of the media into `folder`; the file's size.
std::uintmax_t recordHalfASecond(KxVelvane::IPushlink& publisher, const testsupport::EncodedMedia& media,
                                 const std::string& folder)
{
    publisher.startRecord(std::wstring(folder.begin(), folder.end()));
    publisher.setAVConfigInfo(media.avcHeader, 30, 1000, media.spec.width, media.spec.height);
    for (const testsupport::EncodedPacket& p : media.packets) {
        if (p.dtsMs < 500)
            sendPacket(publisher, media, p);
    }
    publisher.stopRecord();
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

// Where a file size limit cuts a recording short, as a full disk does: the
// limit's share of the whole recording.
struct CutCase {
    const char* name;
    // Room for every packet but not for the trailer's end-of-sequence tag,
    // the last 20 bytes it appends; or half of the packets.
    std::uintmax_t (*limit)(std::uintmax_t wholeBytes);
};

class PushlinkCutRecording : public PushlinkRecording, public testing::WithParamInterface<CutCase> {};

// A recording whose end cannot be written is a failed recording, not a
// stopped one, and its status says the end is missing: the file plays, but
// holds no duration. The same half second is recorded twice in a child
// process; the second time a file size limit (writes past it fail with
// EFBIG) cuts it short.
TEST_P(PushlinkCutRecording, SaysItsEndIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(makeMedia(1));
    const CutCase& c = GetParam();

    int report = -1;
    const pid_t child = forkPublisherChild(
        [&](KxVelvane::IPushlink& publisher, int reportFd) {
            RecordStatusLog statuses;
            publisher.sigRecordStatus.connect(&statuses, &RecordStatusLog::onStatus);
            const std::uintmax_t whole = recordHalfASecond(publisher, media, dir.file("whole"));
            std::vector<int> seen = statuses.take();
            seen.push_back(-1);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit(whole), c.limit(whole)};
            if (whole < 20 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(3);
            recordHalfASecond(publisher, media, dir.file("cut"));
            const std::vector<int> cut = statuses.take();
            seen.insert(seen.end(), cut.begin(), cut.end());
            (void)!::write(reportFd, seen.data(), seen.size() * sizeof(int));
        },
        report);
    ASSERT_GE(child, 0);
    std::vector<int> seen;
    int status = 0;
    while (::read(report, &status, sizeof status) == sizeof status)
        seen.push_back(status);
    ::close(report);
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);
    ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus;

    const std::vector<int> expected = {KxVelvane::RecordStarted, KxVelvane::RecordStopped, -1,
                                       KxVelvane::RecordStarted, KxVelvane::RecordWriteFailedNoEnd};
    EXPECT_EQ(seen, expected);
    // What it holds plays.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("cut")))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(files[0])));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PushlinkCutRecording,
    testing::Values(CutCase{"BeforeTheTrailer", [](std::uintmax_t whole) { return whole - 10; }},
                    CutCase{"HalfWay", [](std::uintmax_t whole) { return whole / 2; }}),
    [](const testing::TestParamInfo<CutCase>& tested) { return std::string(tested.param.name); });

} // namespace
