// The desktop live end to end: the facade, created through createCastkit,
// loads the real engines beside it, captures a window showing a moving
// pattern on a private X display, takes the tone of a private PulseAudio,
// and publishes to a local nginx RTMP server that records what arrived.

#include "desktopliverig.h"

#include "mediaprobe.h"
#include "paths.h"
#include "qtwait.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;
constexpr int kVideoRatio = 2;  // 1280x720
constexpr int kBitrateKbps = 2500;
const std::string kFirstCode = "f1rstPushC0de";
const std::string kSecondCode = "s3condPushC0de";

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

// The one recording of a stream, once nginx has closed it.
std::string finishedRecording(testsupport::NginxRtmpServer& rtmp, const std::string& stream)
{
    std::string file;
    std::uintmax_t lastSize = 0;
    testsupport::waitFor(
        [&] {
            const auto files = rtmp.recordings(stream);
            if (files.size() != 1)
                return false;
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(files[0], error);
            const bool settled = !error && size > 0 && size == lastSize;
            lastSize = size;
            file = files[0];
            return settled;
        },
        5000);
    return file;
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

class CastkitLiveTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_rig = new DesktopLiveRig(kWidth, kHeight); }
    // The servers go; the libraries stay loaded for the process.
    static void TearDownTestSuite() { delete s_rig; }

    void SetUp() override
    {
        ASSERT_TRUE(s_rig->failure().empty()) << s_rig->failure();
        m_castkit = s_rig->createFacade();
        ASSERT_NE(m_castkit, nullptr);
        m_application.watch(*m_castkit);
        DesktopLiveRig::configure(*m_castkit, kVideoRatio, kFps, kBitrateKbps);
    }

    void TearDown() override
    {
        if (m_castkit)
            m_castkit->release();
    }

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

    const std::string file = finishedRecording(s_rig->rtmp(), kFirstCode);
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
        EXPECT_GE(left, 0) << "picture " << i;
        EXPECT_GT(std::abs(left - lastLeft), window.boxSide() / 2) << "picture " << i;
        lastLeft = left;
    }

    // The facade is idle again: the publisher left, and a new live runs.
    EXPECT_NE(castkitLog().find("Pushlink::disconnect"), std::string::npos);
    live(kSecondCode, 2.0);
    EXPECT_EQ(m_application.captureStarts, 2);
    const testsupport::MediaProbe again = testsupport::probeMedia(finishedRecording(s_rig->rtmp(), kSecondCode));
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

    const std::string file = finishedRecording(s_rig->rtmp(), secondCode);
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
