/*
 * Reads packets from a live on its own thread and turns their arrival times into per-stream
 * figures. The constructor starts watch(), which passes each audio or video packet to note();
 * figures() returns a copy under the same lock. stop() sets the flag that the loop and LiveInput
 * both look at, then joins.
 */
#include "ingestwatcher.h"

#include "liveinput.h"

#include <chrono>
#include <memory>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// How long the live may take to be published once the viewer asks for it.
constexpr int kOpenTimeoutSeconds = 60;

// av_packet_free wants the address of a pointer, and the by-value parameter supplies one.
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

} // namespace

IngestWatcher::IngestWatcher(std::string url) : m_url(std::move(url)), m_thread(&IngestWatcher::watch, this) {}

IngestWatcher::~IngestWatcher()
{
    stop();
}

void IngestWatcher::stop()
{
    m_stop = true;
    // The check lets the destructor call stop() again after a test already has.
    if (m_thread.joinable())
        m_thread.join();
}

IngestWatcher::Figures IngestWatcher::figures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_figures;
}

void IngestWatcher::note(bool video, double atMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Stream& stream = video ? m_figures.video : m_figures.audio;
    double& last = video ? m_lastVideoMs : m_lastAudioMs;
    double& first = video ? m_firstVideoMs : m_firstAudioMs;
    // A negative last means no packet yet, so the first one opens no gap. Arrivals at 1000, 1040
    // and 1500 ms give a longest gap of 460 ms that ends at 500.
    if (last >= 0 && atMs - last > stream.longestGapMs) {
        stream.longestGapMs = atMs - last;
        stream.longestGapEndsAtMs = atMs - first;
    }
    if (first < 0)
        first = atMs;
    last = atMs;
    ++stream.packets;
}

void IngestWatcher::watch()
{
    // Packets as they come: no probing ahead, which would read a burst
    // before the first one is handed out.
    LiveInput live(m_url, m_stop, std::chrono::seconds(kOpenTimeoutSeconds), {"32", "0"});
    AVFormatContext* input = live.get();
    if (!input) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_figures.failure = "the live did not open at the ingest";
        return;
    }
    // The time-out covers the open only; left in place, it would cut off a live that runs longer.
    live.withoutDeadline();
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (!m_stop && av_read_frame(input, packet.get()) >= 0) {
        const double atMs = nowMs();
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < input->nb_streams) {
            const AVMediaType type = input->streams[packet->stream_index]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
                note(type == AVMEDIA_TYPE_VIDEO, atMs);
        }
        // The same packet is reused for each read, so its data is released every round.
        av_packet_unref(packet.get());
    }
}

} // namespace testsupport
