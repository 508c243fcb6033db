// What a stream header announces, read from headers that ffmpeg's x264
// wrote: baseline and high profile, sizes that need cropping, rates.

#include "avcstreamformat.h"

#include "encodedmedia.h"
#include "runprogram.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The size and rate serve twice: as ffmpeg's input and as the values the header must give back.
struct Stream {
    const char* profile;  // x264's profile and preset
    const char* preset;
    int width;
    int height;
    int fps;
};

// Encodes a fifth of a second of test video with a silent sound track and returns the header the
// loader found in the file. The string is empty if ffmpeg fails or the file cannot be loaded.
std::string headerOf(const testsupport::TempDir& dir, const Stream& s)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    // Rate and preset are not in the name, so two streams of one profile and size would overwrite
    // each other.
    const std::string path = dir.file(std::string(s.profile) + "-" + size + ".flv");
    const int status = testsupport::runProgram(
        {"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
         "testsrc2=size=" + size + ":rate=" + std::to_string(s.fps), "-f", "lavfi", "-i",
         "anullsrc=sample_rate=44100", "-t", "0.2", "-c:v", "libx264", "-preset", s.preset, "-profile:v", s.profile,
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "flv", path});
    testsupport::EncodedMedia media;
    if (status != 0 || !media.load(path))
        return {};
    return media.avcHeader;
}

// H.264 codes whole 16-pixel blocks, so 1080 rows are stored as 1088 and 854 columns as 864; the
// sizes match only if the reader takes off the cropping.
TEST(AvcStreamFormatTest, ReadsSizeAndRateOfRealHeaders)
{
    testsupport::TempDir dir;
    const Stream streams[] = {
        {"baseline", "ultrafast", 640, 360, 25},  {"main", "veryfast", 1024, 576, 30},
        {"high", "veryfast", 1280, 720, 30},      {"high", "veryfast", 1920, 1080, 25},
        {"high", "veryfast", 854, 480, 20},       {"baseline", "ultrafast", 320, 240, 16},
    };
    for (const Stream& s : streams) {
        const std::string header = headerOf(dir, s);
        ASSERT_FALSE(header.empty()) << s.profile << " " << s.width;
        AvcStreamFormat format;
        ASSERT_TRUE(AvcStreamFormat::read(header, format)) << s.profile << " " << s.width;
        EXPECT_EQ(format.width, s.width) << s.profile;
        EXPECT_EQ(format.height, s.height) << s.profile;
        EXPECT_EQ(format.fps, s.fps) << s.profile << " " << s.width;
    }
}

TEST(AvcStreamFormatTest, RefusesWhatIsNoConfigurationRecord)
{
    // The lengths are given because the bytes contain zeros: built from the bare literal, this
    // string would end after two bytes.
    const std::string cut = std::string("\x01\x64\x00\x1f\xff\xe1\x00\x19\x67\x64", 10);
    const std::string notSps = std::string("\x01\x64\x00\x1f\xff\xe1\x00\x02\x68\xee", 10);
    const std::string noSps = std::string("\x01\x64\x00\x1f\xff\xe0\x00\x00", 8);
    for (const std::string& record : {std::string(), std::string("\x02\x64\x00\x1f\xff\xe1\x00\x00", 8), cut, notSps,
                                      noSps, std::string(64, '\0'), std::string(64, '\xff')}) {
        AvcStreamFormat format;
        // The size in the message narrows a failure down but does not settle it: 10 fits both cut
        // and notSps.
        EXPECT_FALSE(AvcStreamFormat::read(record, format)) << record.size();
    }
}

} // namespace
