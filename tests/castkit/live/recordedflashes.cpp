/*
 * Decodes a recording once, front to back, and reduces it to times. Each picture becomes a mean
 * luma that drives a dark or light state, and each float sound sample goes through one band-pass
 * filter per requested frequency, whose output is searched for bursts. Both sides are placed by
 * their frames' time stamps in seconds, so flashes and onsets can be compared directly. Filters
 * and state carry over from frame to frame, so frames have to be taken in the order the decoders
 * give them.
 */
#include "recordedflashes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace {

// A picture is light above this mean luma, dark below the other (the
// flashes are white on black).
constexpr double kLightLuma = 150;
constexpr double kDarkLuma = 100;
// A burst is looked for once its band passes this level (its tone is 0.2)...
constexpr double kTriggerLevel = 0.05;
// ...its peak within this long after...
constexpr double kBurstLookSeconds = 0.040;
// ...and its onset where it first reaches half of that, from this long before.
constexpr double kLeadSeconds = 0.010;
// Bursts come seconds apart; one burst is one onset.
constexpr double kRefractorySeconds = 0.300;
// The decoder's first frame rises from nothing to what was playing, and the
// bands ring with that step for a few ms: onsets are looked for after this.
constexpr double kSoundBeginsSeconds = 0.060;
// The pass band is about the frequency divided by this: roughly 125 Hz wide around 1000 Hz.
constexpr double kBandQ = 8.0;

// The libav functions take a pointer's address and null it. Here that is the deleter's own copy,
// which is enough because the unique_ptr is letting go of it.
struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// A band-pass (peak gain 1) and the onsets of the bursts that pass it.
class BurstFinder {
public:
    // The filter depends on the ratio of hz to rate, so the rate must be that of the samples fed
    // in: 1000 Hz at 48000 gives w0 = 0.131. The coefficient of the previous input is zero in this
    // filter, hence no m_b1.
    BurstFinder(double hz, double rate)
    {
        const double w0 = 2.0 * M_PI * hz / rate;
        const double alpha = std::sin(w0) / (2.0 * kBandQ);
        const double a0 = 1.0 + alpha;
        m_b0 = alpha / a0;
        m_b2 = -alpha / a0;
        m_a1 = -2.0 * std::cos(w0) / a0;
        m_a2 = (1.0 - alpha) / a0;
    }

    // No onset before `seconds` (nor a quiet time after one there).
    void lookFrom(double seconds) { m_quietUntil = seconds; }

    // Takes the samples one by one in time order. An onset is reported only 40 ms after its
    // trigger, so a burst cut off sooner by the end of the sound yields none.
    void add(double seconds, float sample, std::vector<double>& onsets)
    {
        const double y = m_b0 * sample + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = sample;
        m_y2 = m_y1;
        m_y1 = y;
        m_recent.push_back({seconds, std::fabs(y)});
        // Keeps 60 ms: the lead, the look and 10 ms to spare, so the whole rise is still here when
        // the peak is judged.
        while (!m_recent.empty() && m_recent.front().seconds < seconds - kLeadSeconds - kBurstLookSeconds - 0.01)
            m_recent.pop_front();
        if (!m_pending && seconds >= m_quietUntil && std::fabs(y) > kTriggerLevel) {
            m_pending = true;
            m_triggerSeconds = seconds;
        }
        // With a trigger at 2.000 s and a peak of 0.2, this runs at 2.040 s and takes the first
        // level of at least 0.1 from 1.990 s on. Relating the onset to the peak makes it
        // independent of the burst's loudness.
        if (m_pending && seconds >= m_triggerSeconds + kBurstLookSeconds) {
            m_pending = false;
            double peak = 0;
            for (const Level& level : m_recent)
                peak = std::max(peak, level.value);
            for (const Level& level : m_recent) {
                if (level.seconds >= m_triggerSeconds - kLeadSeconds && level.value >= 0.5 * peak) {
                    onsets.push_back(level.seconds);
                    // Counted from the onset, not from now. A burst must fade within this time, or
                    // it triggers again.
                    m_quietUntil = level.seconds + kRefractorySeconds;
                    break;
                }
            }
        }
    }

private:
    struct Level {
        double seconds;
        double value;
    };
    double m_b0 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
    std::deque<Level> m_recent;
    bool m_pending = false;
    double m_triggerSeconds = 0;
    double m_quietUntil = 0;
};

CodecPtr openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
        avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// Scales the time stamp by the stream's time base: 1500 at 1/1000 is 1.5 s.
double frameSeconds(const AVFrame* frame, const AVStream* stream)
{
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return double(pts) * av_q2d(stream->time_base);
}

// Samples every eighth pixel of every eighth row of the first plane, read as 8-bit luma: 3600
// values for 640x360. Rows are found by linesize, since they may be padded beyond the width.
double meanLuma(const AVFrame* frame)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < frame->height; y += 8) {
        const uint8_t* row = frame->data[0] + long(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; x += 8, ++count)
            sum += row[x];
    }
    return count > 0 ? sum / double(count) : 0;
}

} // namespace

RecordedFlashes readRecordedFlashes(const std::string& file, const std::vector<double>& bandsHz)
{
    RecordedFlashes result;
    // Sized before anything can fail, so callers may index by band even then.
    result.onsets.resize(bandsHz.size());
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0) {
        result.failure = "cannot open " + file;
        return result;
    }
    // Owned only from here: a failed avformat_open_input has already freed its context.
    std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        result.failure = "no stream information in " + file;
        return result;
    }
    const int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || audioIndex < 0) {
        result.failure = "no picture or no sound in " + file;
        return result;
    }
    const AVStream* videoStream = format->streams[videoIndex];
    const AVStream* audioStream = format->streams[audioIndex];
    CodecPtr video = openDecoder(videoStream);
    CodecPtr audio = openDecoder(audioStream);
    if (!video || !audio) {
        result.failure = "no decoder for " + file;
        return result;
    }
    std::vector<BurstFinder> finders;
    for (double hz : bandsHz)
        finders.emplace_back(hz, audioStream->codecpar->sample_rate);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::vector<double> frameTimes;
    bool dark = false;
    bool soundBegun = false;
    double lastFrame = 0;
    // Empties the decoder after each packet, so that it can accept the next one.
    const auto takeFrames = [&](AVCodecContext* decoder, bool isVideo) {
        while (avcodec_receive_frame(decoder, frame.get()) == 0) {
            if (isVideo) {
                const double at = frameSeconds(frame.get(), videoStream);
                const double luma = meanLuma(frame.get());
                // Tested before the state changes. Lumas 90, 120, 160 make one flash, at 160,
                // because 120 leaves the state dark; 160, 120, 160 make none. A recording that
                // opens light has no flash there.
                if (dark && luma > kLightLuma)
                    result.flashes.push_back({at, lastFrame});
                if (luma < kDarkLuma)
                    dark = true;
                else if (luma > kLightLuma)
                    dark = false;
                frameTimes.push_back(at);
                lastFrame = at;
            } else if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                const double at = frameSeconds(frame.get(), audioStream);
                const double rate = frame->sample_rate;
                // The filters still receive these first samples, so they have settled by the time
                // triggers count.
                if (!soundBegun) {
                    soundBegun = true;
                    result.burstsFromSeconds = at + kSoundBeginsSeconds;
                    for (BurstFinder& finder : finders)
                        finder.lookFrom(result.burstsFromSeconds);
                }
                const auto* left = reinterpret_cast<const float*>(frame->data[0]);
                // Only the first channel is searched. Interleaved stereo has it at 0, 2, 4; planar
                // sound keeps it in a plane of its own.
                const int step = frame->format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    for (size_t band = 0; band < finders.size(); ++band)
                        finders[band].add(at + i / rate, left[i * step], result.onsets[band]);
                }
                result.audioEndSeconds = at + frame->nb_samples / rate;
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool isVideo = packet->stream_index == videoIndex;
        if (isVideo || packet->stream_index == audioIndex) {
            AVCodecContext* decoder = isVideo ? video.get() : audio.get();
            if (avcodec_send_packet(decoder, packet.get()) == 0)
                takeFrames(decoder, isVideo);
        }
        av_packet_unref(packet.get());
    }
    // A null packet makes the decoder release the pictures it still holds back, so the last ones
    // are counted too.
    avcodec_send_packet(video.get(), nullptr);
    takeFrames(video.get(), true);
    std::sort(frameTimes.begin(), frameTimes.end());
    std::vector<double> gaps;
    for (size_t i = 1; i < frameTimes.size(); ++i)
        gaps.push_back(frameTimes[i] - frameTimes[i - 1]);
    if (!gaps.empty()) {
        // The median ignores a few dropped pictures: gaps of 40, 40, 120 and 40 ms give 40. With
        // fewer than two pictures it stays 0.
        std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
        result.frameSeconds = gaps[gaps.size() / 2];
    }
    return result;
}
