// The writer thread against a local FLV file: what comes out is what went in,
// with stamps rebased to 0 whatever the callers' clock said.

#include "flvmuxer.h"
#include "recordstatus.h"
#include "streamwriter.h"

#include "encodedmedia.h"
#include "flvtags.h"
#include "mediaprobe.h"
#include "polluntil.h"
#include "pushlinktuning.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using testsupport::EncodedMedia;
using testsupport::MediaProbe;

class StreamWriterTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::MediaSpec spec;
        spec.width = 640;
        spec.height = 360;
        spec.seconds = 3;
        spec.bframes = 2;
        s_media = std::make_unique<testsupport::SuiteMedia>(spec);
        // The same stream at another picture size: an encoder of another
        // live, or one reopened at a new size.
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
    }

    static VideoConfig videoConfigOf(const EncodedMedia& media)
    {
        VideoConfig config;
        config.avcHeader = media.avcHeader;
        config.params = VideoParams{media.spec.fps, media.spec.videoBitrateKbps, media.spec.width, media.spec.height};
        return config;
    }
    static AudioConfig audioConfigOf(const EncodedMedia& media)
    {
        AudioConfig config;
        parseAudioSpecificConfig(reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2,
                                 media.aacHeader.size() - 2, config);
        return config;
    }

    // By default far above what pushing 3 s at once queues: nothing is
    // dropped.
    std::unique_ptr<StreamWriter> openFile(const std::string& path, StreamWriterCallbacks callbacks = {},
                                           int queueLimitMs = 600000)
    {
        auto muxer = std::make_unique<FlvMuxer>();
        std::string error;
        EXPECT_TRUE(muxer->open("file:" + path, FlvMuxer::Target::File, 0, error)) << error;
        auto writer = std::make_unique<StreamWriter>(
            std::move(muxer), StreamWriterOptions{"test", queueLimitMs, 0, "velvane-test"}, std::move(callbacks));
        writer->start();
        return writer;
    }

    void pushAll(StreamWriter& writer, uint32_t clockOffsetMs, bool video, bool audio)
    {
        const EncodedMedia& media = *s_media;
        VideoConfig config;
        config.avcHeader = media.avcHeader;
        config.params = VideoParams{media.spec.fps, media.spec.videoBitrateKbps, media.spec.width, media.spec.height};
        if (video)
            writer.pushVideoConfig(config);
        const auto* asc = reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2;
        for (const testsupport::EncodedPacket& p : media.packets) {
            const auto* data = reinterpret_cast<const uint8_t*>(p.data.data());
            if (p.video && video)
                writer.pushVideo(data, p.data.size(), p.ptsMs + clockOffsetMs, p.dtsMs + clockOffsetMs, p.key);
            else if (!p.video && audio)
                writer.pushAudio(asc, media.aacHeader.size() - 2, data + 2, p.data.size() - 2, p.ptsMs + clockOffsetMs);
        }
    }

    static std::unique_ptr<testsupport::SuiteMedia> s_media;
    static std::unique_ptr<testsupport::SuiteMedia> s_otherSize;
};

std::unique_ptr<testsupport::SuiteMedia> StreamWriterTest::s_media;
std::unique_ptr<testsupport::SuiteMedia> StreamWriterTest::s_otherSize;

TEST_F(StreamWriterTest, StampsStartAtZeroAcrossTheClockWrap)
{
    struct Case {
        const char* name;
        uint32_t offsetMs;
    };
    // A clock that wraps 1.5 s into the stream, and one far from zero.
    const Case cases[] = {{"wrap", 0xFFFFFFFFu - 1500u}, {"uptime", 3000000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = s_media->dir.file(std::string(c.name) + ".flv");
        auto writer = openFile(path);
        pushAll(*writer, c.offsetMs, true, true);
        writer->stop(10000);
        EXPECT_FALSE(writer->failed());

        const MediaProbe probe = testsupport::probeMedia(path);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_EQ(probe.width, 640);
        EXPECT_EQ(probe.height, 360);
        EXPECT_EQ(probe.audioCodec, "aac");
        EXPECT_EQ(probe.sampleRate, 44100);
        EXPECT_EQ(probe.channels, 2);
        EXPECT_TRUE(probe.firstVideoIsKey);
        EXPECT_TRUE(probe.videoDtsMonotonic);
        EXPECT_LT(probe.firstAudioSeconds, 0.1);
        EXPECT_LT(probe.firstVideoSeconds, 0.1);
        EXPECT_NEAR(probe.durationSeconds, 3.0, 0.15);
        EXPECT_NEAR(probe.lastVideoSeconds, 3.0, 0.15);
    }
}

TEST_F(StreamWriterTest, AudioAloneStartsWithoutVideo)
{
    const std::string path = s_media->dir.file("audio.flv");
    auto writer = openFile(path);
    pushAll(*writer, 12345, false, true);
    writer->stop(10000);
    const MediaProbe probe = testsupport::probeMedia(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "");
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_NEAR(probe.durationSeconds, 3.0, 0.15);
}

TEST_F(StreamWriterTest, OutputOfBothStreamsOpensOnItsFirstPicture)
{
    // The sound was captured from 0, the first picture 600 ms later; the
    // encoder hands each picture over 400 ms after its capture, the sound
    // comes at once: sound of the picture's time is queued ahead of it.
    constexpr uint32_t kPictureLateMs = 600;
    constexpr uint32_t kEncoderDelayMs = 400;
    const EncodedMedia& media = *s_media;
    std::vector<const testsupport::EncodedPacket*> arrivals;
    for (const testsupport::EncodedPacket& p : media.packets)
        arrivals.push_back(&p);
    const auto arrival = [&](const testsupport::EncodedPacket* p) {
        return p->video ? p->dtsMs + kPictureLateMs + kEncoderDelayMs : p->ptsMs;
    };
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [&](const auto* a, const auto* b) { return arrival(a) < arrival(b); });
    // The picture is shown from its first frame's presentation time.
    const auto firstPicture = std::find_if(media.packets.begin(), media.packets.end(),
                                           [](const testsupport::EncodedPacket& p) { return p.video; });
    ASSERT_NE(firstPicture, media.packets.end());
    const uint32_t firstPictureMs = firstPicture->ptsMs + kPictureLateMs;

    const std::string path = s_media->dir.file("picture-late.flv");
    auto writer = openFile(path);
    VideoConfig config;
    config.avcHeader = media.avcHeader;
    config.params = VideoParams{media.spec.fps, media.spec.videoBitrateKbps, media.spec.width, media.spec.height};
    writer->pushVideoConfig(config);
    const auto* asc = reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2;
    int soundAfterPicture = 0;
    for (const testsupport::EncodedPacket* p : arrivals) {
        const auto* data = reinterpret_cast<const uint8_t*>(p->data.data());
        if (p->video) {
            writer->pushVideo(data, p->data.size(), p->ptsMs + kPictureLateMs, p->dtsMs + kPictureLateMs, p->key);
        } else {
            writer->pushAudio(asc, media.aacHeader.size() - 2, data + 2, p->data.size() - 2, p->ptsMs);
            soundAfterPicture += p->ptsMs >= firstPictureMs ? 1 : 0;
        }
    }
    writer->stop(10000);
    EXPECT_FALSE(writer->failed());

    const MediaProbe probe = testsupport::probeMedia(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_TRUE(probe.firstVideoIsKey);
    EXPECT_TRUE(probe.videoDtsMonotonic);
    EXPECT_NEAR(probe.firstAudioSeconds, probe.firstVideoSeconds, 0.03);
    EXPECT_EQ(probe.audioPackets, soundAfterPicture);
}

// Sound declared before its first packet is named by the header even when
// the output starts without it, and carried from its first packet on.
TEST_F(StreamWriterTest, DeclaredSoundThatComesLateIsCarried)
{
    const EncodedMedia& media = *s_media;
    const std::string path = s_media->dir.file("late-sound.flv");
    auto writer = openFile(path);
    AudioConfig audio;
    const auto* asc = reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2;
    ASSERT_TRUE(parseAudioSpecificConfig(asc, media.aacHeader.size() - 2, audio));
    writer->pushAudioConfig(audio);
    pushAll(*writer, 0, true, false);
    // The output starts with the video once the sound had its chance.
    ASSERT_TRUE(testsupport::pollUntil([&] { return writer->sample().bytesSent > 0; }, 10000));
    int lateSound = 0;
    for (const testsupport::EncodedPacket& p : media.packets) {
        if (p.video || p.dtsMs < 2000)
            continue;
        const auto* data = reinterpret_cast<const uint8_t*>(p.data.data());
        EXPECT_TRUE(writer->pushAudio(asc, media.aacHeader.size() - 2, data + 2, p.data.size() - 2, p.ptsMs));
        ++lateSound;
    }
    writer->stop(10000);
    EXPECT_FALSE(writer->failed());

    const MediaProbe probe = testsupport::probeMedia(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.sampleRate, 44100);
    EXPECT_EQ(probe.audioPackets, lateSound);
    EXPECT_NEAR(probe.firstAudioSeconds, 2.0, 0.05);
    EXPECT_NEAR(probe.lastVideoSeconds, 3.0, 0.15);
}

// An output opens with the header of its first picture, whatever headers
// came before it: a publisher hands each new output the header it kept, and
// the encoder of the next live at another size brings its own just before
// its first frame. A file that names the kept one in its header reads as
// that size and breaks every slice of a player (a server that records
// only the first header it got) that does not take a second one.
TEST_F(StreamWriterTest, OutputOpensWithTheHeaderOfItsFirstPicture)
{
    const EncodedMedia& kept = *s_media;
    const EncodedMedia& media = *s_otherSize;
    ASSERT_NE(kept.avcHeader, media.avcHeader);
    const std::string path = s_media->dir.file("first-header.flv");
    auto writer = openFile(path);
    writer->pushVideoConfig(videoConfigOf(kept));
    writer->pushAudioConfig(audioConfigOf(media));
    const auto* asc = reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2;
    bool headerGiven = false;
    for (const testsupport::EncodedPacket& p : media.packets) {
        const auto* data = reinterpret_cast<const uint8_t*>(p.data.data());
        if (!p.video) {
            writer->pushAudio(asc, media.aacHeader.size() - 2, data + 2, p.data.size() - 2, p.ptsMs);
            continue;
        }
        if (!headerGiven)
            writer->pushVideoConfig(videoConfigOf(media));
        headerGiven = true;
        writer->pushVideo(data, p.data.size(), p.ptsMs, p.dtsMs, p.key);
    }
    writer->stop(10000);
    EXPECT_FALSE(writer->failed());

    const MediaProbe probe = testsupport::probeMedia(path);
    EXPECT_EQ(probe.width, media.spec.width);
    EXPECT_EQ(probe.height, media.spec.height);
    EXPECT_EQ(testsupport::decodeErrors(path), "");
    // The kept header never goes out: nothing was sent with it.
    const testsupport::FlvTags file = testsupport::readFlvTags(path);
    ASSERT_TRUE(file.ok);
    std::vector<std::string> videoHeaders;
    for (const testsupport::FlvTag& tag : file.tags) {
        if (tag.kind == testsupport::FlvTag::Kind::Video && tag.isHeader)
            videoHeaders.push_back(tag.header);
    }
    EXPECT_EQ(videoHeaders, std::vector<std::string>{media.avcHeader});
}

// When each packet of a stream reaches the output, in ms from the start.
struct Arrival {
    const EncodedMedia* media;
    const testsupport::EncodedPacket* packet;
    uint32_t atMs;
};

// The sound as a late microphone makes it: handed over `lateMs` after it
// was heard, or in pieces of `pieceMs` that each come `lateMs` after their
// end; the pictures as they are encoded.
struct SoundDelay {
    const char* name;
    uint32_t lateMs;
    uint32_t pieceMs;
};

uint32_t soundArrivesMs(const testsupport::EncodedPacket& p, const SoundDelay& delay)
{
    if (delay.pieceMs == 0)
        return p.ptsMs + delay.lateMs;
    return (p.ptsMs / delay.pieceMs + 1) * delay.pieceMs + delay.lateMs;
}

std::vector<Arrival> arrivalsOf(const EncodedMedia& media, const SoundDelay& delay, uint32_t fromMs = 0,
                                uint32_t toMs = UINT32_MAX)
{
    std::vector<Arrival> arrivals;
    for (const testsupport::EncodedPacket& p : media.packets) {
        if (p.dtsMs < fromMs || p.dtsMs >= toMs)
            continue;
        arrivals.push_back({&media, &p, p.video ? p.dtsMs : soundArrivesMs(p, delay)});
    }
    return arrivals;
}

// Hands the packets over in real time as they arrive, each picture after the
// header of its media, on one thread as a queue of the engines' would.
void feedInRealTime(StreamWriter& writer, std::vector<Arrival> arrivals)
{
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.atMs < b.atMs; });
    const auto start = std::chrono::steady_clock::now();
    const EncodedMedia* headerOf = nullptr;
    for (const Arrival& a : arrivals) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(a.atMs));
        const testsupport::EncodedPacket& p = *a.packet;
        const auto* data = reinterpret_cast<const uint8_t*>(p.data.data());
        if (p.video) {
            if (headerOf != a.media) {
                VideoConfig config;
                config.avcHeader = a.media->avcHeader;
                config.params = VideoParams{a.media->spec.fps, a.media->spec.videoBitrateKbps, a.media->spec.width,
                                            a.media->spec.height};
                writer.pushVideoConfig(config);
                headerOf = a.media;
            }
            writer.pushVideo(data, p.data.size(), p.ptsMs, p.dtsMs, p.key);
        } else {
            const std::string& header = a.media->aacHeader;
            writer.pushAudio(reinterpret_cast<const uint8_t*>(header.data()) + 2, header.size() - 2, data + 2,
                             p.data.size() - 2, p.ptsMs);
        }
    }
}

// The sound packets an output opened on its first picture carries: those
// from the picture's presentation time on.
int soundFromTheFirstPicture(const std::vector<Arrival>& arrivals)
{
    uint32_t firstPictureMs = UINT32_MAX;
    for (const Arrival& a : arrivals) {
        if (a.packet->video && a.packet->ptsMs < firstPictureMs && a.packet->dtsMs == 0)
            firstPictureMs = a.packet->ptsMs;
    }
    int count = 0;
    for (const Arrival& a : arrivals)
        count += !a.packet->video && a.packet->ptsMs >= firstPictureMs ? 1 : 0;
    return count;
}

int framesOf(const testsupport::FlvTags& file, testsupport::FlvTag::Kind kind)
{
    int count = 0;
    for (const testsupport::FlvTag* tag : file.frames())
        count += tag->kind == kind ? 1 : 0;
    return count;
}

class StreamWriterLateSoundTest : public StreamWriterTest, public testing::WithParamInterface<SoundDelay> {};

// The sound comes half a second to a second after its picture (the mixer
// waits that long for a microphone), also in bursts: the file goes forward in
// time across both streams, and holds every packet. The pictures that wait
// do not count as a queue the output falls behind with: a queue limit
// shorter than the wait drops none of them.
TEST_P(StreamWriterLateSoundTest, FileGoesForwardInTimeWithEveryPacket)
{
    constexpr int kQueueLimitMs = 800;
    const SoundDelay& delay = GetParam();
    const EncodedMedia& media = *s_media;
    const std::string path = s_media->dir.file(std::string("late-") + delay.name + ".flv");
    auto writer = openFile(path, {}, kQueueLimitMs);
    writer->pushAudioConfig(audioConfigOf(media));
    const std::vector<Arrival> arrivals = arrivalsOf(media, delay);
    feedInRealTime(*writer, arrivals);
    writer->stop(10000);
    EXPECT_FALSE(writer->failed());

    const testsupport::FlvTags file = testsupport::readFlvTags(path);
    ASSERT_TRUE(file.ok);
    const int backInTime = file.firstOutOfOrderFrame();
    EXPECT_EQ(backInTime, -1) << "tag " << backInTime << " at "
                              << (backInTime >= 0 ? file.tags[size_t(backInTime)].timestampMs : 0) << " ms";
    int pictures = 0;
    for (const Arrival& a : arrivals)
        pictures += a.packet->video ? 1 : 0;
    EXPECT_EQ(framesOf(file, testsupport::FlvTag::Kind::Video), pictures);
    EXPECT_EQ(framesOf(file, testsupport::FlvTag::Kind::Audio), soundFromTheFirstPicture(arrivals));
    // The pictures waited for their sound, none as long as a hold may be.
    const StreamStats stats = writer->sample();
    EXPECT_GT(stats.waitedVideoFrames, 0u);
    EXPECT_LT(stats.longestVideoWaitMs, uint32_t(pushlink::tuning::kInterleaveMaxHoldMs));
    EXPECT_EQ(stats.droppedVideoFrames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Delays, StreamWriterLateSoundTest,
                         testing::Values(SoundDelay{"HalfASecond", 500, 0}, SoundDelay{"ASecond", 1000, 0},
                                         SoundDelay{"InHalfSecondPieces", 450, 500}),
                         [](const testing::TestParamInfo<SoundDelay>& param) { return std::string(param.param.name); });

// With no sound in the output, no picture waits for any.
TEST_F(StreamWriterTest, WithoutSoundNoPictureWaits)
{
    const std::string path = s_media->dir.file("pictures-alone.flv");
    auto writer = openFile(path);
    pushAll(*writer, 0, true, false);
    writer->stop(10000);
    const testsupport::FlvTags file = testsupport::readFlvTags(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOutOfOrderFrame(), -1);
    EXPECT_EQ(writer->sample().waitedVideoFrames, 0u);
}

std::string writerLog()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return testsupport::readFile(std::string(data ? data : "") + "/kx/zolive/log/pushlink_writer_test-castkit.log");
}

// The sound stops coming (its engine stalled): each picture goes out once
// it has waited the hold, which is the sound's lag so far (none) and the
// margin, and the log says so once, not for every picture.
TEST_F(StreamWriterTest, PicturesGoOutAfterTheHoldWhenTheSoundStaysAway)
{
    constexpr uint32_t kSoundUntilMs = 300;
    const EncodedMedia& media = *s_media;
    const std::string path = s_media->dir.file("sound-away.flv");
    const size_t logFrom = writerLog().size();
    auto writer = openFile(path);
    writer->pushAudioConfig(audioConfigOf(media));
    std::vector<Arrival> arrivals;
    for (const Arrival& a : arrivalsOf(media, SoundDelay{"Prompt", 0, 0})) {
        if (a.packet->video || a.packet->ptsMs < kSoundUntilMs)
            arrivals.push_back(a);
    }
    feedInRealTime(*writer, arrivals);
    constexpr uint32_t kMarginMs = pushlink::tuning::kInterleaveHoldMarginMs;
    ASSERT_TRUE(testsupport::pollUntil([&] { return writer->sample().longestVideoWaitMs >= kMarginMs; }, 10000));
    writer->stop(10000);

    // Said once, with the hold: the prompt sound's lag (a frame or two) and
    // the margin; no picture waited much longer.
    const std::string log = writerLog().substr(logFrom);
    const std::string line = "the sound is more than ";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    const unsigned holdMs = unsigned(std::stoul(log.substr(first + line.size())));
    EXPECT_GE(holdMs, kMarginMs);
    EXPECT_LT(holdMs, kMarginMs + 100);
    EXPECT_LT(writer->sample().longestVideoWaitMs, holdMs + uint32_t(pushlink::tuning::kWriterPollMs) + 20);
    const testsupport::FlvTags file = testsupport::readFlvTags(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOutOfOrderFrame(), -1);
    int pictures = 0;
    for (const Arrival& a : arrivals)
        pictures += a.packet->video ? 1 : 0;
    EXPECT_EQ(framesOf(file, testsupport::FlvTag::Kind::Video), pictures);
}

// The encoder reopens at another size while the pictures wait for a
// second-late sound: the new header stays just in front of the first picture
// of the new size, and the file decodes throughout.
TEST_F(StreamWriterTest, HeaderStaysInFrontOfItsPictureWhileTheyWaitForTheSound)
{
    constexpr uint32_t kSwitchMs = 2000;  // a key frame of both
    const SoundDelay delay{"ASecond", 1000, 0};
    std::vector<Arrival> arrivals = arrivalsOf(*s_media, delay, 0, kSwitchMs);
    for (const Arrival& a : arrivalsOf(*s_otherSize, delay, kSwitchMs)) {
        if (a.packet->video)
            arrivals.push_back(a);
    }
    const std::string path = s_media->dir.file("new-size-while-waiting.flv");
    auto writer = openFile(path);
    writer->pushAudioConfig(audioConfigOf(*s_media));
    feedInRealTime(*writer, arrivals);
    writer->stop(10000);
    EXPECT_FALSE(writer->failed());

    const testsupport::FlvTags file = testsupport::readFlvTags(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOutOfOrderFrame(), -1);
    // The tags of video in the file: the first header, pictures of the first
    // size, the new header, pictures of the new size.
    std::string videoTags;
    for (const testsupport::FlvTag& tag : file.tags) {
        if (tag.kind != testsupport::FlvTag::Kind::Video)
            continue;
        if (tag.isHeader)
            videoTags += tag.header == s_media->avcHeader ? 'H' : tag.header == s_otherSize->avcHeader ? 'N' : '?';
        else
            videoTags += tag.timestampMs < kSwitchMs ? 'a' : 'b';
    }
    const size_t newHeader = videoTags.find('N');
    ASSERT_NE(newHeader, std::string::npos) << videoTags;
    EXPECT_EQ(videoTags.rfind('H', 0), 0u) << videoTags;
    EXPECT_EQ(videoTags.find_first_not_of('a', 1), newHeader) << videoTags;
    EXPECT_EQ(videoTags.find_first_not_of('b', newHeader + 1), std::string::npos) << videoTags;
    EXPECT_EQ(testsupport::decodeErrors(path).substr(0, 300), "");
}

TEST_F(StreamWriterTest, FailedWriteIsReportedOnce)
{
    // /dev/full accepts the open and fails every write.
    auto muxer = std::make_unique<FlvMuxer>();
    std::string error;
    ASSERT_TRUE(muxer->open("file:/dev/full", FlvMuxer::Target::File, 0, error)) << error;
    std::atomic<int> failures{0};
    std::string reason;
    int avError = 0;
    StreamWriterCallbacks callbacks;
    callbacks.failed = [&](const StreamFailure& failure) {
        reason = failure.reason;
        avError = failure.avError;
        ++failures;
    };
    StreamWriter writer(std::move(muxer), StreamWriterOptions{"full", 600000, 0, {}}, std::move(callbacks));
    writer.start();
    pushAll(writer, 0, true, true);
    writer.stop(5000);
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(failures.load(), 1);
    // Read after stop(): the writer thread has ended.
    EXPECT_NE(reason.find("No space left"), std::string::npos) << reason;
    // The anchor hears that the disk is full, not that recording failed.
    EXPECT_EQ(recordFailure(avError, KxVelvane::RecordWriteFailed), KxVelvane::RecordDiskFull);
}

// A file whose end cannot be written is a failed file: the close says so.
TEST_F(StreamWriterTest, TrailerThatCannotBeWrittenFailsTheClose)
{
    // A named pipe that the test reads holds the header and a packet; once
    // its reader is gone, the trailer's end-of-sequence tag has nowhere to go.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    testsupport::TempDir dir;
    const std::string fifo = dir.file("recording.flv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    FlvMuxer muxer;
    std::string error;
    ASSERT_TRUE(muxer.open("file:" + fifo, FlvMuxer::Target::File, 0, error)) << error;
    const EncodedMedia& media = *s_media;
    VideoConfig video;
    video.avcHeader = media.avcHeader;
    video.params = VideoParams{media.spec.fps, media.spec.videoBitrateKbps, media.spec.width, media.spec.height};
    AudioConfig audio;
    ASSERT_TRUE(parseAudioSpecificConfig(reinterpret_cast<const uint8_t*>(media.aacHeader.data()) + 2,
                                         media.aacHeader.size() - 2, audio));
    ASSERT_TRUE(muxer.writeHeader(&video, &audio)) << muxer.lastError();
    const testsupport::EncodedPacket* sound = nullptr;
    for (const testsupport::EncodedPacket& p : media.packets) {
        if (!p.video) {
            sound = &p;
            break;
        }
    }
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(muxer.write(PacketKind::Audio, reinterpret_cast<const uint8_t*>(sound->data.data()) + 2,
                            sound->data.size() - 2, 0, 0, true, nullptr, 0))
        << muxer.lastError();
    ::close(reader);

    EXPECT_FALSE(muxer.close(1000));
    EXPECT_NE(muxer.lastError().find("trailer"), std::string::npos) << muxer.lastError();
    EXPECT_FALSE(muxer.endWritten());
    ::signal(SIGPIPE, previous);
}

} // namespace
