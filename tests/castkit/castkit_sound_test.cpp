// The anchor's voice in the live, as the program runs it: the start-live
// settings open (the facade prepares the sound devices), then the live, its
// local recording, and what the server and the file hold. The microphones
// are capture sources of the private PulseAudio over a line that plays a
// tone at a sound card's pace (a remap source of a tone sink's monitor, as
// a headset's microphone delivers), the system sound a tone on the
// speakers' sink.

#include "desktopliverig.h"
#include "liverecordings.h"

#include "qtwait.h"
#include "runprogram.h"
#include "tempdir.h"
#include "tonemeter.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 15;
constexpr int kVideoRatio = 0;  // 640x360
constexpr int kBitrateKbps = 800;
constexpr int kRate = 44100;
// How long nginx may take to close a recording once the live has ended.
constexpr int kRecordingCloseMs = 10000;

// The rig's speakers play 440 Hz at half scale.
constexpr double kSystemHz = 440.0;
constexpr double kMicHz = 600.0;
constexpr double kOtherMicHz = 800.0;
constexpr const char* kMic = "voice";
constexpr const char* kOtherMic = "headset";
constexpr const char* kQuietSink = "quiet";
// The lines the microphones hear: a 48 kHz one and a 44.1 kHz mono one.
const testsupport::ToneSink kMicLine{"voiceline", "VoiceLine", 48000, 2, "", int(kMicHz)};
const testsupport::ToneSink kOtherMicLine{"headsetline", "HeadsetLine", 44100, 1, "mono", int(kOtherMicHz)};

// "Within a few dB of its source": the AAC coding of two tones at half
// scale, whose sum touches full scale, takes about 0.7 dB.
constexpr double kBelowSourceDb = 3.0;
constexpr double kAboveSourceDb = 1.0;
// A band that is not played: well under the source, as the coder leaves it.
constexpr double kAbsentDb = -40.0;

double toDb(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

// The 32-bit float samples a program wrote.
std::vector<float> floatsOf(const std::string& raw)
{
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// The left channel at 44.1 kHz of a file's sound (both channels carry the
// same tones; a mix down to mono by ffmpeg would scale them).
std::vector<float> decodedSound(const std::string& file)
{
    std::string raw;
    testsupport::runProgram(
        {"ffmpeg", "-v", "error", "-i", file, "-vn", "-ac", "2", "-ar", std::to_string(kRate), "-f", "f32le", "-"},
        &raw);
    return soundgrabtest::channelOf(floatsOf(raw), 0);
}

// The level of each tone in [fromSeconds, toSeconds) of the sound.
double levelIn(const std::vector<float>& sound, double hz, double fromSeconds, double toSeconds)
{
    const size_t from = std::min(sound.size(), size_t(fromSeconds * kRate));
    const size_t to = std::min(sound.size(), size_t(toSeconds * kRate));
    return soundgrabtest::toneAmplitude(std::vector<float>(sound.begin() + from, sound.begin() + to), kRate, hz);
}

// What a device plays, read straight from the sound server for a second.
double deviceLevel(const std::string& device, double hz)
{
    std::string raw;
    testsupport::runProgram({"timeout", "2", "parec", "-d", device, "--raw", "--format=float32le",
                             "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"},
                            &raw);
    const std::vector<float> samples = floatsOf(raw);
    // The first half second may be the server's start of the stream.
    if (samples.size() < size_t(kRate))
        return 0;
    return soundgrabtest::toneAmplitude(std::vector<float>(samples.end() - kRate / 2, samples.end()), kRate, hz);
}

class CastkitSoundTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_rig = new DesktopLiveRig(kWidth, kHeight);
        if (!s_rig->failure().empty())
            return;
        testsupport::PulseServer& pulse = s_rig->pulse();
        const auto microphoneOver = [&](const testsupport::ToneSink& line, const char* name, const char* description) {
            if (!pulse.loadToneSink(line).ok())
                return -1;
            return pulse.loadModule("module-remap-source", std::string("source_name=") + name + " master=" +
                                                               line.name + ".monitor source_properties=device.description=" +
                                                               description);
        };
        s_modules = {
            microphoneOver(kMicLine, kMic, "Voice"),
            microphoneOver(kOtherMicLine, kOtherMic, "Headset"),
            pulse.loadModule("module-null-sink", std::string("sink_name=") + kQuietSink +
                                                     " sink_properties=device.description=Quiet"),
        };
        pulse.pactl(std::string("set-default-source ") + kMic);
        // The new lines first render a step of 2 s ahead, as a null sink
        // does, until their loopbacks pace them.
        s_paced = pulse.waitUntilSinksKeepPace({kMicLine.name, kOtherMicLine.name});
    }
    static void TearDownTestSuite()
    {
        delete s_rig;
        s_rig = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_rig->failure().empty()) << s_rig->failure();
        for (int module : s_modules)
            ASSERT_GE(module, 0) << s_rig->pulse().log();
        ASSERT_TRUE(s_paced) << s_rig->pulse().log();
        m_castkit = s_rig->createFacade();
        ASSERT_NE(m_castkit, nullptr);
        DesktopLiveRig::configure(*m_castkit, kVideoRatio, kFps, kBitrateKbps);
        configureSound(L"Default", L"Default");
    }

    void TearDown() override
    {
        if (!m_castkit)
            return;
        // A failed case leaves no live running for the next one.
        m_castkit->stopLive();
        m_castkit->release();
        m_castkit = nullptr;
    }

    void configureSound(const std::wstring& systemDevice, const std::wstring& micDevice)
    {
        KxVelvane::LiveSettings settings;
        m_castkit->getConfig(settings);
        settings.systemDeviceId = systemDevice;
        settings.micDeviceId = micDevice;
        settings.recordSaveFolder = kxplat::utf8ToWide(m_records.path());
        m_castkit->setConfig(settings);
    }

    // The start-live settings, the anchor's time over them, then the live
    // with its local recording; `during(seconds since the live's start)`
    // runs while it lasts. Answers the live's length in seconds.
    double live(const std::string& code, double seconds, const std::function<void(double)>& during = {})
    {
        EXPECT_TRUE(s_rig->startDesktopCapture(*m_castkit, kFps));
        testsupport::runEventsFor(1000);
        const auto start = Clock::now();
        m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), code);
        EXPECT_TRUE(s_rig->pressRecord(true));
        const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        while (elapsed() < seconds) {
            testsupport::runEventsFor(50);
            if (during)
                during(elapsed());
        }
        const double liveSeconds = elapsed();
        m_castkit->stopLive();
        return liveSeconds;
    }

    // The server's and the local recording of the live with `code`.
    std::vector<std::string> recordings(const std::string& code)
    {
        std::vector<std::string> files{finishedRecording(s_rig->rtmp(), code, kRecordingCloseMs)};
        EXPECT_FALSE(files.front().empty()) << s_rig->rtmp().errorLog();
        EXPECT_TRUE(testsupport::waitFor([&] { return filesIn(m_records.path()).size() == m_localRecordings + 1; },
                                         5000));
        std::vector<std::string> local = filesIn(m_records.path());
        std::sort(local.begin(), local.end());
        if (local.size() == m_localRecordings + 1)
            files.push_back(local.back());
        ++m_localRecordings;
        return files;
    }

    // Every whole second of the sound, but for the encoder's fade at its
    // end, holds each tone of `heard` within a few dB of its source's level
    // and none of `absent`.
    static void expectTonesEverySecond(const std::string& file, const std::map<double, double>& heard,
                                       const std::vector<double>& absent)
    {
        SCOPED_TRACE(file);
        const std::vector<float> sound = decodedSound(file);
        const double seconds = double(sound.size()) / kRate - 0.3;
        ASSERT_GT(seconds, 3.0);
        for (double from = 0; from + 1.0 <= seconds; from += 1.0) {
            for (const auto& [hz, sourceLevel] : heard) {
                const double db = toDb(levelIn(sound, hz, from, from + 1.0)) - toDb(sourceLevel);
                EXPECT_GT(db, -kBelowSourceDb) << hz << " Hz in second " << from;
                EXPECT_LT(db, kAboveSourceDb) << hz << " Hz in second " << from;
            }
            for (double hz : absent)
                EXPECT_LT(toDb(levelIn(sound, hz, from, from + 1.0)), kAbsentDb) << hz << " Hz in second " << from;
        }
    }

    static DesktopLiveRig* s_rig;
    static std::vector<int> s_modules;
    static bool s_paced;
    KxVelvane::ICastkit* m_castkit = nullptr;
    testsupport::TempDir m_records;
    size_t m_localRecordings = 0;
};

DesktopLiveRig* CastkitSoundTest::s_rig = nullptr;
std::vector<int> CastkitSoundTest::s_modules;
bool CastkitSoundTest::s_paced = false;

TEST_F(CastkitSoundTest, TheMicrophoneAndTheSystemSoundAreInBothRecordingsFromTheFirstSecondToTheLast)
{
    const double micLevel = deviceLevel(kMic, kMicHz);
    const double systemLevel = deviceLevel("speakers.monitor", kSystemHz);
    ASSERT_GT(micLevel, 0.1);
    ASSERT_GT(systemLevel, 0.1);
    live("b0thT0nesC0de", 8.0);
    for (const std::string& file : recordings("b0thT0nesC0de"))
        expectTonesEverySecond(file, {{kMicHz, micLevel}, {kSystemHz, systemLevel}}, {kOtherMicHz});
}

TEST_F(CastkitSoundTest, WithSilentSystemSoundTheMicrophoneAloneIsHeard)
{
    const double micLevel = deviceLevel(kMic, kMicHz);
    configureSound(kxplat::utf8ToWide(kQuietSink), L"Default");
    live("m1cAl0neC0de", 6.0);
    for (const std::string& file : recordings("m1cAl0neC0de"))
        expectTonesEverySecond(file, {{kMicHz, micLevel}}, {kSystemHz, kOtherMicHz});
}

TEST_F(CastkitSoundTest, AnotherMicrophoneChosenBetweenTwoLivesIsTheOneHeard)
{
    const double micLevel = deviceLevel(kMic, kMicHz);
    const double otherLevel = deviceLevel(kOtherMic, kOtherMicHz);
    live("f1rstM1cC0de", 5.0);
    for (const std::string& file : recordings("f1rstM1cC0de"))
        expectTonesEverySecond(file, {{kMicHz, micLevel}}, {kOtherMicHz});
    configureSound(L"Default", kxplat::utf8ToWide(kOtherMic));
    live("s3condM1cC0de", 5.0);
    for (const std::string& file : recordings("s3condM1cC0de"))
        expectTonesEverySecond(file, {{kOtherMicHz, otherLevel}}, {kMicHz});
}

TEST_F(CastkitSoundTest, AMutedMicrophoneFallsSilentAndComesBackWithinASecond)
{
    const double micLevel = deviceLevel(kMic, kMicHz);
    constexpr double kMuteAt = 3.0;
    constexpr double kUnmuteAt = 6.0;
    constexpr double kLiveSeconds = 9.0;
    bool muted = false;
    bool unmuted = false;
    live("mut3dM1cC0de", kLiveSeconds, [&](double seconds) {
        if (!muted && seconds >= kMuteAt) {
            muted = true;
            m_castkit->setMicVolume(0);
        }
        if (!unmuted && seconds >= kUnmuteAt) {
            unmuted = true;
            m_castkit->setMicVolume(100);
        }
    });
    for (const std::string& file : recordings("mut3dM1cC0de")) {
        SCOPED_TRACE(file);
        const std::vector<float> sound = decodedSound(file);
        // The recording starts with the live, give or take the encoder's
        // start; each change is heard within a second of it.
        const auto micDb = [&](double from, double to) { return toDb(levelIn(sound, kMicHz, from, to)) - toDb(micLevel); };
        EXPECT_GT(micDb(0.5, kMuteAt - 0.5), -kBelowSourceDb);
        EXPECT_LT(micDb(kMuteAt + 1.0, kUnmuteAt), kAbsentDb);
        EXPECT_GT(micDb(kUnmuteAt + 1.0, kLiveSeconds - 0.5), -kBelowSourceDb);
        // The system sound went on throughout.
        EXPECT_GT(toDb(levelIn(sound, kSystemHz, kMuteAt + 1.0, kUnmuteAt)), toDb(0.5) - kBelowSourceDb);
    }
    m_castkit->setMicVolume(100);
}

} // namespace
