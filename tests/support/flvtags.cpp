/*
 * Turns the bytes of an FLV file into a list of FlvTag in one forward walk, each tag's size field
 * leading to the next. The list keeps file order, which the two FlvTags queries rely on: one picks
 * out the frames, the other checks their stamps across both streams.
 */
#include "flvtags.h"

#include "tempdir.h"

#include <limits>

namespace testsupport {

namespace {

constexpr uint8_t kAudioTag = 8;
constexpr uint8_t kVideoTag = 9;
constexpr uint8_t kScriptTag = 18;
constexpr size_t kFileHeaderBytes = 9;
constexpr size_t kTagHeaderBytes = 11;
constexpr size_t kPreviousTagSizeBytes = 4;
constexpr uint8_t kAvcCodec = 7;
constexpr uint8_t kKeyFrameType = 1;
constexpr char kAvcHeaderPacket = 0;
constexpr char kAvcEndPacket = 2;

// Most significant byte first: 01 02 03 gives 66051. The caller makes sure that the range lies
// inside bytes, and count is at most 4 to fit the result.
uint32_t bigEndian(const std::string& bytes, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

} // namespace

// The pointers lead into tags, so they hold only while this object lives and its list is
// unchanged.
std::vector<const FlvTag*> FlvTags::frames() const
{
    std::vector<const FlvTag*> found;
    for (const FlvTag& tag : tags) {
        if (tag.isFrame())
            found.push_back(&tag);
    }
    return found;
}

int FlvTags::firstOutOfOrderFrame() const
{
    int64_t newest = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i].isFrame())
            continue;
        // Equal stamps are in order. Frames at 0, 40 and 23 ms give the third; the index counts in
        // tags, headers included, not in frames().
        if (tags[i].timestampMs < newest)
            return static_cast<int>(i);
        newest = tags[i].timestampMs;
    }
    return -1;
}

FlvTags readFlvTags(const std::string& path)
{
    FlvTags read;
    const std::string bytes = readFile(path);
    if (bytes.size() < kFileHeaderBytes + kPreviousTagSizeBytes || bytes.compare(0, 3, "FLV") != 0)
        return read;
    // The header states its own length at byte 5; with the usual 9, the first tag starts at 13.
    size_t at = bigEndian(bytes, 5, 4) + kPreviousTagSizeBytes;
    while (at + kTagHeaderBytes <= bytes.size()) {
        const uint8_t type = static_cast<uint8_t>(bytes[at]) & 0x1F;
        const size_t size = bigEndian(bytes, at + 1, 3);
        // A server killed mid-write leaves the last tag cut: the tags before it stand.
        if (at + kTagHeaderBytes + size > bytes.size())
            break;
        FlvTag tag;
        // The fourth stamp byte holds the highest bits: 00 00 10 01 is 16 + (1 << 24) = 16777232
        // ms.
        tag.timestampMs = int64_t(bigEndian(bytes, at + 4, 3)) | int64_t(static_cast<uint8_t>(bytes[at + 7])) << 24;
        const std::string body = bytes.substr(at + kTagHeaderBytes, size);
        if (type == kVideoTag && !body.empty()) {
            tag.kind = FlvTag::Kind::Video;
            tag.key = (static_cast<uint8_t>(body[0]) >> 4) == kKeyFrameType;
            // A first byte of 0x17 is a key frame (1) in AVC (7). The packet type and a three-byte
            // time offset follow, so the payload starts at 5.
            if ((static_cast<uint8_t>(body[0]) & 0x0F) == kAvcCodec && body.size() >= 5) {
                tag.isHeader = body[1] == kAvcHeaderPacket;
                tag.isEnd = body[1] == kAvcEndPacket;
                if (tag.isHeader)
                    tag.header = body.substr(5);
            }
        } else if (type == kAudioTag && body.size() >= 2) {
            tag.kind = FlvTag::Kind::Audio;
            if (body[1] == 0) {
                tag.isHeader = true;
                tag.header = body.substr(2);
            }
        } else if (type == kScriptTag) {
            tag.kind = FlvTag::Kind::Script;
        } else {
            // An unknown type, or a body too short for its type, ends the reading with ok false;
            // the tags before it stay in the list.
            return read;
        }
        read.tags.push_back(std::move(tag));
        at += kTagHeaderBytes + size + kPreviousTagSizeBytes;
    }
    read.ok = true;
    return read;
}

} // namespace testsupport
