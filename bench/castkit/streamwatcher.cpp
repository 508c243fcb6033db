/*
 * Plays a stream on a thread of its own and measures the time from the painted time code to the
 * arrival of the packet that carried it. The constructor starts the thread; watch() opens the
 * input, decodes, and adds latencies under m_lock until stop() or the end of the stream. figures()
 * and failure() take the same lock, so they may be called while it plays. CPU time goes through
 * atomics instead, and stays readable after the thread has been joined.
 */
#include "streamwatcher.h"

#include "liveinput.h"
#include "percentile.h"
#include "timecodewindow.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <ctime>
#include <pthread.h>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// How long the server may take to offer the stream once it is asked for.
constexpr int kOpenTimeoutSeconds = 20;
// Arrival times kept for pictures the decoder has not put out yet.
constexpr size_t kPendingArrivals = 256;

// FFmpeg's free functions want the address of a pointer, to set it to null. The by-value parameter
// gives them a copy for that; the other two deleters do the same.
struct DecoderFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Covers the calling thread alone, so it has to be called from the viewer's thread.
double threadCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

} // namespace

StreamWatcher::StreamWatcher(std::string url, int codeX, int codeY, double warmUpSeconds)
    : m_url(std::move(url)), m_codeX(codeX), m_codeY(codeY), m_warmUpSeconds(warmUpSeconds),
      m_thread(&StreamWatcher::run, this)
{
}

StreamWatcher::~StreamWatcher()
{
    stop();
}

// The flag ends the packet loop and is also handed to LiveInput. May be called again, as the
// destructor does: a joined thread is no longer joinable.
void StreamWatcher::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

StreamWatcher::Figures StreamWatcher::figures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    Figures figures;
    figures.samples = int(m_latenciesMs.size());
    figures.unreadable = m_unreadable;
    // percentile() takes its vector by value, so the stored order is untouched. Of 10 samples the
    // median is the sixth smallest and the 95th percentile the largest.
    figures.medianMs = percentile(m_latenciesMs, 0.5);
    figures.p95Ms = percentile(m_latenciesMs, 0.95);
    return figures;
}

double StreamWatcher::cpuSeconds() const
{
    clockid_t clock{};
    timespec used{};
    // While the thread runs, its own CPU clock is read from outside. Once it has ended, its handle
    // must not be used, so the stored total is returned; the same happens when the clock cannot be
    // read. The const_cast is needed because native_handle() is not const.
    if (!m_ended && pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) == 0 &&
        clock_gettime(clock, &used) == 0)
        return double(used.tv_sec) + used.tv_nsec / 1e9;
    return m_cpuSeconds;
}

std::string StreamWatcher::failure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failure;
}

void StreamWatcher::fail(const std::string& why)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_failure = why;
}

void StreamWatcher::run()
{
    // Told apart from the live's threads in the bench's thread list.
    pthread_setname_np(pthread_self(), "bench-viewer");
    watch();
    // Stored before m_ended is set, so that a reader who sees the flag also finds the final total.
    m_cpuSeconds = threadCpuSeconds();
    m_ended = true;
}

// Each early return leaves a reason through fail(). Later a stop, the end of the stream or a read
// error ends the loop, without a failure being noted.
void StreamWatcher::watch()
{
    // Enough read at the open to know the picture's stream and decoder.
    testsupport::LiveInput live(m_url, m_stop, std::chrono::seconds(kOpenTimeoutSeconds), {"5000000", "5000000"});
    AVFormatContext* input = live.get();
    if (!input) {
        fail("the stream did not open");
        return;
    }
    if (avformat_find_stream_info(input, nullptr) < 0) {
        fail("no stream information");
        return;
    }
    const int videoIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        fail("no video stream");
        return;
    }
    const AVCodecParameters* parameters = input->streams[videoIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, DecoderFree> decoder(avcodec_alloc_context3(codec));
    // The context may be allocated for a null codec, so a missing decoder can be checked here
    // together with the other two cases.
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
        fail("no decoder");
        return;
    }
    decoder->thread_count = 1;  // one thread, whose CPU time is left out
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        fail("the decoder did not open");
        return;
    }
    // From here on only a stop ends a read.
    live.withoutDeadline();
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    // The packets read while probing come out in a burst first.
    const auto countFrom = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(m_warmUpSeconds));
    std::map<int64_t, uint32_t> arrivals;  // packet pts -> time code clock at arrival
    while (!m_stop && av_read_frame(input, packet.get()) >= 0) {
        // Stamped before any decoding, and on the clock the time code is painted from, so that the
        // two can be compared.
        const uint32_t arrivedMs = TimecodeWindow::nowMs();
        // Goes by the packet just read, not by the pictures the decoder gives out for it.
        const bool counted = Clock::now() >= countFrom;
        if (packet->stream_index == videoIndex) {
            // A picture may come out several packets later, for example when B-frames are
            // reordered, so its arrival is kept under its time stamp. Beyond 256 entries the
            // smallest time stamp goes first.
            arrivals[packet->pts] = arrivedMs;
            while (arrivals.size() > kPendingArrivals)
                arrivals.erase(arrivals.begin());
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
                // One packet may yield no picture or several, so the decoder is emptied each time.
                while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                    const auto arrival = arrivals.find(frame->pts);
                    // Without a known arrival there is nothing to measure, so such a picture is
                    // counted neither as a sample nor as unreadable.
                    if (counted && arrival != arrivals.end()) {
                        const int64_t code = TimecodeWindow::read(frame->data[0], frame->linesize[0], frame->width,
                                                                  frame->height, m_codeX, m_codeY);
                        // Taken only after the time code has been read from the picture, so
                        // figures() never waits for that work.
                        std::lock_guard<std::mutex> guard(m_lock);
                        if (code < 0)
                            ++m_unreadable;
                        else
                            m_latenciesMs.push_back(double(
                                TimecodeWindow::difference(arrival->second, static_cast<uint32_t>(code))));
                    }
                    av_frame_unref(frame.get());
                }
            }
        }
        // The packet is reused for the next read; without this its data would leak on each pass,
        // for other streams' packets too.
        av_packet_unref(packet.get());
    }
}
