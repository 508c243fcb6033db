/*
 * Makes a short clip with the ffmpeg program and demuxes it into memory with libavformat. make()
 * ends in load(), which also works alone on an existing file. load() takes the codec headers from
 * the streams' extradata, then the packets in reading order, and puts the picture size it found
 * into spec.
 */
#include "encodedmedia.h"

#include "runprogram.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace testsupport {

bool EncodedMedia::make(const std::string& dir, const MediaSpec& wanted)
{
    spec = wanted;
    // Only the picture size is in the name, so a second clip of that size in the same folder
    // overwrites the first (-y).
    const std::string path = dir + "/media-" + std::to_string(spec.width) + "x" + std::to_string(spec.height) + ".flv";
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    // One value serves as target, ceiling and buffer: 1000 gives "1000k" for each, a buffer of one
    // second at full rate, which keeps the stream close to constant.
    const std::string bitrate = std::to_string(spec.videoBitrateKbps) + "k";
    const int status = runProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                                   "testsrc2=size=" + size + ":rate=" + std::to_string(spec.fps), "-f", "lavfi",
                                   "-i", "sine=frequency=440:sample_rate=44100", "-t", std::to_string(spec.seconds),
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g",
                                   std::to_string(spec.gopFrames), "-bf", std::to_string(spec.bframes), "-b:v",
                                   bitrate, "-maxrate", bitrate, "-bufsize", bitrate, "-c:a", "aac", "-b:a", "128k",
                                   "-ac", "2", "-ar", "44100", "-f", "flv", path});
    return status == 0 && load(path);
}

bool EncodedMedia::load(const std::string& flvPath)
{
    packets.clear();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, flvPath.c_str(), nullptr, nullptr) < 0)
        return false;
    // A failure here skips both loops but still reaches the cleanup at the end.
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    int videoIndex = -1;
    int audioIndex = -1;
    for (unsigned i = 0; ok && i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        const std::string extradata(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
        if (par->codec_id == AV_CODEC_ID_H264) {
            videoIndex = static_cast<int>(i);
            avcHeader = extradata;
            spec.width = par->width;
            spec.height = par->height;
        } else if (par->codec_id == AV_CODEC_ID_AAC) {
            audioIndex = static_cast<int>(i);
            // The explicit length 2 keeps the zero byte, at which a plain C string would end.
            aacHeader = std::string("\xAF\x00", 2) + extradata;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (ok && packet && av_read_frame(format, packet) >= 0) {
        const bool video = packet->stream_index == videoIndex;
        if (video || packet->stream_index == audioIndex) {
            const AVRational tb = format->streams[packet->stream_index]->time_base;
            EncodedPacket out;
            out.video = video;
            // Each audio packet counts as a key; video needs the demuxer's flag.
            out.key = !video || (packet->flags & AV_PKT_FLAG_KEY);
            // Stream ticks become milliseconds: in a time base of 1/90000, a dts of 3000 gives 33.
            out.dtsMs = static_cast<uint32_t>(av_rescale_q(packet->dts, tb, AVRational{1, 1000}));
            out.ptsMs = static_cast<uint32_t>(av_rescale_q(packet->pts, tb, AVRational{1, 1000}));
            if (!video)
                out.data.assign("\xAF\x01", 2);
            out.data.append(reinterpret_cast<const char*>(packet->data), packet->size);
            packets.push_back(std::move(out));
        }
        // Packets of other streams are released here too, before the next read reuses the struct.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    // More than 2 bytes means that a configuration follows the two tag bytes.
    return ok && videoIndex >= 0 && audioIndex >= 0 && !avcHeader.empty() && aacHeader.size() > 2;
}

} // namespace testsupport
