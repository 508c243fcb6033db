// The writer thread against a local FLV file: what comes out is what went in,
// with stamps rebased to 0 whatever the callers' clock said.

#include "flvmuxer.h"
#include "streamwriter.h"

#include "encodedmedia.h"
#include "mediaprobe.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>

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
    }
    static void TearDownTestSuite() { s_media.reset(); }
    void SetUp() override { ASSERT_TRUE(s_media->ready) << "ffmpeg could not make the test media"; }

    std::unique_ptr<StreamWriter> openFile(const std::string& path, StreamWriterCallbacks callbacks = {})
    {
        auto muxer = std::make_unique<FlvMuxer>();
        std::string error;
        EXPECT_TRUE(muxer->open("file:" + path, FlvMuxer::Target::File, 0, error)) << error;
        // Far above what pushing 3 s at once queues: nothing is dropped here.
        auto writer = std::make_unique<StreamWriter>(std::move(muxer), StreamWriterOptions{"test", 600000, 0},
                                                     std::move(callbacks));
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
};

std::unique_ptr<testsupport::SuiteMedia> StreamWriterTest::s_media;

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

TEST_F(StreamWriterTest, FailedWriteIsReportedOnce)
{
    // /dev/full accepts the open and fails every write.
    auto muxer = std::make_unique<FlvMuxer>();
    std::string error;
    ASSERT_TRUE(muxer->open("file:/dev/full", FlvMuxer::Target::File, 0, error)) << error;
    std::atomic<int> failures{0};
    std::string reason;
    StreamWriterCallbacks callbacks;
    callbacks.failed = [&](const std::string& why) {
        reason = why;
        ++failures;
    };
    StreamWriter writer(std::move(muxer), StreamWriterOptions{"full", 600000, 0}, std::move(callbacks));
    writer.start();
    pushAll(writer, 0, true, true);
    writer.stop(5000);
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(failures.load(), 1);
    // Read after stop(): the writer thread has ended.
    EXPECT_NE(reason.find("No space left"), std::string::npos) << reason;
}

// A file whose end cannot be written is a failed file: the close says so.
TEST_F(StreamWriterTest, TrailerThatCannotBeWrittenFailsTheClose)
{
    // A pipe nobody reads holds the header and a packet; once its reader is
    // gone, the trailer's end-of-sequence tag has nowhere to go.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    FlvMuxer muxer;
    std::string error;
    ASSERT_TRUE(muxer.open("pipe:" + std::to_string(fds[1]), FlvMuxer::Target::File, 0, error)) << error;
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
    ::close(fds[0]);

    EXPECT_FALSE(muxer.close(1000));
    EXPECT_NE(muxer.lastError().find("trailer"), std::string::npos) << muxer.lastError();
    ::close(fds[1]);
    ::signal(SIGPIPE, previous);
}

} // namespace
