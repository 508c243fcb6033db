/*
 * Writes H.264 and AAC packets as FLV through libavformat, to an RTMP link or to a file. The order
 * is open, writeHeader, any number of write calls, then close, which writes the trailer and resets
 * the object for another open. Blocking libav calls are bounded by interruptCallback, which libav
 * polls while it waits and which reads the abort flag, the deadline and the write limit from
 * atomics. The first reason to interrupt is recorded so that the error text can name it.
 */
#include "flvmuxer.h"

#include "pubfunc.h"
#include "pushlinktuning.h"
#include "timeunits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace {

constexpr AVRational kMillisecond{1, 1000};
// Samples per channel in one AAC-LC frame.
constexpr int kAacFrameSamples = 1024;

// Replaces the stream's codec configuration. The buffer comes from libav's allocator because libav
// frees it together with the stream, and zeroed padding follows the bytes because libav's readers
// may run past the end. Empty input leaves no extradata and counts as success.
bool setExtradata(AVCodecParameters* par, const std::string& bytes)
{
    av_freep(&par->extradata);
    par->extradata_size = 0;
    if (bytes.empty())
        return true;
    par->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return false;
    std::memcpy(par->extradata, bytes.data(), bytes.size());
    par->extradata_size = static_cast<int>(bytes.size());
    return true;
}

} // namespace

void FlvMuxer::FormatContextFree::operator()(AVFormatContext* format) const
{
    format->pb = nullptr;  // the I/O context has its own owner
    avformat_free_context(format);
}

// Covers an I/O context dropped without close(). The result of the final flush is lost here, which
// is why close() releases the pointer and closes it itself.
void FlvMuxer::IoContextClose::operator()(AVIOContext* io) const
{
    avio_closep(&io);
}

void FlvMuxer::PacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

FlvMuxer::~FlvMuxer()
{
    abort();
    close(0);
}

// Returning 1 makes the blocked libav call give up with AVERROR_EXIT. The abort flag is checked
// first, then the deadline. The write limit counts only while m_writing is set, so neither opening
// the connection nor writing the trailer is cut by it. A deadline or limit of 0 means there is
// none.
int FlvMuxer::interruptCallback(void* opaque)
{
    auto* self = static_cast<FlvMuxer*>(opaque);
    if (self->m_abort.load(std::memory_order_acquire))
        return self->interrupted(Interrupt::Aborted);
    const uint64_t now = pubfunc::getQPCTimeNS();
    const uint64_t deadline = self->m_deadlineNs.load(std::memory_order_acquire);
    if (deadline != 0 && now >= deadline)
        return self->interrupted(Interrupt::Deadline);
    if (!self->m_writing.load(std::memory_order_acquire))
        return 0;
    const uint64_t limit = self->m_writeLimitNs.load(std::memory_order_acquire);
    return limit != 0 && now >= limit ? self->interrupted(Interrupt::WriteLimit) : 0;
}

int FlvMuxer::interrupted(Interrupt why)
{
    // The first reason holds: libav may poll again while it gives up.
    int none = static_cast<int>(Interrupt::None);
    m_interruptedBy.compare_exchange_strong(none, static_cast<int>(why), std::memory_order_acq_rel);
    return 1;
}

// Turns a timeout into an absolute time on the clock interruptCallback reads: 5000 ms sets the
// deadline five seconds from now, and zero or less sets none. It also clears the recorded
// interrupt reason, so it has to run before each blocking call; otherwise setError could name the
// reason of an earlier one.
void FlvMuxer::armDeadline(int timeoutMs)
{
    m_interruptedBy.store(static_cast<int>(Interrupt::None), std::memory_order_release);
    m_armedTimeoutMs = timeoutMs;
    m_deadlineNs.store(timeoutMs > 0 ? pubfunc::getQPCTimeNS() + uint64_t(timeoutMs) * kxplat::kNsPerMs : 0,
                       std::memory_order_release);
}

void FlvMuxer::setError(const char* what, int code)
{
    m_lastErrorCode = code;
    // libav names every interrupt "Immediate exit requested": say which of
    // ours it was.
    if (code == AVERROR_EXIT) {
        switch (static_cast<Interrupt>(m_interruptedBy.load(std::memory_order_acquire))) {
        case Interrupt::Deadline:
            m_lastError = std::string(what) + ": timed out after its limit of " + std::to_string(m_armedTimeoutMs) +
                          " ms";
            return;
        case Interrupt::Aborted:
            m_lastError = std::string(what) + ": stopped";
            return;
        case Interrupt::WriteLimit:
            m_lastError = std::string(what) + ": cut short by the stop's time limit";
            return;
        // No reason of ours was recorded, so libav's own text is used below.
        case Interrupt::None: break;
        }
    }
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    m_lastError = std::string(what) + ": " + reason;
}

bool FlvMuxer::fail(const char* what, int code)
{
    setError(what, code);
    return false;
}

bool FlvMuxer::open(const std::string& url, Target target, int timeoutMs, std::string& error)
{
    close(0);
    // An abort that came before the open still holds: the owner stops it.
    m_writeLimitNs.store(0);
    // Starts as true and is overwritten by close() only when a header was written, so a connection
    // that never got that far does not count as a missing end.
    m_endWritten = true;
    m_target = target;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "flv", nullptr) < 0 || !format) {
        error = "no FLV muxer";
        m_lastErrorCode = AVERROR_MUXER_NOT_FOUND;
        return false;
    }
    m_format.reset(format);
    m_packet.reset(av_packet_alloc());
    if (!m_packet) {
        error = "out of memory";
        m_lastErrorCode = AVERROR(ENOMEM);
        close(0);
        return false;
    }
    // Set before avio_open2, which is given the same callback so that connecting can be
    // interrupted too. The callback holds a plain pointer to this object, which must therefore
    // stay in place while the I/O is open.
    m_format->interrupt_callback.callback = &FlvMuxer::interruptCallback;
    m_format->interrupt_callback.opaque = this;
    // Every packet goes out at once: live latency, and a file that holds
    // everything up to the last packet if the process dies.
    m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;

    AVDictionary* options = nullptr;
    if (target == Target::Rtmp)
        av_dict_set(&options, "tcp_nodelay", "1", 0);
    av_dict_set(&options, "protocol_whitelist",
                target == Target::Rtmp ? pushlink::tuning::kLinkProtocols : pushlink::tuning::kRecordProtocols, 0);
    armDeadline(timeoutMs);
    AVIOContext* io = nullptr;
    const int result = avio_open2(&io, url.c_str(), AVIO_FLAG_WRITE, &m_format->interrupt_callback, &options);
    disarmDeadline();
    // avio_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and on failure.
    av_dict_free(&options);
    if (result < 0) {
        setError("open", result);
        error = m_lastError;
        close(0);
        return false;
    }
    m_io.reset(io);
    m_format->pb = io;
    return true;
}

// Adds a stream for each configuration given and writes the FLV header. A null configuration
// leaves its stream out, and write() then fails for that kind. It succeeds once per open; a second
// call fails with EEXIST. After a failure the streams already added stay until close(), so begin
// again with open().
bool FlvMuxer::writeHeader(const VideoConfig* video, const AudioConfig* audio)
{
    if (!m_format || !m_io)
        return fail("header", AVERROR(EBADF));
    if (m_headerWritten)
        return fail("header", AVERROR(EEXIST));
    if (video) {
        AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
        if (!stream)
            return fail("header: video stream", AVERROR(ENOMEM));
        AVCodecParameters* par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_H264;
        par->width = video->params.width;
        par->height = video->params.height;
        // libav counts bits per second: 2500 kbps becomes 2500000. Widening first keeps the
        // product from overflowing an int.
        par->bit_rate = int64_t(video->params.bitrateKbps) * 1000;
        if (!setExtradata(par, video->avcHeader))
            return fail("header: video extradata", AVERROR(ENOMEM));
        stream->time_base = kMillisecond;
        if (video->params.fps > 0)
            stream->avg_frame_rate = AVRational{video->params.fps, 1};
        m_videoIndex = stream->index;
    }
    if (audio) {
        AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
        if (!stream)
            return fail("header: audio stream", AVERROR(ENOMEM));
        AVCodecParameters* par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_AAC;
        par->sample_rate = audio->sampleRate;
        av_channel_layout_default(&par->ch_layout, audio->channels);
        par->frame_size = kAacFrameSamples;
        if (!setExtradata(par, audio->asc))
            return fail("header: audio extradata", AVERROR(ENOMEM));
        stream->time_base = kMillisecond;
        m_audioIndex = stream->index;
    }
    AVDictionary* options = nullptr;
    // A live stream has no end to seek back to; a file gets its duration
    // written by the trailer.
    if (m_target == Target::Rtmp)
        av_dict_set(&options, "flvflags", "no_duration_filesize", 0);
    armDeadline(pushlink::tuning::kHeaderTimeoutMs);
    // Lets the write limit interrupt the header as well, on top of the deadline.
    m_writing.store(true, std::memory_order_release);
    const int result = avformat_write_header(m_format.get(), &options);
    m_writing.store(false, std::memory_order_release);
    disarmDeadline();
    av_dict_free(&options);
    if (result < 0)
        return fail("header", result);
    m_headerWritten = true;
    return true;
}

// Sends one packet straight to the muxer. av_write_frame does not reorder, so the caller must
// deliver audio and video already interleaved, with decode times in order within each stream. The
// data is only borrowed and must stay valid until the call returns.
bool FlvMuxer::write(PacketKind kind, const uint8_t* data, size_t size, int64_t dtsMs, int64_t ptsMs, bool key,
                     const std::string* newExtradata, int timeoutMs)
{
    const int index = kind == PacketKind::Video ? m_videoIndex : m_audioIndex;
    if (!m_headerWritten || index < 0)
        return fail("write: no such stream", AVERROR(EINVAL));
    AVStream* stream = m_format->streams[index];
    av_packet_unref(m_packet.get());
    // The muxer copies what it writes; the packet only lends our buffer.
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = static_cast<int>(size);
    m_packet->stream_index = index;
    // Writing the header may change a stream's time base, so times are converted to what it holds
    // now. If it is still 1/1000, 40 ms stays 40.
    m_packet->dts = av_rescale_q(dtsMs, kMillisecond, stream->time_base);
    m_packet->pts = av_rescale_q(ptsMs, kMillisecond, stream->time_base);
    m_packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    // A changed codec configuration travels as side data on the packet, and the FLV muxer writes
    // it out as a new sequence header ahead of this frame.
    if (newExtradata && !newExtradata->empty()) {
        uint8_t* side = av_packet_new_side_data(m_packet.get(), AV_PKT_DATA_NEW_EXTRADATA, newExtradata->size());
        if (side)
            std::memcpy(side, newExtradata->data(), newExtradata->size());
    }
    armDeadline(timeoutMs);
    m_writing.store(true, std::memory_order_release);
    const int result = av_write_frame(m_format.get(), m_packet.get());
    m_writing.store(false, std::memory_order_release);
    disarmDeadline();
    m_packet->data = nullptr;
    m_packet->size = 0;
    // Frees the side data. The caller's bytes are untouched, since the packet never held a buffer
    // reference to them.
    av_packet_unref(m_packet.get());
    if (result < 0)
        return fail("write", result);
    return true;
}

// Ends the stream and frees everything; harmless when nothing is open. A timeout of zero or less
// becomes 1 ms, because armDeadline would take 0 as no limit at all. The result is false when the
// trailer or the closing flush failed.
bool FlvMuxer::close(int timeoutMs)
{
    bool ok = true;
    const bool hasEnd = m_format && m_io && m_headerWritten;
    // One deadline for both: the trailer and the goodbye share the time.
    armDeadline(timeoutMs > 0 ? timeoutMs : 1);
    if (hasEnd) {
        const int result = av_write_trailer(m_format.get());
        if (result < 0)
            ok = fail("trailer", result);
    }
    if (m_io) {
        // The trailer's last bytes may still sit in the I/O buffer: the
        // close writes them.
        AVIOContext* io = m_io.release();
        const int result = avio_closep(&io);
        // After a failed trailer its error is kept, as the close often fails for the same cause.
        if (result < 0 && ok)
            ok = fail("close", result);
    }
    disarmDeadline();
    if (hasEnd)
        m_endWritten = ok;
    // The format still points to the I/O context closed above; its deleter clears that pointer
    // before libav frees the rest.
    m_format.reset();
    m_packet.reset();
    m_videoIndex = -1;
    m_audioIndex = -1;
    m_headerWritten = false;
    return ok;
}

int64_t FlvMuxer::bytesWritten() const
{
    // The stream position, which includes bytes still waiting in the I/O buffer. It is 0 again
    // after close().
    return m_io ? avio_tell(m_io.get()) : 0;
}
