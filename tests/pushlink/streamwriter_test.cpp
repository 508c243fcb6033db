// The writer thread against a local FLV file: what comes out is what went in,
// with stamps rebased to 0 whatever the callers' clock said.

#include "flvmuxer.h"
#include "recordstatus.h"
#include "streamwriter.h"

#include "encodedmedia.h"
#include "flvtags.h"
#include "mediaprobe.h"
#include "polluntil.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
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

    std::unique_ptr<StreamWriter> openFile(const std::string& path, StreamWriterCallbacks callbacks = {})
    {
        auto muxer = std::make_unique<FlvMuxer>();
        std::string error;
        EXPECT_TRUE(muxer->open("file:" + path, FlvMuxer::Target::File, 0, error)) << error;
        // Far above what pushing 3 s at once queues: nothing is dropped here.
        auto writer = std::make_unique<StreamWriter>(
            std::move(muxer), StreamWriterOptions{"test", 600000, 0, "velvane-test"}, std::move(callbacks));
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
