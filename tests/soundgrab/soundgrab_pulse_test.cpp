// The engine and its sources on a private PulseAudio server: a 48 kHz null
// sink playing 440 Hz as the system sound, a capture source carrying 1000 Hz
// as the microphone.

#include "aacdecoder.h"
#include "audiodevices.h"
#include "pipesourcefeeder.h"
#include "polluntil.h"
#include "pulseaudiosource.h"
#include "pulseserver.h"
#include "tempdir.h"
#include "testpaths.h"
#include "tonemeter.h"

#include "isoundgrab.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using soundgrabtest::toneAmplitude;
using testsupport::PulseServer;

namespace {

constexpr double kDesktopHz = 440.0;
constexpr double kMicHz = 1000.0;
// One AAC packet carries 1024 samples at 44.1 kHz: about 23 ms of sound.
constexpr size_t kPacketsPerSecond = 43;
// A source's time line is brought into place by resampling up to 0.5 % off
// the rate its clock model has (which a device that delivers twice a second
// gives only roughly in its first seconds, within 1 %: soundgrabtuning.h):
// where a test lets that happen, a tone is looked for this far from its
// frequency.
constexpr double kBroughtIntoPlace = 0.015;
// Generous: packets come at the sound's pace, so a wait for a second of
// them takes a second.
constexpr int kCollectTimeoutMs = 15000;

// module-sine plays at half scale.
struct Packet {
    std::string header;
    std::string data;
    uint64_t stampMs;
    std::chrono::steady_clock::time_point arrived;
};

class PacketCollector : public sigslot::has_slots {
public:
    ~PacketCollector() override { disconnect_all(); }

    void onAudioFrame(const KxVelvane::AudioFrameInfo& info)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_packets.push_back({std::string(info.header, info.headerLen), std::string(info.data, info.dataLen),
                             info.timestampMs, std::chrono::steady_clock::now()});
    }
    std::vector<Packet> take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_packets);
    }

private:
    std::mutex m_lock;
    std::vector<Packet> m_packets;
};

// The library as the facade loads it.
class SoundgrabLibrary {
public:
    SoundgrabLibrary()
    {
        const std::string path = testsupport::productBinDir() + "/libsoundgrab.so";
        m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            m_create = reinterpret_cast<CreateSoundgrabFunc>(::dlsym(m_handle, "createSoundgrab"));
    }
    ~SoundgrabLibrary()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    KxVelvane::ISoundgrab* create() const { return m_create ? m_create() : nullptr; }

private:
    void* m_handle = nullptr;
    CreateSoundgrabFunc m_create = nullptr;
};

struct EngineDeleter {
    void operator()(KxVelvane::ISoundgrab* engine) const { engine->release(); }
};
using Engine = std::unique_ptr<KxVelvane::ISoundgrab, EngineDeleter>;

// Decodes packets to interleaved stereo at 44.1 kHz.
std::vector<float> decode(const std::vector<Packet>& packets, size_t from = 0, size_t to = SIZE_MAX)
{
    std::vector<float> out;
    if (packets.empty())
        return out;
    soundgrabtest::AacDecoder decoder(packets.front().header.substr(2));
    EXPECT_TRUE(decoder.isOpen());
    for (size_t i = 0; i < packets.size() && i < to; ++i) {
        std::vector<float> frame;
        const std::string& data = packets[i].data;
        EXPECT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(data.data() + 2), data.size() - 2, frame));
        if (i >= from)
            out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

struct Levels {
    double desktop;
    double mic;
};

// Tone levels on the left channel, leaving the first frames out; each tone
// looked for within `within` of its frequency.
Levels levelsOf(const std::vector<Packet>& packets, size_t from = 4, size_t to = SIZE_MAX, double within = 0.001)
{
    const std::vector<float> left = soundgrabtest::channelOf(decode(packets, from, to), 0);
    return {toneAmplitude(left, 44100, kDesktopHz, within), toneAmplitude(left, 44100, kMicHz, within)};
}

std::string logText()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string exe = "soundgrab_pulse_test";
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/" + exe + "-castkit.log");
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

class SoundgrabPulse : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // 440 Hz as system sound on a 48 kHz stereo card and on a 44.1 kHz
        // 5.1 card in a non-WAVE channel order; 1000 Hz on a mono line that
        // the microphone reads.
        s_server = new PulseServer(PulseServer::toneSinksScript({
            {"speakers", "Speakers", 48000, 2, "", 440},
            {"surround", "Surround", 44100, 6, "front-left,front-right,rear-left,rear-right,front-center,lfe", 440},
            {"micline", "Line", 44100, 1, "mono", 1000},
        }));
        s_library = new SoundgrabLibrary;
        if (s_server->isRunning()) {
            loadMicrophone();
            s_sinksKeepPace = s_server->waitUntilSinksKeepPace();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_library;
        delete s_server;
    }

    // The microphone: a capture source (not a monitor) that carries the
    // 1000 Hz line. module-sine-source cannot serve here: it posts 0.37 s
    // chunks up to 2 s ahead of time and starves low-latency streams.
    static void loadMicrophone()
    {
        s_micModule = s_server->loadModule("module-remap-source",
                                           "master=micline.monitor source_name=mic "
                                           "source_properties=device.description=Microphone");
        s_server->pactl("set-default-source mic");
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server->isRunning()) << s_server->log();
        ASSERT_TRUE(s_sinksKeepPace) << s_server->log();
        ASSERT_GE(s_micModule, 0);
        m_engine.reset(s_library->create());
        ASSERT_NE(m_engine, nullptr);
        m_engine->sigAudioFrame.connect(&m_collector, &PacketCollector::onAudioFrame);
    }
    void TearDown() override { m_engine.reset(); }

    // Moves what has arrived into m_packets until done() holds.
    bool collectUntil(const std::function<bool()>& done, int timeoutMs = kCollectTimeoutMs)
    {
        return testsupport::pollUntil(
            [&] {
                for (Packet& packet : m_collector.take())
                    m_packets.push_back(std::move(packet));
                return done();
            },
            timeoutMs);
    }
    bool collectPackets(size_t count)
    {
        return collectUntil([&] { return m_packets.size() >= count; });
    }

    // Captures until `count` packets have come; `during` runs once
    // `midCount` of them are there.
    std::vector<Packet> capture(const std::wstring& system, const std::wstring& mic, size_t count,
                                int gateValue = 70, const std::function<void()>& during = {}, size_t midCount = 0)
    {
        m_packets.clear();
        m_engine->startCapture(system, mic, gateValue);
        if (during) {
            EXPECT_TRUE(collectPackets(midCount));
            during();
        }
        EXPECT_TRUE(collectPackets(count));
        m_engine->stopCapture();
        collectUntil([] { return true; });
        return std::move(m_packets);
    }

    static PulseServer* s_server;
    static SoundgrabLibrary* s_library;
    static int s_micModule;
    static bool s_sinksKeepPace;
    PacketCollector m_collector;
    std::vector<Packet> m_packets;
    Engine m_engine;
};

PulseServer* SoundgrabPulse::s_server = nullptr;
SoundgrabLibrary* SoundgrabPulse::s_library = nullptr;
int SoundgrabPulse::s_micModule = -1;
bool SoundgrabPulse::s_sinksKeepPace = false;

namespace {

// Packets stamped in [fromMs, toMs) after the first one.
std::pair<size_t, size_t> stampWindow(const std::vector<Packet>& packets, uint64_t fromMs, uint64_t toMs)
{
    size_t from = packets.size();
    size_t to = packets.size();
    for (size_t i = 0; i < packets.size(); ++i) {
        const uint64_t ms = packets[i].stampMs - packets.front().stampMs;
        if (ms >= fromMs && from == packets.size())
            from = i;
        if (ms >= toMs) {
            to = i;
            break;
        }
    }
    return {from, to};
}

std::vector<std::wstring> idsOf(const AudioDeviceList& list)
{
    std::vector<std::wstring> ids;
    for (unsigned i = 0; i < list.count; ++i)
        ids.push_back(list.items[i].id);
    return ids;
}

// Waits until the log holds more than `count` lines with text.
bool waitForLogLine(const std::string& text, size_t count, int timeoutMs)
{
    return testsupport::pollUntil([&] { return countOf(logText(), text) > count; }, timeoutMs);
}

} // namespace

TEST_F(SoundgrabPulse, DeviceListsComeFromTheServer)
{
    AudioDeviceList list;
    m_engine->getAudioDevices(list, 0, true, true);
    EXPECT_EQ(idsOf(list),
              (std::vector<std::wstring>{L"Disable", L"Default", L"speakers", L"surround", L"micline", L"drain"}));
    ASSERT_GE(list.count, 3u);
    EXPECT_EQ(list.items[0].name, L"禁用");
    EXPECT_EQ(list.items[1].name, L"默认");
    EXPECT_EQ(list.items[2].name, L"Speakers");

    // Appending keeps what the list held; capture devices leave the
    // monitors of the sinks out.
    m_engine->getAudioDevices(list, 1, false, false);
    EXPECT_EQ(idsOf(list), (std::vector<std::wstring>{L"Disable", L"Default", L"speakers", L"surround", L"micline",
                                                      L"drain", L"Default", L"mic"}));
    EXPECT_EQ(list.items[7].name, L"Microphone");
    EXPECT_EQ(list.items[2].name, L"Speakers");
    freeAudioDeviceList(list);
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0u);

    m_engine->getAudioDevices(list, 2, false, false);
    EXPECT_EQ(idsOf(list),
              (std::vector<std::wstring>{L"Default", L"speakers", L"surround", L"micline", L"drain", L"mic"}));
    freeAudioDeviceList(list);

    std::wstring id;
    ASSERT_TRUE(GetDefaultDeviceId(id, 1));
    EXPECT_EQ(id, L"mic");
    ASSERT_TRUE(GetDefaultDeviceId(id, 0));
    EXPECT_EQ(id, L"speakers");
}

TEST_F(SoundgrabPulse, SourcesReadTheDevicesOwnFormat)
{
    // A 48 kHz stereo sink and a 44.1 kHz 5.1 sink in a non-WAVE channel
    // order, both playing 440 Hz at half scale: exact 10 ms blocks with no
    // inserted or lost samples, the same level after down-mix.
    for (const std::wstring id : {L"speakers", L"surround"}) {
        SCOPED_TRACE(testing::PrintToString(id));
        std::unique_ptr<PulseAudioSource> source = createDeviceSource(false, id);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->downmixMask(), id == L"surround" ? 0x3Fu : 0x3u);
        source->StartCapture();
        std::vector<float> sound;
        std::vector<uint64_t> stamps;
        bool taken = true;
        // A little over a second of 10 ms blocks.
        const bool filled = testsupport::pollUntil(
            [&] {
                while (source->PullAudio()) {
                }
                uint64_t stamp = 0;
                while (taken && source->GetOldestStamp(stamp)) {
                    float* block = nullptr;
                    taken = source->TakeBlock(&block, stamp);
                    sound.insert(sound.end(), block, block + 882);
                    stamps.push_back(stamp);
                }
                return !taken || stamps.size() >= 120;
            },
            kCollectTimeoutMs);
        source->StopCapture();
        ASSERT_TRUE(taken);
        ASSERT_TRUE(filled);
        for (size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i] - stamps[i - 1], 10u) << i;
        const std::vector<float> left = soundgrabtest::channelOf(sound, 0);
        const std::vector<float> right = soundgrabtest::channelOf(sound, 1);
        EXPECT_NEAR(toneAmplitude(left, 44100, kDesktopHz), 0.5, 0.03);
        EXPECT_NEAR(toneAmplitude(right, 44100, kDesktopHz), 0.5, 0.03);
        // x[n-1] + x[n+1] - 2 cos(w) x[n] stays near 0 unless a sample is
        // inserted or lost.
        const double c = 2.0 * std::cos(2.0 * M_PI * kDesktopHz / 44100);
        double worst = 0.0;
        for (size_t n = 442; n + 1 < left.size(); ++n)
            worst = std::max(worst, std::fabs(left[n - 1] + left[n + 1] - c * left[n]));
        EXPECT_LT(worst, 0.01);
    }
}

TEST_F(SoundgrabPulse, PacketsCarryBothTones)
{
    const std::vector<Packet> packets = capture(L"Default", L"Default", 3 * kPacketsPerSecond);
    ASSERT_GT(packets.size(), 120u);
    for (const Packet& packet : packets) {
        ASSERT_EQ(packet.header, std::string("\xAF\x00\x12\x10", 4));
        ASSERT_GT(packet.data.size(), 2u);
        ASSERT_EQ(packet.data.substr(0, 2), std::string("\xAF\x01", 2));
    }
    for (size_t i = 1; i < packets.size(); ++i) {
        const uint64_t step = packets[i].stampMs - packets[i - 1].stampMs;
        ASSERT_TRUE(step == 23 || step == 24) << "step " << step << " at " << i;
    }
    const double spanSeconds = (packets.back().stampMs - packets.front().stampMs) / 1000.0;
    EXPECT_NEAR((packets.size() - 1) / spanSeconds, 44100.0 / 1024, 0.5);
    // The sources hold their first second while their clocks are learnt,
    // and it goes out at once; from then on packets come at the sound's pace.
    const size_t paced = kPacketsPerSecond * 3 / 2;
    const double arrivalSeconds =
        std::chrono::duration<double>(packets.back().arrived - packets[paced].arrived).count();
    EXPECT_NEAR((packets.size() - 1 - paced) / arrivalSeconds, 44100.0 / 1024, 4.0);

    soundgrabtest::AacDecoder decoder(packets.front().header.substr(2));
    std::vector<float> first;
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(packets[0].data.data() + 2),
                               packets[0].data.size() - 2, first));
    EXPECT_EQ(decoder.sampleRate(), 44100);
    EXPECT_EQ(decoder.channels(), 2);

    const Levels levels = levelsOf(packets);
    EXPECT_NEAR(levels.desktop, 0.5, 0.05);
    EXPECT_NEAR(levels.mic, 0.5, 0.05);
}

TEST_F(SoundgrabPulse, VolumesScaleTheTonesAndTheMixIsClamped)
{
    m_engine->setMicVolume(0);
    m_engine->setDesktopVolume(50);
    const size_t oneAndAHalfSeconds = kPacketsPerSecond * 3 / 2;
    Levels levels = levelsOf(capture(L"Default", L"Default", oneAndAHalfSeconds));
    EXPECT_NEAR(levels.desktop, 0.25, 0.03);
    EXPECT_LT(levels.mic, 0.01);

    m_engine->setDesktopVolume(200);
    levels = levelsOf(capture(L"Default", L"Disable", oneAndAHalfSeconds));
    EXPECT_NEAR(levels.desktop, 1.0, 0.08);

    // Four times half scale is clipped at full scale, not carried through.
    m_engine->setDesktopVolume(400);
    const std::vector<float> loud = decode(capture(L"Default", L"Disable", oneAndAHalfSeconds), 4);
    float peak = 0.0f;
    for (float sample : loud)
        peak = std::max(peak, std::fabs(sample));
    // (The coder's ripple on a clipped tone reaches a little over full
    // scale; carried through it would be twice that.)
    EXPECT_LT(peak, 1.25f);
    EXPECT_GT(peak, 0.9f);
}

TEST_F(SoundgrabPulse, NoiseGateClosesBelowItsThresholdAndOpensAbove)
{
    // The microphone at 10 % is a tone of 0.05 (-26 dB) at the gate. Value 20
    // opens at -20 dB: closed. Value 30 opens at -30 dB: open.
    m_engine->setMicVolume(10);
    m_engine->setDesktopVolume(0);
    // The threshold changes once 1.2 s of packets have come.
    const std::vector<Packet> packets = capture(L"Default", L"Default", 3 * kPacketsPerSecond, 20,
                                                [this] { m_engine->setNoiseGateThreshold(30); },
                                                kPacketsPerSecond * 6 / 5);
    const auto closed = stampWindow(packets, 300, 1100);
    const auto open = stampWindow(packets, 1800, 3000);
    ASSERT_GT(closed.second - closed.first, 20u);
    ASSERT_GT(open.second - open.first, 30u);
    EXPECT_LT(levelsOf(packets, closed.first, closed.second).mic, 0.003);
    EXPECT_NEAR(levelsOf(packets, open.first, open.second).mic, 0.05, 0.01);
}

TEST_F(SoundgrabPulse, MicrophoneIdsAndRestarts)
{
    struct Case {
        const wchar_t* micId;
        bool micHeard;
    };
    // One engine: each capture is a stop and a new start with other devices.
    for (const Case c : {Case{L"", false}, Case{L"no-such-mic", false}, Case{L"Disable", false},
                         Case{L"Default", true}, Case{L"mic", true}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.micId)));
        const Levels levels = levelsOf(capture(L"speakers", c.micId, kPacketsPerSecond * 6 / 5));
        EXPECT_NEAR(levels.desktop, 0.5, 0.05);
        if (c.micHeard)
            EXPECT_NEAR(levels.mic, 0.5, 0.05);
        else
            EXPECT_LT(levels.mic, 0.01);
    }

    // A second start while capturing changes nothing; stopping twice is harmless.
    m_packets.clear();
    m_engine->startCapture(L"Default", L"Disable", 70);
    m_engine->startCapture(L"Default", L"mic", 70);
    ASSERT_TRUE(collectPackets(kPacketsPerSecond * 6 / 5));
    m_engine->stopCapture();
    m_engine->stopCapture();
    EXPECT_LT(levelsOf(m_packets).mic, 0.01);
}

TEST_F(SoundgrabPulse, WithoutSystemSoundTheMicrophoneStillGoesOut)
{
    const std::vector<Packet> micOnly = capture(L"no-such-sink", L"mic", 2 * kPacketsPerSecond);
    ASSERT_GT(micOnly.size(), 60u);
    const double spanSeconds = (micOnly.back().stampMs - micOnly.front().stampMs) / 1000.0;
    EXPECT_NEAR((micOnly.size() - 1) / spanSeconds, 44100.0 / 1024, 0.5);
    const Levels levels = levelsOf(micOnly);
    EXPECT_LT(levels.desktop, 0.01);
    EXPECT_NEAR(levels.mic, 0.5, 0.05);
    const std::string log = logText();
    EXPECT_NE(log.find("Soundgrab::startCapture Cannot initialize desktop audio sound"), std::string::npos);
    EXPECT_NE(log.find("the microphone is captured alone"), std::string::npos);

    // Neither device: silence, but the stream goes on.
    const std::vector<Packet> silence = capture(L"no-such-sink", L"Disable", kPacketsPerSecond * 3 / 2);
    ASSERT_GT(silence.size(), 40u);
    for (float sample : decode(silence))
        ASSERT_LT(std::fabs(sample), 1e-3f);
    EXPECT_NE(logText().find("sending silence"), std::string::npos);
}

TEST_F(SoundgrabPulse, ALostMicrophoneIsReacquired)
{
    const size_t lostBefore = countOf(logText(), "has been lost");
    const size_t backBefore = countOf(logText(), "reacquired.");
    m_packets.clear();
    m_engine->startCapture(L"Default", L"mic", 70);
    ASSERT_TRUE(collectPackets(kPacketsPerSecond));
    ASSERT_TRUE(s_server->unloadModule(s_micModule));
    EXPECT_TRUE(waitForLogLine("has been lost", lostBefore, 5000));
    const size_t atLoss = m_packets.size();
    // The microphone stays away for about 1.4 s: the engine retries it once a second.
    ASSERT_TRUE(collectPackets(atLoss + kPacketsPerSecond * 7 / 5));
    loadMicrophone();
    const size_t atReload = m_packets.size();
    EXPECT_TRUE(waitForLogLine("reacquired.", backBefore, 5000));
    const size_t atBack = m_packets.size();
    ASSERT_TRUE(collectPackets(atBack + 3 * kPacketsPerSecond));
    m_engine->stopCapture();
    const std::vector<Packet> packets = std::move(m_packets);

    const std::string log = logText();
    EXPECT_EQ(countOf(log, "has been lost"), lostBefore + 1);
    EXPECT_EQ(countOf(log, "reacquired."), backBefore + 1);
    // The system sound kept the stream going all along, one frame after the other...
    for (size_t i = 1; i < packets.size(); ++i) {
        const uint64_t step = packets[i].stampMs - packets[i - 1].stampMs;
        ASSERT_TRUE(step == 23 || step == 24) << "step " << step << " at " << i;
    }
    // ...and the microphone is back in it. Packets on their way at a change
    // (about 0.4 s of them) are left out, and so is the new stream's first
    // second: held while its device's clock is learnt again, it comes too
    // late for the mix, which does not stop for it.
    const size_t inFlight = kPacketsPerSecond * 2 / 5;
    ASSERT_GT(atReload, atLoss + inFlight + 20);
    EXPECT_LT(levelsOf(packets, atLoss + inFlight, atReload).mic, 0.01);
    EXPECT_NEAR(levelsOf(packets, atBack + kPacketsPerSecond * 3 / 2).mic, 0.5, 0.05);
}

TEST_F(SoundgrabPulse, ALostSystemSoundDeviceNeitherStopsTheMicrophoneNorThePackets)
{
    // A headset of its own, playing 440 Hz, that can be unplugged.
    const testsupport::ToneSink headsetSink{"headset", "Headset"};
    PulseServer::LoadedToneSink headset = s_server->loadToneSink(headsetSink);
    ASSERT_TRUE(headset.ok());

    m_packets.clear();
    std::vector<Packet>& packets = m_packets;
    // The newest 20 packets (about half a second) carry the tone.
    const auto recentlyHeard = [&](double Levels::*tone) {
        if (packets.size() < 40)
            return false;
        // Decoded from 10 packets earlier, so that the decoder has settled.
        const std::vector<Packet> recent(packets.end() - 30, packets.end());
        return levelsOf(recent, 10).*tone > 0.4;
    };

    const size_t lostBefore = countOf(logText(), "has been lost");
    const size_t fallbackBefore = countOf(logText(), "is lost: the mix goes on without it");
    const size_t backBefore = countOf(logText(), "is back: the mix learns anew what its sound needs");
    m_engine->startCapture(L"headset", L"mic", 70);
    // A new null sink first renders a 2 s step ahead; wait for its tone.
    ASSERT_TRUE(collectUntil([&] { return recentlyHeard(&Levels::desktop); }, 10000));

    ASSERT_TRUE(s_server->unloadToneSink(headset));
    EXPECT_TRUE(waitForLogLine("has been lost", lostBefore, 5000));
    const size_t atLoss = packets.size();
    // About two seconds more while the headset is gone: the microphone goes on.
    EXPECT_TRUE(collectUntil([&] { return packets.size() > atLoss + 90; }, 10000))
        << packets.size() - atLoss << " packets after the loss";
    EXPECT_GT(countOf(logText(), "is lost: the mix goes on without it"), fallbackBefore);
    // What the server had already taken from the headset may still arrive
    // for a while after the loss (longer on a loaded machine): judge the
    // packets after that.
    if (packets.size() > atLoss + 80) {
        const Levels lost = levelsOf(packets, atLoss + 50);
        EXPECT_LT(lost.desktop, 0.01);
        EXPECT_NEAR(lost.mic, 0.5, 0.05);
    }

    // Plugged in again: the headset is heard again.
    headset = s_server->loadToneSink(headsetSink);
    ASSERT_TRUE(headset.ok());
    EXPECT_TRUE(collectUntil([&] { return recentlyHeard(&Levels::desktop); }, 15000));
    EXPECT_GT(countOf(logText(), "is back: the mix learns anew what its sound needs"), backBefore);
    const size_t atReturn = packets.size();
    EXPECT_TRUE(collectUntil([&] { return packets.size() > atReturn + 40; }, 10000));
    m_engine->stopCapture();
    s_server->unloadToneSink(headset);
    collectUntil([] { return true; });

    EXPECT_NEAR(levelsOf(packets, atReturn).mic, 0.5, 0.05);
    // One unbroken time line: every step a frame of 1024 samples, never back.
    for (size_t i = 1; i < packets.size(); ++i) {
        const uint64_t step = packets[i].stampMs - packets[i - 1].stampMs;
        ASSERT_TRUE(packets[i].stampMs > packets[i - 1].stampMs && (step == 23 || step == 24))
            << "step " << static_cast<int64_t>(packets[i].stampMs - packets[i - 1].stampMs) << " at " << i;
    }
}

// The longest time between two packets' arrivals from `from` on, in ms.
double longestArrivalGapMs(const std::vector<Packet>& packets, size_t from)
{
    double longest = 0;
    for (size_t i = from + 1; i < packets.size(); ++i)
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(packets[i].arrived - packets[i - 1].arrived).count());
    return longest;
}

TEST_F(SoundgrabPulse, AMicrophoneInHalfSecondPiecesIsHeardThroughoutAtAnEvenPace)
{
    // A device that hands over its sound 500 ms at a time (a pipe source
    // fed so): the mix keeps the delay it needs from the start, so it is
    // heard whole and in its place, and the packets still come at the
    // sound's pace, not in bursts of half a second. Opened ahead of the
    // capture or at its start alike.
    testsupport::TempDir work;
    const std::string fifo = work.file("mic.fifo");
    const int pipe = s_server->loadModule("module-pipe-source", "source_name=piecemic file=" + fifo +
                                                                    " format=s16le rate=44100 channels=1");
    ASSERT_GE(pipe, 0);
    auto feeder = std::make_unique<testsupport::PipeSourceFeeder>(fifo, 44100, kMicHz, 500);
    const size_t lateBefore = countOf(logText(), "came too late");
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "opened at the start");
        m_packets.clear();
        if (prepared)
            m_engine->prepareCapture(L"speakers", L"piecemic");
        m_engine->startCapture(L"speakers", L"piecemic", 70);
        EXPECT_TRUE(collectPackets(5 * kPacketsPerSecond));
        m_engine->stopCapture();
        collectUntil([] { return true; });
        // Its time line may be brought into place by resampling up to 0.5 %
        // off for a while (its clock learnt from two deliveries a second):
        // its tone is looked for that far.
        for (size_t second = 0; second < 5; ++second) {
            const Levels levels = levelsOf(m_packets, second * kPacketsPerSecond + 2, (second + 1) * kPacketsPerSecond,
                                           kBroughtIntoPlace);
            EXPECT_NEAR(levels.desktop, 0.5, 0.06) << "second " << second;
            EXPECT_NEAR(levels.mic, 0.5, 0.06) << "second " << second;
        }
        // After the first second held at the start: no gap but the pace's.
        EXPECT_LT(longestArrivalGapMs(m_packets, kPacketsPerSecond * 3 / 2), 100.0);
    }
    EXPECT_TRUE(feeder->ok());
    EXPECT_EQ(countOf(logText(), "came too late"), lateBefore) << logText();
    feeder.reset();
    s_server->unloadModule(pipe);
}

TEST_F(SoundgrabPulse, AMicrophoneInPiecesLongerThanAnyWaitIsSaidToBeAndHoldsNothingUp)
{
    // The sound server's sine source hands over 2 s at a time: no device
    // people use does, and the mix waits at most a second. The log says so,
    // its sound is dropped, and the system sound goes out at its pace.
    const int sine = s_server->loadModule("module-sine-source", "source_name=sinemic rate=48000 frequency=1000");
    ASSERT_GE(sine, 0);
    const size_t beyondBefore = countOf(logText(), "later than the mix waits for any source");
    m_packets.clear();
    m_engine->startCapture(L"speakers", L"sinemic", 70);
    EXPECT_TRUE(waitForLogLine("later than the mix waits for any source", beyondBefore, 10000));
    EXPECT_TRUE(collectPackets(m_packets.size() + 2 * kPacketsPerSecond));
    m_engine->stopCapture();
    collectUntil([] { return true; });
    ASSERT_GT(m_packets.size(), 3 * kPacketsPerSecond);
    EXPECT_LT(longestArrivalGapMs(m_packets, kPacketsPerSecond * 3 / 2), 100.0);
    EXPECT_NEAR(levelsOf(m_packets, kPacketsPerSecond).desktop, 0.5, 0.06);
    s_server->unloadModule(sine);
}

TEST_F(SoundgrabPulse, AMicrophoneThatStopsDeliveringHoldsNothingUpAndIsHeardAgainAtOnce)
{
    // The microphone's device stops delivering for 3 s (suspended, not
    // lost), then goes on: the packets keep their pace throughout, the
    // system sound is heard without a break, and the microphone again
    // within a second of its return.
    m_packets.clear();
    m_engine->startCapture(L"speakers", L"mic", 70);
    ASSERT_TRUE(collectPackets(2 * kPacketsPerSecond));
    ASSERT_EQ(s_server->pactl("suspend-source mic 1"), 0);
    const size_t atStall = m_packets.size();
    ASSERT_TRUE(collectPackets(atStall + 3 * kPacketsPerSecond));
    ASSERT_EQ(s_server->pactl("suspend-source mic 0"), 0);
    const size_t atReturn = m_packets.size();
    ASSERT_TRUE(collectPackets(atReturn + 3 * kPacketsPerSecond));
    m_engine->stopCapture();
    collectUntil([] { return true; });

    EXPECT_LT(longestArrivalGapMs(m_packets, kPacketsPerSecond * 3 / 2), 100.0);
    for (size_t second = 2; second + 1 < m_packets.size() / kPacketsPerSecond; ++second)
        EXPECT_NEAR(levelsOf(m_packets, second * kPacketsPerSecond, (second + 1) * kPacketsPerSecond).desktop, 0.5,
                    0.06)
            << "second " << second;
    // Packets on their way at a change (a few tenths of a second) aside.
    const size_t inFlight = kPacketsPerSecond * 2 / 5;
    EXPECT_LT(levelsOf(m_packets, atStall + inFlight, atReturn).mic, 0.01);
    // Heard again from a second after its return on, in every quarter of a
    // second, as loud as the system sound in the same look; its time line,
    // learnt again, may still be brought into place by resampling up to
    // 0.5 % off for a while, so its tone is looked for that far.
    constexpr size_t kQuarter = kPacketsPerSecond / 4;
    for (size_t from = atReturn + kPacketsPerSecond; from + kQuarter < m_packets.size(); from += kQuarter) {
        const Levels quarter = levelsOf(m_packets, from, from + kQuarter, kBroughtIntoPlace);
        EXPECT_NEAR(quarter.mic, quarter.desktop, 0.06) << (from - atReturn) << " packets after the return";
    }
}

TEST(SoundgrabLateServer, ASoundServerThatComesAfterTheStartIsPickedUp)
{
    // The engine starts while no sound server answers: silence goes out.
    // The server comes 20 s later: within 3 s of its sound cards keeping
    // pace, both tones are in the live, with the lines of a device
    // reacquired.
    testsupport::TempDir work;
    const std::string socket = work.file("late.sock");
    testsupport::ScopedEnv server("PULSE_SERVER", "unix:" + socket);
    SoundgrabLibrary library;
    Engine engine(library.create());
    ASSERT_NE(engine, nullptr);
    PacketCollector collector;
    engine->sigAudioFrame.connect(&collector, &PacketCollector::onAudioFrame);
    std::vector<Packet> packets;
    const auto collect = [&] {
        for (Packet& packet : collector.take())
            packets.push_back(std::move(packet));
    };
    const size_t reacquiredBefore = countOf(logText(), "reacquired.");
    engine->startCapture(L"Default", L"Default", 70);
    ASSERT_TRUE(testsupport::pollUntil([&] { collect(); return packets.size() >= 20 * kPacketsPerSecond; }, 30000));
    EXPECT_LT(levelsOf(packets).desktop, 0.01);
    EXPECT_NE(logText().find("no sound server: sending silence until one comes"), std::string::npos);

    PulseServer late(PulseServer::toneSinksScript({{"speakers", "Speakers", 48000, 2, "", 440},
                                                   {"micline", "Line", 44100, 1, "mono", 1000}}) +
                         "load-module module-remap-source master=micline.monitor source_name=mic\n"
                         "set-default-source mic\n",
                     socket);
    ASSERT_TRUE(late.isRunning()) << late.log();
    ASSERT_TRUE(late.waitUntilSinksKeepPace()) << late.log();
    collect();
    const size_t atServer = packets.size();
    ASSERT_TRUE(testsupport::pollUntil([&] { collect(); return packets.size() >= atServer + 5 * kPacketsPerSecond; },
                                       15000));
    engine->stopCapture();
    collect();
    // From 3 s after the server came, both are heard.
    const Levels levels = levelsOf(packets, atServer + 3 * kPacketsPerSecond);
    EXPECT_NEAR(levels.desktop, 0.5, 0.05);
    EXPECT_NEAR(levels.mic, 0.5, 0.05);
    EXPECT_EQ(countOf(logText(), "reacquired."), reacquiredBefore + 2);
}
