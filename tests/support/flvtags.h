#pragma once
// The tags of an FLV file in the order they were written, read straight from
// the bytes: what ffprobe hides (a stream header sent again mid-stream,
// where it lies among the frames, the order across audio and video).

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct FlvTag {
    enum class Kind { Audio, Video, Script };
    Kind kind = Kind::Script;
    int64_t timestampMs = 0;  // the tag's own stamp (decoding time for video)
    bool key = false;         // video: a key frame (headers are marked key too)
    // An AVC sequence header (the AVCDecoderConfigurationRecord in `header`)
    // or an AAC one (the AudioSpecificConfig).
    bool isHeader = false;
    std::string header;
    // The AVC end of sequence a file's trailer writes.
    bool isEnd = false;

    bool isFrame() const { return kind != Kind::Script && !isHeader && !isEnd; }
};

struct FlvTags {
    bool ok = false;  // an FLV file whose tags all read, the last one possibly cut
    std::vector<FlvTag> tags;

    // The frames (not headers) of both streams, in file order.
    std::vector<const FlvTag*> frames() const;
    // The first frame of the two streams whose stamp is older than a frame
    // before it in the file, across audio and video; -1 when they never go
    // back in time.
    int firstOutOfOrderFrame() const;
};

FlvTags readFlvTags(const std::string& path);

} // namespace testsupport
