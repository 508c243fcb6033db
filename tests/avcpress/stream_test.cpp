// The encoded stream as a player sees it: decoded back with libavcodec from
// the stream header alone, compared with the source, and measured.

#include "cavcpressimpl.h"
#include "framerecorder.h"
#include "h264decoder.h"
#include "testpattern.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

using KxVelvane::EncoderParam;
using KxVelvane::KXSize;

struct Stream {
    std::vector<avtest::RecordedFrame> frames;
    std::map<unsigned, int> indexOfPts;  // source frame of each pts
};

// Encodes `count` frames of the pattern at `fps` (after `reconfigure` ran
// before frame `at`, when given) and returns what came out.
class StreamEncoder {
public:
    explicit StreamEncoder(const EncoderParam& param) : m_pattern(param.width, param.height)
    {
        m_ready = m_engine.init(param);
    }
    bool ready() const { return m_ready; }
    CAvcpressImpl& engine() { return m_engine; }
    avtest::TestPattern& pattern() { return m_pattern; }

    void feed(int count, int fps)
    {
        const KXSize size {static_cast<float>(m_pattern.width()), static_cast<float>(m_pattern.height())};
        for (int i = 0; i < count; ++i, ++m_index) {
            m_timeMs += 1000.0 / fps;
            const auto pts = static_cast<unsigned long>(std::lround(m_timeMs));
            m_stream.indexOfPts[static_cast<unsigned>(pts)] = m_index;
            ASSERT_TRUE(m_engine.encodeFrame(m_pattern.render(m_index),
                                             static_cast<unsigned>(m_pattern.bytesPerLine()), size, pts));
        }
    }
    // What came out once every frame fed was encoded: the hand-over may
    // still hold some when the last call returns.
    const Stream& stream()
    {
        EXPECT_TRUE(m_engine.waitUntilEncoded(std::chrono::seconds(10)));
        m_stream.frames = m_recorder.frames();
        return m_stream;
    }
    // kbit/s of the frames whose pts lies in [fromMs, toMs).
    double bitrateKbps(double fromMs, double toMs)
    {
        double bytes = 0;
        for (const avtest::RecordedFrame& f : stream().frames) {
            if (f.pts >= fromMs && f.pts < toMs)
                bytes += static_cast<double>(f.data.size());
        }
        return bytes * 8 / (toMs - fromMs);
    }
    double nowMs() const { return m_timeMs; }

private:
    CAvcpressImpl m_engine;
    avtest::FrameRecorder m_recorder {m_engine};
    avtest::TestPattern m_pattern;
    Stream m_stream;
    bool m_ready = false;
    int m_index = 0;
    double m_timeMs = 100000;
};

// Decodes the stream as a player does: a new decoder at each new header,
// which must come with an IDR picture. Returns the number of headers.
int decodeAll(const Stream& stream, const avtest::H264Decoder::PictureHandler& handler)
{
    int headers = 0;
    size_t begin = 0;
    while (begin < stream.frames.size()) {
        const std::string& header = stream.frames[begin].header;
        size_t end = begin;
        while (end < stream.frames.size() && stream.frames[end].header == header)
            ++end;
        ++headers;
        EXPECT_TRUE(stream.frames[begin].keyFrame) << "header " << headers;
        avtest::H264Decoder decoder(header, handler);
        EXPECT_TRUE(decoder.isOpen());
        for (size_t i = begin; i < end; ++i)
            EXPECT_TRUE(decoder.decode(stream.frames[i].data, stream.frames[i].pts));
        EXPECT_TRUE(decoder.flush());
        EXPECT_EQ(decoder.errorCount(), 0);
        EXPECT_EQ(decoder.pictureCount(), static_cast<int>(end - begin));
        begin = end;
    }
    return headers;
}

} // namespace

TEST(EncodedStream, DecodesCloseToTheSourceAt720p)
{
    StreamEncoder encoder({1280, 720, 25, 2000, false});
    ASSERT_TRUE(encoder.ready());
    encoder.feed(40, 25);
    const Stream& stream = encoder.stream();

    double worstPsnr = 99;
    const int headers = decodeAll(stream, [&](const avtest::DecodedPicture& picture) {
        ASSERT_EQ(picture.width, 1280);
        ASSERT_EQ(picture.height, 720);
        // Every third picture: I, P and B pictures all come by.
        const int index = stream.indexOfPts.at(static_cast<unsigned>(picture.pts));
        if (index % 3 == 0)
            worstPsnr = std::min(worstPsnr, avtest::rgbPsnr(encoder.pattern(), index, picture));
    });
    EXPECT_EQ(headers, 1);
    EXPECT_GE(worstPsnr, 35.0);
}

TEST(EncodedStream, ColoursAreSignalledAsConvertedAtEverySize)
{
    const int sizes[][2] = {{640, 360}, {1024, 576}, {1280, 720}, {1920, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        StreamEncoder encoder({size[0], size[1], 25, 3000, false});
        ASSERT_TRUE(encoder.ready());
        encoder.feed(10, 25);
        const int headers = decodeAll(encoder.stream(), [&](const avtest::DecodedPicture& picture) {
            EXPECT_EQ(picture.colourSpace, AVCOL_SPC_SMPTE170M);
            EXPECT_EQ(picture.colourRange, AVCOL_RANGE_MPEG);
            EXPECT_EQ(picture.colourPrimaries, AVCOL_PRI_BT709);
            EXPECT_EQ(picture.transfer, AVCOL_TRC_IEC61966_2_1);
            // The middle of each flat patch, converted as the stream says.
            for (const avtest::ColourPatch& patch : encoder.pattern().patches()) {
                int sum[3] = {0, 0, 0};
                const int inner = patch.size / 2;
                for (int y = patch.y + inner / 2; y < patch.y + inner / 2 + inner; ++y) {
                    for (int x = patch.x + inner / 2; x < patch.x + inner / 2 + inner; ++x) {
                        int rgb[3];
                        picture.rgbAt(x, y, rgb);
                        for (int i = 0; i < 3; ++i)
                            sum[i] += rgb[i];
                    }
                }
                const int expected[3] = {patch.r, patch.g, patch.b};
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(sum[i] / (inner * inner), expected[i], 6)
                        << "patch at x=" << patch.x << " channel " << i;
            }
        });
        EXPECT_EQ(headers, 1);
    }
}

TEST(EncodedStream, HeaderAndPacketsAreWellFormed)
{
    StreamEncoder encoder({320, 180, 25, 600, false});
    ASSERT_TRUE(encoder.ready());
    encoder.feed(215, 25);
    const Stream& stream = encoder.stream();
    ASSERT_GT(stream.frames.size(), 200u);

    // AVCDecoderConfigurationRecord: version, profile, constraints, level,
    // 4-byte lengths, one SPS, one PPS, nothing after.
    const std::string& header = stream.frames.front().header;
    ASSERT_GE(header.size(), 11u);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(header.at(i)); };
    EXPECT_EQ(byte(0), 0x01);
    EXPECT_EQ(byte(1), 100);  // High
    EXPECT_EQ(byte(4), 0xFF);
    EXPECT_EQ(byte(5), 0xE1);
    const size_t spsLength = (size_t(byte(6)) << 8) | byte(7);
    EXPECT_EQ(byte(8) & 0x1F, 7);
    EXPECT_EQ(byte(9), byte(1));
    EXPECT_EQ(byte(10), byte(2));
    EXPECT_EQ(byte(11), byte(3));
    const size_t ppsAt = 8 + spsLength;
    EXPECT_EQ(byte(ppsAt), 0x01);
    const size_t ppsLength = (size_t(byte(ppsAt + 1)) << 8) | byte(ppsAt + 2);
    EXPECT_EQ(byte(ppsAt + 3) & 0x1F, 8);
    EXPECT_EQ(header.size(), ppsAt + 3 + ppsLength);

    std::vector<int> idrFrames;
    for (const avtest::RecordedFrame& f : stream.frames) {
        const std::vector<std::string> units = avtest::nalUnits(f.data);
        ASSERT_FALSE(units.empty());
        bool hasIdr = false;
        for (const std::string& unit : units) {
            const int type = static_cast<unsigned char>(unit[0]) & 0x1F;
            EXPECT_TRUE(type == 1 || type == 5 || type == 6 || type == 12) << "type " << type;
            if (type == 6) {
                EXPECT_NE(static_cast<unsigned char>(unit.at(1)), 5) << "x264's version SEI";
            }
            hasIdr |= type == 5;
        }
        EXPECT_EQ(f.keyFrame, hasIdr);
        if (f.keyFrame) {
            EXPECT_EQ(f.priority, 3);
            idrFrames.push_back(stream.indexOfPts.at(f.pts));
        }
    }
    EXPECT_TRUE(stream.frames.front().keyFrame);
    EXPECT_EQ(idrFrames, (std::vector<int>{0, 100, 200}));  // four seconds at 25 fps
    EXPECT_EQ(decodeAll(stream, nullptr), 1);
}

TEST(EncodedStream, BitrateMeetsTheTarget)
{
    StreamEncoder encoder({640, 360, 25, 800, false});
    ASSERT_TRUE(encoder.ready());
    const double startMs = encoder.nowMs();
    encoder.feed(260, 25);  // the last pictures stay inside x264
    const double kbps = encoder.bitrateKbps(startMs, startMs + 10000);
    EXPECT_NEAR(kbps, 800, 800 * 0.15);
}

TEST(EncodedStream, BitrateAndFrameRateChangeMidStream)
{
    StreamEncoder encoder({640, 360, 25, 1000, false});
    ASSERT_TRUE(encoder.ready());
    encoder.feed(50, 25);

    // A new bitrate: the running encoder follows, same header.
    ASSERT_TRUE(encoder.engine().resetEncoderParam(25, 500));
    const double lowFromMs = encoder.nowMs() + 2000;
    encoder.feed(125, 25);
    EXPECT_NEAR(encoder.bitrateKbps(lowFromMs, encoder.nowMs() - 500), 500, 500 * 0.15);
    EXPECT_EQ(decodeAll(encoder.stream(), nullptr), 1);

    // A new frame rate: a new encoder, whose bitrate is right at that rate.
    ASSERT_TRUE(encoder.engine().resetEncoderParam(30, 1200));
    const double highFromMs = encoder.nowMs() + 2000;
    encoder.feed(165, 30);
    EXPECT_NEAR(encoder.bitrateKbps(highFromMs, encoder.nowMs() - 500), 1200, 1200 * 0.15);
    EXPECT_EQ(decodeAll(encoder.stream(), nullptr), 2);
}
