#pragma once
// One FLV output on libavformat: an RTMP publish or a local file. Every
// blocking operation is bounded: libav's I/O polls an interrupt callback that
// checks a deadline and an abort flag. An operation the callback ended says
// why in lastError(): its time-out and that time-out's limit, or a stop.

#include "streamconfig.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

class FlvMuxer {
public:
    enum class Target { Rtmp, File };

    FlvMuxer() = default;
    ~FlvMuxer();
    FlvMuxer(const FlvMuxer&) = delete;
    FlvMuxer& operator=(const FlvMuxer&) = delete;

    // Opens the output: for RTMP the handshake and the publish request, which
    // must be accepted within timeoutMs. libav may open only the protocols of
    // the target (RTMP over TCP or TLS; a file), whatever the URL names.
    // `error` gets libav's reason.
    bool open(const std::string& url, Target target, int timeoutMs, std::string& error);
    bool isOpen() const { return m_io != nullptr; }

    // Writes the FLV header with the streams that have a config, within
    // the header time-out. On failure lastError() says why.
    bool writeHeader(const VideoConfig* video, const AudioConfig* audio);
    bool headerWritten() const { return m_headerWritten; }
    bool hasVideo() const { return m_videoIndex >= 0; }
    bool hasAudio() const { return m_audioIndex >= 0; }

    // Writes one packet (stamps in output ms). `newExtradata`, when given,
    // replaces the stream's header from this packet on.
    bool write(PacketKind kind, const uint8_t* data, size_t size, int64_t dtsMs, int64_t ptsMs, bool key,
               const std::string* newExtradata, int timeoutMs);

    // Trailer (a file gets its duration) and close, within timeoutMs. False
    // when the trailer or the close failed (lastError() says why): the output
    // may lack its end.
    bool close(int timeoutMs);
    // False once an output whose header was written has been closed without
    // its trailer reaching it: a file that plays but holds no duration.
    bool endWritten() const { return m_endWritten; }

    // From any thread: makes a blocking call return at once, and every later
    // one, the open included: an aborted muxer stays aborted.
    void abort() { m_abort.store(true, std::memory_order_release); }
    // From any thread: a write (or the header) running now or started later
    // gives up at this point of the monotonic clock, whatever its own time;
    // 0 lifts the limit. The trailer and close keep their own time.
    void limitWritesTo(uint64_t deadlineNs) { m_writeLimitNs.store(deadlineNs, std::memory_order_release); }

    // Bytes handed to the output so far.
    int64_t bytesWritten() const;
    const std::string& lastError() const { return m_lastError; }
    // libav's error code of lastError() (an AVERROR value); 0 before any.
    int lastErrorCode() const { return m_lastErrorCode; }

private:
    // What made the interrupt callback end the running operation.
    enum class Interrupt : int { None, Aborted, Deadline, WriteLimit };

    static int interruptCallback(void* opaque);
    // Also forgets why the operation before was ended.
    void armDeadline(int timeoutMs);
    void disarmDeadline() { m_deadlineNs.store(0, std::memory_order_release); }
    int interrupted(Interrupt why);
    void setError(const char* what, int code);
    bool fail(const char* what, int code);

    struct FormatContextFree {
        void operator()(AVFormatContext* format) const;
    };
    struct IoContextClose {
        void operator()(AVIOContext* io) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };

    std::unique_ptr<AVFormatContext, FormatContextFree> m_format;
    // Closed before the format context goes (close() does it first and
    // reports the result; the owner is the backstop).
    std::unique_ptr<AVIOContext, IoContextClose> m_io;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    Target m_target = Target::File;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    bool m_headerWritten = false;
    bool m_endWritten = true;
    std::atomic<bool> m_abort{false};
    std::atomic<uint64_t> m_deadlineNs{0};
    int m_armedTimeoutMs = 0;  // the limit of the deadline armed last
    std::atomic<int> m_interruptedBy{static_cast<int>(Interrupt::None)};
    std::atomic<bool> m_writing{false};
    std::atomic<uint64_t> m_writeLimitNs{0};
    std::string m_lastError;
    int m_lastErrorCode = 0;
};
