// The desktop live end to end: the facade, created through createCastkit,
// loads the real engines beside it, captures a window showing a moving
// pattern on a private X display, takes the tone of a private PulseAudio,
// and publishes to a local nginx RTMP server that records what arrived.

#include "answeringapplication.h"
#include "desktopliverig.h"
#include "liverecordings.h"
#include "soundarrivals.h"

#include "castkittuning.h"
#include "mediaprobe.h"
#include "pushlinktuning.h"
#include "paths.h"
#include "qtwait.h"
#include "runprogram.h"
#include "threadnames.h"
#include "unicode.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;
constexpr int kVideoRatio = 2;  // 1280x720
constexpr int kBitrateKbps = 2500;
const std::string kFirstCode = "f1rstPushC0de";
const std::string kSecondCode = "s3condPushC0de";
// How long nginx may take to close a recording once the live has ended.
constexpr int kRecordingCloseMs = 5000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string castkitLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/" +
                                 kxplat::executableBaseName() + "-castkit.log");
}

// The decoding times of the recording's video frames, in seconds.
std::vector<double> videoFrameTimes(const std::string& file)
{
    std::string output;
    testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=dts_time",
                             "-of", "csv=p=0", file},
                            &output);
    std::vector<double> times;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        times.push_back(std::atof(line.c_str()));
    return times;
}

double medianGap(const std::vector<double>& times)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    if (gaps.empty())
        return 0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

// One picture a second of the recording, decoded by ffmpeg, as RGB.
std::vector<std::string> decodedPictures(const std::string& file)
{
    std::string raw;
    testsupport::runProgram({"ffmpeg", "-v", "error", "-i", file, "-vf", "fps=1", "-f", "rawvideo", "-pix_fmt",
                             "rgb24", "-"},
                            &raw);
    const size_t pictureBytes = size_t(kWidth) * kHeight * 3;
    std::vector<std::string> pictures;
    for (size_t at = 0; at + pictureBytes <= raw.size(); at += pictureBytes)
        pictures.push_back(raw.substr(at, pictureBytes));
    return pictures;
}

bool near(const std::string& picture, int x, int y, uint32_t rgb, int tolerance = 40)
{
    const auto* p = reinterpret_cast<const unsigned char*>(picture.data()) + (size_t(y) * kWidth + x) * 3;
    return std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
           std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
}

std::string rgbText(const std::string& picture, int x, int y)
{
    const auto* p = reinterpret_cast<const unsigned char*>(picture.data()) + (size_t(y) * kWidth + x) * 3;
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
    return text;
}

// The left edge of the box in the picture's middle row; -1 when none shows.
int boxLeft(const std::string& picture, const testsupport::X11PatternWindow& window)
{
    const int row = window.boxTop() + window.boxSide() / 2;
    for (int x = 0; x < kWidth; ++x) {
        if (near(picture, x, row, testsupport::X11PatternWindow::kBox))
            return x;
    }
    return -1;
}

class Application : public sigslot::has_slots {
public:
    ~Application() override { disconnect_all(); }
    void watch(KxVelvane::ICastkit& castkit)
    {
        castkit.sigStartDeskCapture.connect(this, &Application::onStartDeskCapture);
        castkit.sigRequestNewPublishCode.connect(this, &Application::onRequestNewPublishCode);
    }
    void onStartDeskCapture() { ++captureStarts; }
    void onRequestNewPublishCode() { ++codeRequests; }
    int captureStarts = 0;
    int codeRequests = 0;
};

// One rig for every suite, so the product's libraries load from one folder:
// a second copy of the desktop engine in the process cannot build its
// windows, as the toolkit keeps the classes the first copy registered. The
// servers go at the end; the libraries stay loaded for the process.
DesktopLiveRig*& sharedRig()
{
    static DesktopLiveRig* rig = nullptr;
    return rig;
}

class SharedRigRemoval : public testing::Environment {
public:
    void TearDown() override
    {
        delete sharedRig();
        sharedRig() = nullptr;
    }
};

[[maybe_unused]] const testing::Environment* const kSharedRigRemoval =
    testing::AddGlobalTestEnvironment(new SharedRigRemoval);

class CastkitLiveTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!sharedRig())
            sharedRig() = new DesktopLiveRig(kWidth, kHeight);
        s_rig = sharedRig();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_rig->failure().empty()) << s_rig->failure();
        m_castkit = s_rig->createFacade();
        ASSERT_NE(m_castkit, nullptr);
        m_application.watch(*m_castkit);
        DesktopLiveRig::configure(*m_castkit, kVideoRatio, kFps, kBitrateKbps);
    }

    void TearDown() override { DesktopLiveRig::releaseFacade(m_castkit); }

    // Desktop capture, then a live with that push code for `seconds`.
    double live(const std::string& code, double seconds)
    {
        EXPECT_TRUE(s_rig->startDesktopCapture(*m_castkit, kFps));
        const auto start = Clock::now();
        m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), code);
        testsupport::runEventsFor(int(seconds * 1000));
        m_castkit->stopLive();
        return secondsSince(start);
    }

    static DesktopLiveRig* s_rig;
    Application m_application;
    KxVelvane::ICastkit* m_castkit = nullptr;
};

DesktopLiveRig* CastkitLiveTest::s_rig = nullptr;

TEST_F(CastkitLiveTest, DesktopVideoAndSoundReachTheServerUntilTheLiveStops)
{
    // Long enough that the encoder's delay at the start and end of the
    // stream stays well inside the tolerance on its length.
    const double liveSeconds = live(kFirstCode, 15.0);
    EXPECT_EQ(m_application.captureStarts, 1);

    const std::string file = finishedRecording(s_rig->rtmp(), kFirstCode, kRecordingCloseMs);
    ASSERT_FALSE(file.empty()) << s_rig->rtmp().errorLog();
    const testsupport::MediaProbe probe = testsupport::probeMedia(file);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, kWidth);
    EXPECT_EQ(probe.height, kHeight);
    // The stream runs at the live's rate: frames a period apart (a loaded
    // machine may drop some, which the median leaves aside). Stamps are whole
    // milliseconds taken at copy, so a loaded machine's median can sit a
    // couple of milliseconds off; another rate is much further away.
    const std::vector<double> frameTimes = videoFrameTimes(file);
    ASSERT_GT(frameTimes.size(), size_t(liveSeconds * kFps / 2));
    EXPECT_NEAR(medianGap(frameTimes), 1.0 / kFps, 0.1 / kFps);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.sampleRate, 44100);
    EXPECT_EQ(probe.channels, 2);
    EXPECT_TRUE(probe.firstVideoIsKey);
    EXPECT_LE(std::abs(probe.firstVideoSeconds - probe.firstAudioSeconds), 0.1);
    EXPECT_NEAR(probe.durationSeconds, liveSeconds, liveSeconds * 0.05);

    // The pattern where the window shows it, and the box moving along its band.
    const std::vector<std::string> pictures = decodedPictures(file);
    ASSERT_GE(pictures.size(), 6u);
    const testsupport::X11PatternWindow& window = s_rig->window();
    int lastLeft = -1;
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (const auto& [x, y] : {std::pair{kWidth / 4, kHeight / 4}, std::pair{3 * kWidth / 4, kHeight / 4},
                                   std::pair{kWidth / 4, 3 * kHeight / 4}, std::pair{3 * kWidth / 4, 3 * kHeight / 4}})
            EXPECT_TRUE(near(pictures[i], x, y, window.quadrantColourAt(x, y)))
                << "picture " << i << " at " << x << "," << y << ": " << rgbText(pictures[i], x, y);
        // A second apart, the box is elsewhere in its band.
        const int left = boxLeft(pictures[i], window);
        // The last row and column show the pattern, and the quadrants' edges
        // stay sharp: the picture is not resampled on its way. The edge
        // between the rows runs through the box's band: it is looked at in
        // the half the box is not in.
        const int edgeColumn = left >= kWidth / 2 ? kWidth / 4 : 3 * kWidth / 4;
        for (const auto& [x, y] :
             {std::pair{kWidth / 4, kHeight - 1}, std::pair{3 * kWidth / 4, kHeight - 1},
              std::pair{kWidth - 1, kHeight / 4}, std::pair{kWidth - 1, 3 * kHeight / 4},
              std::pair{kWidth - 1, kHeight - 1}, std::pair{edgeColumn, kHeight / 2 - 1},
              std::pair{edgeColumn, kHeight / 2}, std::pair{kWidth / 2 - 1, kHeight / 4},
              std::pair{kWidth / 2, kHeight / 4}})
            EXPECT_TRUE(near(pictures[i], x, y, window.quadrantColourAt(x, y)))
                << "picture " << i << " at " << x << "," << y << ": " << rgbText(pictures[i], x, y);
        EXPECT_GE(left, 0) << "picture " << i;
        EXPECT_GT(std::abs(left - lastLeft), window.boxSide() / 2) << "picture " << i;
        lastLeft = left;
    }

    // The facade is idle again: the publisher left, and a new live runs.
    EXPECT_NE(castkitLog().find("Pushlink::disconnect"), std::string::npos);
    live(kSecondCode, 2.0);
    EXPECT_EQ(m_application.captureStarts, 2);
    const testsupport::MediaProbe again =
        testsupport::probeMedia(finishedRecording(s_rig->rtmp(), kSecondCode, kRecordingCloseMs));
    EXPECT_EQ(again.videoCodec, "h264");
    EXPECT_EQ(again.audioCodec, "aac");
}

TEST_F(CastkitLiveTest, ServerLossIsHealedThroughTheApplicationsNewAddress)
{
    const std::string firstCode = "l0ssFirstC0de";
    const std::string secondCode = "l0ssSecondC0de";
    ASSERT_TRUE(s_rig->startDesktopCapture(*m_castkit, kFps));
    m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), firstCode);
    testsupport::runEventsFor(2000);

    // The server goes away and comes back; the application answers the
    // request for a new address with a new code.
    s_rig->rtmp().kill();
    ASSERT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_application.codeRequests == 1; }, 15000));
    m_castkit->setPublishInfo(s_rig->rtmp().applicationUrl(), secondCode);
    testsupport::runEventsFor(3000);
    m_castkit->stopLive();
    EXPECT_EQ(m_application.codeRequests, 1);

    const std::string file = finishedRecording(s_rig->rtmp(), secondCode, kRecordingCloseMs);
    ASSERT_FALSE(file.empty());
    const testsupport::MediaProbe probe = testsupport::probeMedia(file);
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_EQ(probe.width, kWidth);
    EXPECT_GT(probe.durationSeconds, 2.0);

    // Push addresses are logged, push codes never.
    const std::string log = castkitLog();
    EXPECT_NE(log.find("Castkit::setPublishInfo url = " + s_rig->rtmp().applicationUrl()), std::string::npos);
    for (const std::string& code : {kFirstCode, kSecondCode, firstCode, secondCode})
        EXPECT_EQ(log.find(code), std::string::npos) << code;
}

} // namespace


// The live under the conditions users meet: sound that starts late, a server
// that goes away for a while, the local recording across it all.
namespace {

constexpr const char* kSpeakers = "speakers";
// An AAC frame lasts 23.2 ms: more between two packets is a hole.
constexpr double kLargestAudioStepSeconds = 0.035;
// At 30 frames a second a busy machine skips frames at times (a second was
// seen on a loaded one); the 3 s outage, had it reached a recording, leaves
// more than 3 s.
constexpr double kLargestVideoStepSeconds = 2.0;
// The anchor's time from opening the start-live settings to the live's
// start: choosing, confirming, the platform's answers.
constexpr int kAnchorSettingsMs = 2500;

// The publisher helper's reconnection: a try every retry delay, and a
// connect that was running as the server came back ends within its
// time-out, so the next try after that has connected within this.
constexpr int kNextTryConnectedMs =
    castkit::tuning::kLinkRetryDelayMs + 2 * pushlink::tuning::kDefaultConnectTimeoutMs;
// The server records a publish it accepted at once; on a loaded machine
// that may take a while.
constexpr int kServerRecordsMs = 5000;

// A delivery of a prompt source this much later than the one before it is
// the source's own lateness (a loaded sound server), which the mix may drop
// what it cannot wait for of; a reader beside the live sees it too.
constexpr double kLateDeliveryMs = 50;

// How much silence the source itself made: the deliveries a reader beside
// the live saw come late, in 10 ms stretches.
int stretchesTheSourceMissed(const testsupport::SoundArrivals& arrivals)
{
    double ms = 0;
    for (const testsupport::SoundArrivals::Late& late : arrivals.lateBy(kLateDeliveryMs))
        ms += late.ms;
    return int(ms / 10.0);
}

// What a listener hears of the 440 Hz tone: when it starts, and how many
// 10 ms stretches after that are silent (the last 300 ms, where the encoder
// fades out, left aside).
struct Hearing {
    double toneStartsSeconds = -1;
    int silentStretches = 0;
};

Hearing hear(const std::string& file)
{
    std::string raw;
    testsupport::runProgram({"ffmpeg", "-v", "error", "-i", file, "-vn", "-ac", "1", "-ar", "44100", "-f", "s16le",
                             "-"},
                            &raw);
    const auto* samples = reinterpret_cast<const int16_t*>(raw.data());
    const size_t count = raw.size() / sizeof(int16_t);
    constexpr size_t kStretch = 441;
    // The tone plays at half scale: about 11600 RMS; silence is near 0.
    constexpr double kHeardRms = 4000;
    Hearing hearing;
    const size_t end = count > 300 * kStretch / 10 ? count - 300 * kStretch / 10 : 0;
    for (size_t at = 0; at + kStretch <= end; at += kStretch) {
        double power = 0;
        for (size_t i = at; i < at + kStretch; ++i)
            power += double(samples[i]) * samples[i];
        const bool heard = std::sqrt(power / kStretch) > kHeardRms;
        if (hearing.toneStartsSeconds < 0) {
            if (heard)
                hearing.toneStartsSeconds = double(at) / 44100;
        } else if (!heard) {
            ++hearing.silentStretches;
        }
    }
    return hearing;
}

// Both streams, starting together, without a hole, as long as the live.
void expectWholeRecording(const std::string& file, double liveSeconds)
{
    SCOPED_TRACE(file);
    const testsupport::MediaProbe probe = testsupport::probeMedia(file);
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_LE(std::abs(probe.firstVideoSeconds - probe.firstAudioSeconds), 0.1);
    EXPECT_LT(probe.largestAudioGapSeconds, kLargestAudioStepSeconds) << "at " << probe.largestAudioGapAtSeconds;
    EXPECT_LT(probe.largestVideoGapSeconds, kLargestVideoStepSeconds) << "at " << probe.largestVideoGapAtSeconds;
    // From the first packet to the last: the duration a server's file
    // declares was seen to fall short of what it holds.
    const double spanSeconds = std::max(probe.lastVideoSeconds, probe.lastAudioSeconds) -
                               std::min(probe.firstVideoSeconds, probe.firstAudioSeconds);
    EXPECT_NEAR(spanSeconds, liveSeconds, liveSeconds * 0.05);
}

std::set<std::string> threadNames()
{
    const std::vector<std::string> names = testsupport::threadNames();
    return {names.begin(), names.end()};
}

class CastkitLiveConditionsTest : public CastkitLiveTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CastkitLiveTest::SetUp());
        KxVelvane::LiveSettings settings;
        m_castkit->getConfig(settings);
        settings.recordSaveFolder = kxplat::utf8ToWide(m_records.path());
        m_castkit->setConfig(settings);
        m_logFrom = castkitLog().size();
    }

    void TearDown() override
    {
        s_rig->pulse().pactl(std::string("suspend-sink ") + kSpeakers + " 0");
        CastkitLiveTest::TearDown();
        // A case that failed while its server was away leaves it running.
        if (!s_rig->rtmp().isRunning()) {
            EXPECT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
        }
    }

    // Desktop capture, then a live with that code and its local recording.
    void startLiveAndRecording(const std::string& code)
    {
        ASSERT_TRUE(s_rig->startDesktopCapture(*m_castkit, kFps));
        goLiveAndRecord(code);
    }

    // The live with that code and its local recording, the desktop capture
    // running.
    void goLiveAndRecord(const std::string& code)
    {
        m_liveStart = Clock::now();
        m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), code);
        ASSERT_TRUE(s_rig->pressRecord(true));
    }

    std::string localRecording() const
    {
        const std::vector<std::string> files = filesIn(m_records.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : files.front();
    }

    // The facade's log since the test began (or since `from`) holds `line`.
    bool logged(const std::string& line) const { return logged(line, m_logFrom); }
    static bool logged(const std::string& line, size_t from)
    {
        const std::string log = castkitLog();
        return log.size() > from && log.find(line, from) != std::string::npos;
    }
    // The desktop engine's status tip shows that text, as a warning or not.
    static bool tipShows(const QString& text, bool warning)
    {
        const DesktopLiveRig::StatusTip tip = s_rig->statusTip();
        return QString::fromStdString(tip.text) == text && tip.warning == warning;
    }
    bool stoppedByError() const
    {
        return logged("AppLiveDataCenter::setLiveState live = 0 byError = 1 result = 65537");
    }

    testsupport::TempDir m_records;
    Clock::time_point m_liveStart;
    size_t m_logFrom = 0;
};

TEST_F(CastkitLiveConditionsTest, SoundThatStartsTwoSecondsLateIsInBothRecordingsFromTheStart)
{
    // The system sound gives nothing until two seconds into the live.
    ASSERT_EQ(s_rig->pulse().pactl(std::string("suspend-sink ") + kSpeakers + " 1"), 0);
    const std::string code = "l4teSoundC0de";
    ASSERT_NO_FATAL_FAILURE(startLiveAndRecording(code));
    testsupport::runEventsFor(2000);
    ASSERT_EQ(s_rig->pulse().pactl(std::string("suspend-sink ") + kSpeakers + " 0"), 0);
    testsupport::runEventsFor(1000);
    testsupport::SoundArrivals arrivals(std::string(kSpeakers) + ".monitor");

    // The live's threads by name, as top -H shows them.
    const std::set<std::string> names = threadNames();
    for (const char* name : {"velvane-capture", "velvane-send", "velvane-audio", "velvane-publish", "velvane-record",
                             "velvane-pubstat"})
        EXPECT_EQ(names.count(name), 1u) << name;

    // Long enough that the encoder's delay at the start and end of the
    // stream stays well inside the tolerance on its length.
    testsupport::runEventsFor(12000);
    const double liveSeconds = secondsSince(m_liveStart);
    m_castkit->stopLive();
    arrivals.stop();
    ASSERT_TRUE(arrivals.failure().empty()) << arrivals.failure();

    const std::string server = finishedRecording(s_rig->rtmp(), code, kRecordingCloseMs);
    ASSERT_FALSE(server.empty()) << s_rig->rtmp().errorLog();
    for (const std::string& file : {server, localRecording()}) {
        ASSERT_NO_FATAL_FAILURE(expectWholeRecording(file, liveSeconds));
        // Silence until the sound came, then the tone without a break but
        // what the source itself delivered late.
        const Hearing hearing = hear(file);
        EXPECT_GT(hearing.toneStartsSeconds, 1.5) << file;
        EXPECT_LT(hearing.toneStartsSeconds, 3.0) << file;
        EXPECT_LE(hearing.silentStretches, stretchesTheSourceMissed(arrivals)) << file;
    }
}

// The tone plays on a sink that only its clients keep at a pace (a virtual
// sink) from well before the live: the sound server gives a new stream on
// its monitor nothing until the sink's next step of up to 2 s.
TEST_F(CastkitLiveConditionsTest, SoundPlayingBeforeTheLiveIsInBothRecordingsFromTheFirstPicture)
{
    KxVelvane::LiveSettings settings;
    m_castkit->getConfig(settings);
    settings.systemDeviceId = kxplat::utf8ToWide(DesktopLiveRig::kVirtualSink);
    m_castkit->setConfig(settings);
    const std::string code = "b3foreL1veC0de";
    // The anchor opens the start-live settings as the sink has just begun a
    // step, and takes longer than a step over them.
    ASSERT_TRUE(s_rig->waitForVirtualSinkStep());
    ASSERT_TRUE(s_rig->startDesktopCapture(*m_castkit, kFps));
    testsupport::runEventsFor(kAnchorSettingsMs);
    ASSERT_NO_FATAL_FAILURE(goLiveAndRecord(code));
    testsupport::runEventsFor(5000);
    const double liveSeconds = secondsSince(m_liveStart);
    m_castkit->stopLive();

    const std::string server = finishedRecording(s_rig->rtmp(), code, kRecordingCloseMs);
    ASSERT_FALSE(server.empty()) << s_rig->rtmp().errorLog();
    for (const std::string& file : {server, localRecording()}) {
        ASSERT_NO_FATAL_FAILURE(expectWholeRecording(file, liveSeconds));
        // The tone from the first picture on, without a break.
        const testsupport::MediaProbe probe = testsupport::probeMedia(file);
        const Hearing hearing = hear(file);
        ASSERT_GE(hearing.toneStartsSeconds, 0) << file;
        EXPECT_LE(probe.firstAudioSeconds + hearing.toneStartsSeconds - probe.firstVideoSeconds, 0.1) << file;
        EXPECT_EQ(hearing.silentStretches, 0) << file;
    }
}

// What the anchor reads in the desktop engine's status tip.
QString managerText(const char* text)
{
    return QCoreApplication::translate("DEngineMgr", text);
}

// The anchor stops the local recording (the toolbar's button and the
// confirmation): the file is whole and the tip says it is saved. A folder
// that cannot be made fails, and the tip says why.
TEST_F(CastkitLiveConditionsTest, TheEndOfALocalRecordingIsToldWithItsReason)
{
    const std::string code = "r3cordEndC0de";
    ASSERT_NO_FATAL_FAILURE(startLiveAndRecording(code));
    ASSERT_TRUE(testsupport::waitFor([] { return tipShows(managerText("Local record successfully started."), false); },
                                     5000));
    // Two seconds of the live in the file.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return testsupport::probeMedia(localRecording()).lastVideoSeconds > 2.0; }, 10000));
    ASSERT_TRUE(s_rig->pressRecord(false));
    ASSERT_TRUE(testsupport::waitFor([] { return tipShows(managerText("Local record saved."), false); }, 5000));
    EXPECT_FALSE(logged("local record failed"));
    const testsupport::MediaProbe probe = testsupport::probeMedia(localRecording());
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    EXPECT_GT(probe.durationSeconds, 2.0);

    // A folder whose path runs through a file cannot be made, whoever runs.
    testsupport::writeFile(m_records.file("a file"), "x");
    KxVelvane::LiveSettings settings;
    m_castkit->getConfig(settings);
    settings.recordSaveFolder = kxplat::utf8ToWide(m_records.file("a file/records"));
    m_castkit->setConfig(settings);
    ASSERT_TRUE(s_rig->pressRecord(true));
    EXPECT_TRUE(testsupport::waitFor(
        [] { return tipShows(managerText("local record failed.") + QStringLiteral("创建录制文件失败"), true); },
        5000));
    m_castkit->stopLive();
}

// A server away for the retry delay, and one away longer than one retry,
// whose first try fails.
class CastkitServerBackTest : public CastkitLiveConditionsTest, public testing::WithParamInterface<int> {};

TEST_P(CastkitServerBackTest, IsPublishedToAgainAndTheRecordingHasNoHole)
{
    const int awayMs = GetParam();
    // Codes of their own: the server's recordings of earlier cases stay.
    const std::string firstCode = "b4ckFirstC0de" + std::to_string(awayMs);
    const std::string secondCode = "b4ckSecondC0de" + std::to_string(awayMs);
    AnsweringApplication application(*m_castkit, s_rig->rtmp().applicationUrl(), secondCode);
    ASSERT_NO_FATAL_FAILURE(startLiveAndRecording(firstCode));
    testsupport::runEventsFor(3000);

    s_rig->rtmp().kill();
    testsupport::runEventsFor(awayMs);
    ASSERT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
    // Published to again at the next try after the server's return.
    const size_t back = castkitLog().size();
    const std::string connected = "PushlinkHelper::connectSvr url = " + s_rig->rtmp().applicationUrl() + " result = 1";
    ASSERT_TRUE(testsupport::waitFor([&] { return logged(connected, back); }, kNextTryConnectedMs))
        << castkitLog().substr(back);
    ASSERT_TRUE(testsupport::waitFor([&] { return s_rig->rtmp().recordings(secondCode).size() == 1; },
                                     kServerRecordsMs))
        << s_rig->rtmp().errorLog();
    testsupport::runEventsFor(5000);
    const double liveSeconds = secondsSince(m_liveStart);
    m_castkit->stopLive();
    // Each try asks for a new address first; a try comes every 3 s.
    EXPECT_GE(application.requests(), awayMs > 3000 ? 2 : 1);
    EXPECT_FALSE(stoppedByError());

    // The local recording went on through the outage.
    ASSERT_NO_FATAL_FAILURE(expectWholeRecording(localRecording(), liveSeconds));
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(
        testsupport::probeMedia(finishedRecording(s_rig->rtmp(), secondCode, kRecordingCloseMs))));
}

INSTANTIATE_TEST_SUITE_P(Away, CastkitServerBackTest, testing::Values(3000, 5000),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param / 1000) + "Seconds";
                         });

TEST_F(CastkitLiveConditionsTest, ServerAwayForTenSecondsUsesUpTheTriesAndStopsTheLiveByError)
{
    const std::string code = "t3nSecondsC0de";
    AnsweringApplication application(*m_castkit, s_rig->rtmp().applicationUrl(), code);
    ASSERT_NO_FATAL_FAILURE(startLiveAndRecording(code));
    testsupport::runEventsFor(3000);

    s_rig->rtmp().kill();
    const auto lost = Clock::now();
    testsupport::runEventsFor(10000);
    ASSERT_TRUE(s_rig->rtmp().start()) << s_rig->rtmp().errorLog();
    // Three tries, each after the 3 s delay, found the server away; the
    // fourth gives the live up, so the application and the anchor hear.
    ASSERT_TRUE(testsupport::waitFor([&] { return stoppedByError(); }, 8000));
    const double stoppedAfter = secondsSince(lost);
    const double liveSeconds = secondsSince(m_liveStart);
    EXPECT_EQ(application.requests(), 3);
    EXPECT_NEAR(stoppedAfter, 12.0, 1.5);

    // The stop by error ended the local recording cleanly, with all of the
    // live in it; the anchor sees it ended, and the live's failure.
    ASSERT_TRUE(testsupport::waitFor([&] { return logged("Pushlink::stopRecord failed=0"); }, 5000));
    ASSERT_NO_FATAL_FAILURE(expectWholeRecording(localRecording(), liveSeconds));
    EXPECT_TRUE(testsupport::waitFor([] { return !s_rig->showsRecording(); }, 5000));
    EXPECT_TRUE(tipShows(managerText("request live failed:%1").arg(QStringLiteral("65537")), true));
    m_castkit->stopLive();
}

} // namespace
