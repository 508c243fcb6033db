// The anchor's voice in step with the picture, as the program runs a live:
// the start-live settings open (the facade prepares the sound devices), the
// live with its local recording, and what the server's and the local
// recording hold. A generator of flash-and-burst events (one process, one
// clock) flashes the captured window white and, at the same instant, plays a
// 30 ms tone burst into the system sound (through a player of 10 ms latency,
// as games write) and into the microphone. Offset = the burst's onset minus
// the first white picture, by the packets' time stamps; EBU R37 allows
// -40 ms (early) to +60 ms (late). Where the sound is placed on the clock
// (its onset against when the generator played it) shows steps and drift
// without the picture's 33 ms steps.
//
// The microphone is a prompt one (a remap source of a null sink's monitor),
// or a pipe source fed in pieces of 20 ms or 500 ms, at its nominal rate or
// 0.2 % above or below it (a sound card's clock); a prompt one may stop
// delivering for a while (its source suspended). A viewer at the ingest
// notes the pace the live reaches the server at: steady, never stalled for
// the sound. Each case is a CTest entry of its own (CMakeLists.txt), so
// they run side by side.

#include "desktopliverig.h"
#include "liverecordings.h"
#include "recordedflashes.h"

#include "flashburstgenerator.h"
#include "ingestwatcher.h"
#include "soundarrivals.h"
#include "paths.h"
#include "polluntil.h"
#include "qtwait.h"
#include "tempdir.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;
constexpr int kVideoRatio = 2;  // 1280x720
constexpr int kBitrateKbps = 2500;
constexpr int kRecordingCloseMs = 10000;
constexpr double kSystemHz = 1500;
constexpr double kMicHz = 3200;
constexpr const char* kMic = "voice";
constexpr const char* kMicSink = "voicesink";
constexpr const char* kSpeakers = "speakers";

// EBU R37, and what a live must keep to besides.
constexpr double kEarliestMs = -40;
constexpr double kLatestMs = 60;
constexpr double kMedianMs = 25;
// A sound card 100 ppm off the system's clock drifts 6 ms a minute, the
// faults this looks for 27 ms and more. A loaded sound server that raises its
// latency moves the sound up to ~10 ms later for good (seen: +5 to +12 ms
// over a life's first minute), which in a short life reads as drift: a life
// may move this much in all.
constexpr double kDriftMsPerMinute = 2;
constexpr double kSettleMs = 20;
// Where the sound lies on the clock settles less than this from one event to
// the next (the faults this looks for stepped by 44 to 104 ms): what the
// generator writes into a pipe is heard at a known sample, what it plays is
// heard when the sound server's latency figure says, to a few ms.
constexpr double kPipeStepMs = 8;
constexpr double kPlayerStepMs = 15;
// The generator's own offsets: a flash shows within this of its instant (an
// event whose flash the loaded machine showed later is left out of the
// offsets against the picture).
constexpr double kFlashShowsMs = 10;
// A burst belongs to the flash it lies this near to (events are 1.7 s apart
// or more).
constexpr double kPairBeforeS = 0.3;
constexpr double kPairAfterS = 0.8;
// The live's last moments: the encoder's end and the events too near it to
// pair; the sound on its way at the stop is waited for.
constexpr double kEndMarginS = 0.5;
// The live reaches the ingest at an even pace: nothing for longer than this,
// picture or sound. A picture comes every 33 ms, a sound packet every 23 ms,
// and a busy machine delays either by some tens of ms; a mix that waits for
// a device in 500 ms pieces block by block leaves gaps of some 350 ms, and
// one held by a stalled microphone of over 2 s.
constexpr double kLongestIngestGapMs = 250;
// A microphone that stops delivering is heard again this soon after it
// goes on.
constexpr double kHeardAgainWithinS = 1.0;

struct Life {
    const char* code;
    bool pipe;            // else a prompt microphone
    int pieceMs = 20;     // the pipe source's pieces
    double rateError = 0;
    int seconds = 125;
    // The microphone stops delivering this far into the live, for so long.
    int stallAtS = 0;
    int stallForS = 0;
};

// When the microphone stopped delivering and went on, on the generator's
// clock (CLOCK_MONOTONIC, as std::chrono::steady_clock is here).
struct Stall {
    int64_t fromNs = 0;
    int64_t toNs = 0;
    bool covers(int64_t heardNs) const
    {
        return fromNs > 0 && heardNs >= fromNs && heardNs < toNs + int64_t(kHeardAgainWithinS * 1e9);
    }
};

int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The sound mix grows its delay to what a source's latest delivery needed
// and its margin (30 ms), with the segment it is still cutting (10 ms): a
// growth to D is the source's doing, not the program's, where a reader
// beside the live saw that delivery come D late, less these and the jitter
// between two readers of one source (30 ms).
constexpr double kMixAllowanceMs = 70;
// A reader's gap belongs to the mix's growth this near to it.
constexpr double kGrowthNearMs = 500;
// The live's first seconds: each source's first sound is learnt then.
constexpr double kLearningS = 3.0;
// A burst that the reader beside the live heard this much off where the
// others lie against the generator's "heard" was not played when the
// generator says (a loaded sound server played it late, or its latency
// figure was off): the rig's error, not the program's, and not judged.
constexpr double kPlayedOffMs = 30;
// Where a source delivered late and the mix dropped what it could not wait
// for, the tones break off and start again (a click in every band): the
// events this near to it are not judged (the source's doing, which the
// reader beside the live saw).
constexpr double kNearALateDeliveryS = 1.5;
// The reader tells a burst (0.2) from the hum and the speakers' tone.
constexpr double kBurstLevel = 0.05;
constexpr double kBurstQuietMs = 300;

// One growth of the mix's delay, as the castkit log tells it.
struct DelayGrowth {
    int64_t atNs = 0;  // on the monotonic clock
    double fromMs = 0;
    double toMs = 0;
    std::string source;
};

// The castkit log's growths of the mix's delay: its lines are stamped with
// the local wall-clock time to the ms, told here on the monotonic clock by
// one reading of both.
std::vector<DelayGrowth> delayGrowths(const std::string& log, int64_t wallMs, int64_t monoNs)
{
    std::vector<DelayGrowth> growths;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("the mix's delay goes to ");
        if (at == std::string::npos)
            continue;
        std::tm when{};
        const char* rest = strptime(line.c_str(), "%a %b %d %H:%M:%S %Y: ", &when);
        unsigned from = 0, to = 0;
        char name[128] = {};
        if (!rest || std::sscanf(line.c_str() + at, "the mix's delay goes to %u ms (from %u ms): '%127[^']'", &to,
                                 &from, name) != 3)
            continue;
        when.tm_isdst = -1;
        const int64_t lineWallMs = int64_t(std::mktime(&when)) * 1000 + std::atoi(rest);
        if (to > from)
            growths.push_back({monoNs + (lineWallMs - wallMs) * 1000000, double(from), double(to), name});
    }
    return growths;
}

std::string castkitLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/" +
                                 kxplat::executableBaseName() + "-castkit.log");
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    if (x.size() < 3)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double spread = sxx - sx * sx / n;
    return spread > 0 ? (sxy - sx * sy / n) / spread : 0;
}

// What one source's sound did in one recording.
struct SourceFigures {
    std::vector<double> offsetsMs;     // against the first white picture
    std::vector<double> placementsMs;  // against when the generator played it
    std::vector<double> atSeconds;     // the events' times in the recording
    int lost = 0;
    // Events while the microphone did not deliver, and in the moment after.
    int stalled = 0;
    // Bursts the reader beside the live heard off where the generator said,
    // or near a delivery the source itself made late.
    int playedOff = 0;
    // Flashes whose picture before was missing, or that showed late: their
    // offsets against the picture are left out.
    int pictureGaps = 0;
    int lateFlashes = 0;
    // Bursts the sound server could not say when it played: no placement.
    int unknownPlacements = 0;
    int events = 0;

    int beyondR37() const
    {
        return int(std::count_if(offsetsMs.begin(), offsetsMs.end(),
                                 [](double ms) { return ms < kEarliestMs || ms > kLatestMs; }));
    }
    double driftMsPerMinute() const { return slope(atSeconds, placementsMs) * 60.0; }
    double allowedDriftMsPerMinute() const
    {
        const double minutes = atSeconds.size() < 2 ? 1.0 : (atSeconds.back() - atSeconds.front()) / 60.0;
        return std::max(kDriftMsPerMinute, kSettleMs / std::max(minutes, 1.0));
    }
    // A step is where the sound lies moving and staying there: measured on
    // the median of each three events in a row, so that one burst the
    // loaded machine's players wrote late (a few ms, once) is not one.
    double worstStepMs() const
    {
        std::vector<double> settled;
        for (size_t i = 2; i < placementsMs.size(); ++i)
            settled.push_back(median({placementsMs[i - 2], placementsMs[i - 1], placementsMs[i]}));
        double worst = 0;
        for (size_t i = 1; i < settled.size(); ++i)
            worst = std::max(worst, std::fabs(settled[i] - settled[i - 1]));
        return worst;
    }
};

class CastkitAvSync : public testing::Test {
protected:
    static void SetUpTestSuite() { s_rig = new DesktopLiveRig(kWidth, kHeight); }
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
        DesktopLiveRig::configure(*m_castkit, kVideoRatio, kFps, kBitrateKbps);
    }

    void TearDown() override
    {
        if (m_castkit) {
            // A failed case leaves no live running.
            m_castkit->stopLive();
            m_castkit->release();
        }
        for (int module : m_modules)
            s_rig->pulse().unloadModule(module);
    }

    // The microphone the life asks for, as the default capture device.
    bool loadMicrophone(const Life& life)
    {
        testsupport::PulseServer& pulse = s_rig->pulse();
        if (life.pipe) {
            m_modules.push_back(pulse.loadModule(
                "module-pipe-source", std::string("source_name=") + kMic + " file=" + m_work.file("voice.fifo") +
                                          " format=s16le rate=44100 channels=1"
                                          " source_properties=device.description=Voice"));
        } else {
            m_modules.push_back(pulse.loadModule("module-null-sink", std::string("sink_name=") + kMicSink +
                                                                         " rate=44100 channels=1"));
            m_modules.push_back(pulse.loadModule("module-remap-source",
                                                 std::string("source_name=") + kMic + " master=" + kMicSink +
                                                     ".monitor source_properties=device.description=Voice"));
        }
        for (int module : m_modules) {
            if (module < 0)
                return false;
        }
        KxVelvane::LiveSettings settings;
        m_castkit->getConfig(settings);
        settings.systemDeviceId = L"Default";
        settings.micDeviceId = kxplat::utf8ToWide(kMic);
        settings.recordSaveFolder = kxplat::utf8ToWide(m_records.path());
        m_castkit->setConfig(settings);
        return true;
    }

    // The live, with the generator's events throughout: the recordings'
    // paths (server's first), and the generator's events.
    std::vector<std::string> live(const Life& life, std::vector<testsupport::FlashBurstGenerator::Event>& events,
                                  testsupport::IngestWatcher::Figures& ingest)
    {
        testsupport::FlashBurstGenerator::Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.events = life.seconds / 2 + 4;
        options.firstMs = 1500;
        options.seed = unsigned(life.seconds + life.pieceMs);
        options.systemSink = kSpeakers;
        options.systemHz = kSystemHz;
        options.micHz = kMicHz;
        if (life.pipe) {
            options.micFifo = m_work.file("voice.fifo");
            options.micPieceMs = life.pieceMs;
            options.micRateError = life.rateError;
        } else {
            options.micSink = kMicSink;
        }
        testsupport::FlashBurstGenerator generator(options, m_work.path());
        const unsigned long window = generator.waitForWindow(10000);
        EXPECT_NE(window, 0u) << generator.errors();
        if (window == 0)
            return {};
        EXPECT_TRUE(DesktopLiveRig::startDesktopCapture(*m_castkit, kFps, s_rig->installFolder(), window));
        // The anchor's time over the start-live settings.
        testsupport::runEventsFor(1000);
        testsupport::IngestWatcher watcher(s_rig->rtmp().applicationUrl() + "/" + life.code);
        testsupport::SoundArrivals micArrivals(kMic, kMicHz);
        testsupport::SoundArrivals systemArrivals(std::string(kSpeakers) + ".monitor", kSystemHz);
        m_startWallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        m_startMonoNs = monotonicNs();
        const auto start = Clock::now();
        m_castkit->requestStartLiveResp(0, "", s_rig->rtmp().applicationUrl(), life.code);
        EXPECT_TRUE(s_rig->pressRecord(true));
        bool stalled = false;
        while (Clock::now() - start < std::chrono::seconds(life.seconds)) {
            testsupport::runEventsFor(100);
            const auto into = Clock::now() - start;
            if (life.stallForS > 0 && !stalled && into >= std::chrono::seconds(life.stallAtS)) {
                stalled = true;
                m_stall.fromNs = monotonicNs();
                EXPECT_EQ(s_rig->pulse().pactl(std::string("suspend-source ") + kMic + " 1"), 0);
            }
            if (stalled && m_stall.toNs == 0 && into >= std::chrono::seconds(life.stallAtS + life.stallForS)) {
                EXPECT_EQ(s_rig->pulse().pactl(std::string("suspend-source ") + kMic + " 0"), 0);
                m_stall.toNs = monotonicNs();
            }
        }
        m_castkit->stopLive();
        watcher.stop();
        ingest = watcher.figures();
        micArrivals.stop();
        systemArrivals.stop();
        EXPECT_TRUE(micArrivals.failure().empty()) << micArrivals.failure();
        EXPECT_TRUE(systemArrivals.failure().empty()) << systemArrivals.failure();
        judgeDelayGrowths(micArrivals, systemArrivals);
        m_micOnsets = micArrivals.onsetsNs(kBurstLevel, kBurstQuietMs);
        m_systemOnsets = systemArrivals.onsetsNs(kBurstLevel, kBurstQuietMs);
        // Each event is told once it is over: every event the recordings
        // can hold is told once one that began after the stop is.
        const int64_t stoppedNs = monotonicNs();
        EXPECT_TRUE(testsupport::pollUntil(
            [&] {
                events = generator.events();
                return !events.empty() && events.back().flashNs > stoppedNs;
            },
            10000))
            << generator.errors();

        std::vector<std::string> files{finishedRecording(s_rig->rtmp(), life.code, kRecordingCloseMs)};
        EXPECT_FALSE(files.front().empty()) << s_rig->rtmp().errorLog();
        EXPECT_TRUE(testsupport::waitFor([&] { return filesIn(m_records.path()).size() == 1; }, 5000));
        const std::vector<std::string> local = filesIn(m_records.path());
        if (local.size() == 1)
            files.push_back(local.front());
        return files;
    }

    // Each event's offsets in one recording, for the system sound and the
    // microphone.
    // Which events' bursts the reader beside the live heard where the
    // others lie against when the generator says it played them: its onsets
    // less "heard", against their median (the reader's own latency).
    static std::vector<bool> playedAsTold(const std::vector<testsupport::FlashBurstGenerator::Event>& events,
                                          const std::vector<int64_t>& onsets, bool microphone)
    {
        std::vector<double> offMs(events.size(), 1e9);
        std::vector<double> found;
        for (size_t e = 0; e < events.size(); ++e) {
            const int64_t heardNs = microphone ? events[e].micHeardNs : events[e].systemHeardNs;
            if (heardNs == 0 || heardNs == testsupport::kHeardUnknown)
                continue;
            for (int64_t onset : onsets) {
                const double ms = double(onset - heardNs) / 1e6;
                if (std::fabs(ms) < 500 && std::fabs(ms) < std::fabs(offMs[e]))
                    offMs[e] = ms;
            }
            if (offMs[e] < 1e8)
                found.push_back(offMs[e]);
        }
        const double usual = median(found);
        std::vector<bool> asTold(events.size());
        for (size_t e = 0; e < events.size(); ++e)
            asTold[e] = offMs[e] > 1e8 || std::fabs(offMs[e] - usual) <= kPlayedOffMs;
        return asTold;
    }

    void measure(const std::string& file, const std::vector<testsupport::FlashBurstGenerator::Event>& events,
                 const Stall& stall, SourceFigures& system, SourceFigures& mic) const
    {
        const std::vector<bool> systemAsTold = playedAsTold(events, m_systemOnsets, false);
        const std::vector<bool> micAsTold = playedAsTold(events, m_micOnsets, true);
        const RecordedFlashes recorded = readRecordedFlashes(file, {kSystemHz, kMicHz});
        ASSERT_TRUE(recorded.failure.empty()) << recorded.failure;
        ASSERT_GT(recorded.flashes.size(), 10u);
        // Which event the first flash is: the one whose times fit the flashes'.
        size_t first = 0;
        double bestSpread = 1e9;
        for (size_t j = 0; j + recorded.flashes.size() <= events.size(); ++j) {
            double low = 1e18, high = -1e18;
            for (size_t i = 0; i < recorded.flashes.size(); ++i) {
                const double d = double(events[j + i].seenNs) / 1e9 - recorded.flashes[i].seconds;
                low = std::min(low, d);
                high = std::max(high, d);
            }
            if (high - low < bestSpread) {
                bestSpread = high - low;
                first = j;
            }
        }
        ASSERT_LT(bestSpread, 0.2) << "the flashes do not fit the generator's events (" << recorded.flashes.size()
                                   << " flashes, " << events.size() << " events)";
        // The recording's time 0 on the clock: a flash shows in the first
        // picture copied after it showed, so this is the high end of what
        // the events say.
        std::vector<double> origins;
        for (size_t i = 0; i < recorded.flashes.size(); ++i)
            origins.push_back(double(events[first + i].seenNs) / 1e9 - recorded.flashes[i].seconds);
        const double origin = percentile(origins, 0.95);

        const auto pair = [&](const std::vector<double>& onsets, double flash) {
            double best = -1e9;
            for (double onset : onsets) {
                if (onset >= flash - kPairBeforeS && onset <= flash + kPairAfterS &&
                    std::fabs(onset - flash) < std::fabs(best - flash))
                    best = onset;
            }
            return best;
        };
        for (size_t i = 0; i < recorded.flashes.size(); ++i) {
            const RecordedFlash& flash = recorded.flashes[i];
            const testsupport::FlashBurstGenerator::Event& event = events[first + i];
            // A burst as early as R37 allows would lie where no onset is
            // looked for yet (the recording's sound just began).
            if (flash.seconds + kEarliestMs / 1000.0 < recorded.burstsFromSeconds ||
                flash.seconds > recorded.audioEndSeconds - kEndMarginS)
                continue;
            const bool gap = flash.seconds - flash.previousSeconds > 1.5 * recorded.frameSeconds;
            const bool lateFlash = event.seenNs == 0 || double(event.seenNs - event.flashNs) / 1e6 > kFlashShowsMs;
            const auto add = [&](SourceFigures& figures, const std::vector<double>& onsets, int64_t heardNs,
                                 bool fromTheMicrophone) {
                // The generator had not begun to play that sound yet.
                if (heardNs == 0)
                    return;
                if (fromTheMicrophone && stall.covers(heardNs)) {
                    ++figures.stalled;
                    return;
                }
                ++figures.events;
                if (!(fromTheMicrophone ? micAsTold : systemAsTold)[first + i] || nearALateDelivery(heardNs)) {
                    ++figures.playedOff;
                    return;
                }
                const double onset = pair(onsets, flash.seconds);
                if (onset < -1e8) {
                    ++figures.lost;
                    return;
                }
                if (heardNs == testsupport::kHeardUnknown) {
                    ++figures.unknownPlacements;
                } else {
                    figures.placementsMs.push_back((onset + origin - double(heardNs) / 1e9) * 1000.0);
                    figures.atSeconds.push_back(flash.seconds);
                }
                if (gap)
                    ++figures.pictureGaps;
                else if (lateFlash)
                    ++figures.lateFlashes;
                else
                    figures.offsetsMs.push_back((onset - flash.seconds) * 1000.0);
            };
            add(system, recorded.onsets[0], event.systemHeardNs, false);
            add(mic, recorded.onsets[1], event.micHeardNs, true);
        }
    }

    // Where each event's sound lay, for a failure message.
    static std::string placementsText(const SourceFigures& f)
    {
        std::string text = "placements (s: ms):";
        for (size_t i = 0; i < f.placementsMs.size(); ++i) {
            char item[48];
            std::snprintf(item, sizeof item, " %.1f: %+.1f", f.atSeconds[i], f.placementsMs[i]);
            text += item;
        }
        return text;
    }

    static void expectInStep(const char* what, const std::string& file, const SourceFigures& f, double stepMs)
    {
        SCOPED_TRACE(std::string(what) + " in " + file);
        std::vector<double> sorted = f.offsetsMs;
        std::sort(sorted.begin(), sorted.end());
        std::printf("| %-32s | %-6s | %+7.1f ms | %+6.1f .. %+6.1f | %3d of %3d beyond R37, %d lost | drift %+.2f "
                    "ms/min, largest step %.1f ms | %d picture gaps, %d late flashes, %d unknown placements, %d while "
                    "stalled, %d played off |\n",
                    what, file.find("/record/") != std::string::npos ? "server" : "local", median(f.offsetsMs),
                    sorted.empty() ? 0.0 : sorted.front(), sorted.empty() ? 0.0 : sorted.back(), f.beyondR37(),
                    f.events, f.lost, f.driftMsPerMinute(), f.worstStepMs(), f.pictureGaps, f.lateFlashes,
                    f.unknownPlacements, f.stalled, f.playedOff);
        std::fflush(stdout);
        EXPECT_GT(f.events, 10);
        EXPECT_EQ(f.lost, 0);
        EXPECT_EQ(f.beyondR37(), 0);
        EXPECT_LT(std::fabs(median(f.offsetsMs)), kMedianMs);
        EXPECT_LT(std::fabs(f.driftMsPerMinute()), f.allowedDriftMsPerMinute()) << placementsText(f);
        EXPECT_LT(f.worstStepMs(), stepMs) << placementsText(f);
        // A picture that dropped frames, or a flash shown late, is not this
        // test's subject, but they must leave most events to judge.
        EXPECT_LE((f.pictureGaps + f.lateFlashes) * 10, f.events);
        EXPECT_LE(f.unknownPlacements * 10, f.events);
        EXPECT_LE(f.playedOff * 10, f.events);
    }

    void run(const Life& life)
    {
        ASSERT_TRUE(loadMicrophone(life)) << s_rig->pulse().log();
        std::vector<testsupport::FlashBurstGenerator::Event> events;
        testsupport::IngestWatcher::Figures ingest;
        const std::vector<std::string> files = live(life, events, ingest);
        ASSERT_EQ(files.size(), 2u);
        // The live reached the server at an even pace, also while a source
        // stalled.
        std::printf("| ingest | pictures %d, longest gap %.0f ms (%.1f s in) | sound %d, longest gap %.0f ms (%.1f s in) "
                    "|\n",
                    ingest.video.packets, ingest.video.longestGapMs, ingest.video.longestGapEndsAtMs / 1000,
                    ingest.audio.packets, ingest.audio.longestGapMs, ingest.audio.longestGapEndsAtMs / 1000);
        EXPECT_TRUE(ingest.failure.empty()) << ingest.failure;
        EXPECT_GT(ingest.video.packets, life.seconds * kFps / 2);
        EXPECT_GT(ingest.audio.packets, life.seconds * 40);
        EXPECT_LT(ingest.video.longestGapMs, kLongestIngestGapMs);
        EXPECT_LT(ingest.audio.longestGapMs, kLongestIngestGapMs);
        for (const std::string& file : files) {
            SourceFigures system;
            SourceFigures mic;
            measure(file, events, m_stall, system, mic);
            expectInStep("system sound (10 ms player)", file, system, kPlayerStepMs);
            expectInStep(life.pipe ? (life.pieceMs >= 500 ? "microphone, 500 ms pieces" : "microphone, 20 ms pieces")
                                   : "prompt microphone",
                         file, mic, life.pipe ? kPipeStepMs : kPlayerStepMs);
        }
        // Nothing was missing at the stop.
        EXPECT_EQ(castkitLog().find("had not come when the capture ended"), std::string::npos);
        if (life.stallForS == 0 && m_growths == 0) {
            EXPECT_EQ(castkitLog().find("came too late for the mix"), std::string::npos);
        }
    }

    // The mix waited for its sources what they showed they need. Where it
    // grew its delay (and dropped what had come later than it waited), a
    // reader beside the live saw that source deliver that late: the
    // source's fault (a loaded machine's sound server or writer), not the
    // program's. With no growth, nothing is dropped but what a stalled
    // microphone gave as it went on.
    void judgeDelayGrowths(const testsupport::SoundArrivals& mic, const testsupport::SoundArrivals& system)
    {
        for (const DelayGrowth& growth : delayGrowths(castkitLog(), m_startWallMs, m_startMonoNs)) {
            if (double(growth.atNs - m_startMonoNs) / 1e9 < kLearningS)
                continue;
            ++m_growths;
            const testsupport::SoundArrivals& arrivals = growth.source == "Voice" ? mic : system;
            const double seenMs = arrivals.latenessNear(growth.atNs, int64_t(kGrowthNearMs * 1e6));
            std::printf("| delay | '%s' %.0f -> %.0f ms at %.1f s; the reader beside saw it come %.0f ms late |\n",
                        growth.source.c_str(), growth.fromMs, growth.toMs,
                        double(growth.atNs - m_startMonoNs) / 1e9, seenMs);
            EXPECT_GT(seenMs, growth.toMs - kMixAllowanceMs)
                << "the mix's delay grew from " << growth.fromMs << " to " << growth.toMs << " ms for '"
                << growth.source << "' at " << double(growth.atNs - m_startMonoNs) / 1e9
                << " s, but the source delivered no later than " << seenMs << " ms then";
            // Later than the mix waited then: it dropped what had not come.
            if (seenMs > growth.fromMs)
                m_lateDeliveriesNs.push_back(growth.atNs);
        }
    }


    static DesktopLiveRig* s_rig;
    KxVelvane::ICastkit* m_castkit = nullptr;
    testsupport::TempDir m_work;
    testsupport::TempDir m_records;
    std::vector<int> m_modules;
    Stall m_stall;
    int64_t m_startWallMs = 0;
    int64_t m_startMonoNs = 0;
    bool nearALateDelivery(int64_t heardNs) const
    {
        for (int64_t atNs : m_lateDeliveriesNs) {
            if (std::fabs(double(heardNs - atNs) / 1e9) < kNearALateDeliveryS)
                return true;
        }
        return false;
    }

    int m_growths = 0;
    std::vector<int64_t> m_lateDeliveriesNs;
    std::vector<int64_t> m_micOnsets;
    std::vector<int64_t> m_systemOnsets;
};

DesktopLiveRig* CastkitAvSync::s_rig = nullptr;

} // namespace

// Lives of two minutes and more.
TEST_F(CastkitAvSync, APromptMicrophoneAndTheSystemSoundStayInStep)
{
    run({"pr0mptM1cC0de", false});
}

TEST_F(CastkitAvSync, AMicrophoneIn20MsPiecesStaysInStep)
{
    run({"tw3ntyMsC0de", true, 20});
}

TEST_F(CastkitAvSync, AMicrophoneIn500MsPiecesIsHeardWhereItBelongs)
{
    run({"h4lfS3condC0de", true, 500});
}

TEST_F(CastkitAvSync, AMicrophoneThatStopsDeliveringForTenSecondsHoldsNothingUp)
{
    Life life{"st4lledM1cC0de", false};
    life.seconds = 90;
    life.stallAtS = 30;
    life.stallForS = 10;
    run(life);
}

// Clocks that are not the system's, in lives of ten minutes.
TEST_F(CastkitAvSync, AMicrophone02PercentFastAndTheSystemSoundKeepStepForTenMinutes)
{
    run({"f4stCl0ckC0de", true, 20, 0.002, 600});
}

TEST_F(CastkitAvSync, AMicrophone02PercentSlowKeepsStepForTenMinutes)
{
    run({"sl0wCl0ckC0de", true, 20, -0.002, 600});
}
