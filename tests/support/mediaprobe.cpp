/*
 * Measures a media file by running ffprobe and ffmpeg and reading their text output. probeMedia
 * makes one pass over ffprobe's lines, sorted by their section prefix, and fills a MediaProbe with
 * codecs, duration, packet counts and the largest gaps. decodesFromAKeyFrame judges those figures
 * without touching the file, while decodeErrors runs a full decode of its own.
 */
#include "mediaprobe.h"

#include "childprocess.h"
#include "runprogram.h"
#include "tempdir.h"

#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// "key=value|key=value" lines of ffprobe's compact writer.
std::string field(const std::string& line, const std::string& key)
{
    const std::string mark = key + "=";
    size_t pos = 0;
    while ((pos = line.find(mark, pos)) != std::string::npos) {
        // A match counts only at the start of a field. In "stream|coded_width=1920|width=1280" the
        // key "width" is first found inside "coded_width", after an underscore, and skipped; the
        // result is "1280".
        if (pos == 0 || line[pos - 1] == '|') {
            const size_t start = pos + mark.size();
            const size_t end = line.find('|', start);
            return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        pos += mark.size();
    }
    // An absent key gives an empty string, which atoi and atof turn into 0.
    return {};
}

} // namespace

MediaProbe probeMedia(const std::string& path)
{
    MediaProbe probe;
    std::string output;
    const int status = runProgram({"ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_type,codec_name,width,height,sample_rate,channels:format=duration:"
                                   "packet=codec_type,pts_time,dts_time,flags",
                                   "-of", "compact", path},
                                  &output);
    // On failure ok is not set, so callers must check it before they trust the other fields.
    if (status != 0)
        return probe;
    probe.ok = true;
    // Lower than any real time stamp, so the first packet is not taken for a step backwards.
    double lastVideoDts = -1e9;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string type = field(line, "codec_type");
        // If the file has several streams of one type, the last one listed sets these fields.
        if (line.rfind("stream|", 0) == 0) {
            if (type == "video") {
                probe.videoCodec = field(line, "codec_name");
                probe.width = std::atoi(field(line, "width").c_str());
                probe.height = std::atoi(field(line, "height").c_str());
            } else if (type == "audio") {
                probe.audioCodec = field(line, "codec_name");
                probe.sampleRate = std::atoi(field(line, "sample_rate").c_str());
                probe.channels = std::atoi(field(line, "channels").c_str());
            }
        } else if (line.rfind("format|", 0) == 0) {
            probe.durationSeconds = std::atof(field(line, "duration").c_str());
        } else if (line.rfind("packet|", 0) == 0) {
            const double pts = std::atof(field(line, "pts_time").c_str());
            if (type == "video") {
                // Order and gaps of video are judged by decoding time, because presentation times
                // may go back and forth where frames are reordered. Equal decoding times still
                // count as monotonic.
                const double dts = std::atof(field(line, "dts_time").c_str());
                if (probe.videoPackets == 0) {
                    probe.firstVideoSeconds = pts;
                    probe.firstVideoIsKey = field(line, "flags").find('K') != std::string::npos;
                }
                if (dts < lastVideoDts)
                    probe.videoDtsMonotonic = false;
                // Decoding times 1.00, 1.04 and 1.54 give a largest gap of 0.50 s at 1.04, the
                // packet before the gap. The first packet has no predecessor and is left out.
                if (probe.videoPackets > 0 && dts - lastVideoDts > probe.largestVideoGapSeconds) {
                    probe.largestVideoGapSeconds = dts - lastVideoDts;
                    probe.largestVideoGapAtSeconds = lastVideoDts;
                }
                lastVideoDts = dts;
                // This is the presentation time of the last packet in file order, which need not
                // be the highest one.
                probe.lastVideoSeconds = pts;
                ++probe.videoPackets;
            } else if (type == "audio") {
                if (probe.audioPackets == 0)
                    probe.firstAudioSeconds = pts;
                else if (pts - probe.lastAudioSeconds > probe.largestAudioGapSeconds) {
                    probe.largestAudioGapSeconds = pts - probe.lastAudioSeconds;
                    probe.largestAudioGapAtSeconds = probe.lastAudioSeconds;
                }
                probe.lastAudioSeconds = pts;
                ++probe.audioPackets;
            }
        }
    }
    return probe;
}

std::string decodeErrors(const std::string& path)
{
    // A minute decodes many times a test's recording on a loaded machine.
    constexpr std::chrono::seconds kDecodeLimit{60};
    TempDir output;
    // The null output makes ffmpeg decode everything and write no file, and with "-v error" only
    // problems reach standard error.
    ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, output.path());
    if (!ffmpeg.started())
        return "ffmpeg did not start";
    if (!ffmpeg.wait(kDecodeLimit))
        return "ffmpeg did not finish decoding within " + std::to_string(kDecodeLimit.count()) + " s";
    std::string errors = ffmpeg.standardError();
    // A run that fails without a message still has to give a non-empty result, since an empty
    // string tells the caller that decoding succeeded. Messages from a run that exits with 0 are
    // returned too.
    if (errors.empty() && (!ffmpeg.exited() || ffmpeg.exitCode() != 0))
        errors = "ffmpeg failed with status " + std::to_string(ffmpeg.status());
    return errors;
}

testing::AssertionResult decodesFromAKeyFrame(const MediaProbe& probe)
{
    // Tested first, so that an unreadable file is reported as such and not as one with wrong
    // codecs.
    if (!probe.ok)
        return testing::AssertionFailure() << "ffprobe could not read the recording";
    // A missing stream leaves its codec name empty and fails here as well.
    if (probe.videoCodec != "h264" || probe.audioCodec != "aac")
        return testing::AssertionFailure() << "streams are '" << probe.videoCodec << "' and '" << probe.audioCodec
                                           << "', not h264 and aac";
    if (!probe.firstVideoIsKey)
        return testing::AssertionFailure() << "the video does not begin with a key frame";
    return testing::AssertionSuccess();
}

} // namespace testsupport
