#pragma once
// One output fed from a queue by its own writer thread: callers copy packets
// in and return at once; the thread writes the FLV header once the streams
// are known, puts the packets of both streams in the order of their stamps
// (the interleaver), rebases the stamps so the output starts at 0 and
// writes the packets, with every write bounded in time.

#include "flvmuxer.h"
#include "interleaver.h"
#include "locked.h"
#include "mediapacket.h"
#include "packetqueue.h"
#include "pushlinktuning.h"
#include "streamconfig.h"
#include "timestamprebaser.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// The writer's running figures, sampled from any thread.
struct StreamStats {
    int64_t bytesSent = 0;
    uint32_t totalVideoFrames = 0;   // since the writer started
    uint32_t droppedVideoFrames = 0; // since the writer started
    uint32_t slowWrites = 0;         // writes slower than the slow-write mark
    uint32_t slowWriteMs = 0;        // their total time
    bool congested = false;
    // Packets that waited for the other stream before they went out, and
    // the longest such wait.
    uint32_t waitedVideoFrames = 0;
    uint32_t longestVideoWaitMs = 0;
    uint32_t waitedAudioPackets = 0;
    uint32_t longestAudioWaitMs = 0;
};

// What ends the output when a write fails.
enum class OnFailure {
    KeepOpen = 1,  // closed at stop(): a link's owner hears of the loss first
    Close = 2,     // closed at once, so a file's end is tried while the failure is fresh
};

struct StreamWriterOptions {
    std::string name;           // for log lines (never holds a secret)
    int queueLimitMs = 0;
    int sendTimeoutMs = 0;      // per write; 0: no limit
    std::string threadName;     // what top -H shows; at most 15 bytes
    OnFailure onFailure = OnFailure::KeepOpen;
};

struct StreamFailure {
    std::string reason;       // libav's text; it never holds the URL
    int avError = 0;          // its code: AVERROR(ENOSPC) for a full disk, say
    // The output was closed without its end (a file's trailer, which holds
    // its duration): it plays up to the failure, but players show no length.
    bool endMissing = false;
};

// Called on the writer thread. Set before start(), never changed after.
struct StreamWriterCallbacks {
    // Once: on the first failed write, or when the trailer or the close of
    // the output fails; with OnFailure::Close after the output was closed.
    std::function<void(const StreamFailure& failure)> failed;
};

class StreamWriter {
public:
    StreamWriter(std::unique_ptr<FlvMuxer> muxer, StreamWriterOptions options, StreamWriterCallbacks callbacks);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    void start();
    // Ends the thread: queued packets still go out for up to drainMs, then
    // the trailer is written and the output closed.
    void stop(int drainMs);

    // Thread-safe and never blocks on I/O. 32-bit stamps from the callers'
    // clock. False when the packet was dropped.
    bool pushVideo(const uint8_t* data, size_t size, uint32_t ptsMs, uint32_t dtsMs, bool key);
    // `asc` is the AudioSpecificConfig that goes with the packet.
    bool pushAudio(const uint8_t* asc, size_t ascSize, const uint8_t* data, size_t size, uint32_t ptsMs);
    void pushVideoConfig(const VideoConfig& config);
    // Declares the audio stream before its first packet: the FLV header names
    // it even when its packets come only after the output has started.
    void pushAudioConfig(const AudioConfig& config);

    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Thread-safe; works while the writer is stuck in a write.
    StreamStats sample() const;

private:
    // Shared with the callers.
    struct Shared {
        Shared(size_t slots, int queueLimitMs) : queue(slots, queueLimitMs) {}
        PacketQueue queue;
        TimestampRebaser rebaser;
        std::string lastAsc;
        std::string lastAvcHeader;
        uint64_t firstPushNs = 0;
        bool stopping = false;
        uint64_t drainDeadlineNs = 0;
    };
    // The streams the FLV header names, with their configs.
    struct OutputStreams {
        VideoConfig video;
        AudioConfig audio;
        bool useVideo = false;
        bool useAudio = false;
    };

    // Queues the config when it differs from the last one; false for one
    // that does not read.
    static bool takeAudioConfig(Shared& shared, const uint8_t* asc, size_t ascSize);
    void run();
    // The streams to start with once the queue shows them; nothing while the
    // output still waits for the other stream.
    std::optional<OutputStreams> streamsToStart(const Shared& shared) const;
    enum class OutputStart { Started, NotYet, Never };
    OutputStart startOutput();
    // A packet taken from the queue: into the interleaver, or left out when
    // it comes before the output's start.
    void takeIn(MediaPacket& packet, uint64_t nowNs);
    // A packet the interleaver gave out: its wait counted, then written.
    void writeOut(MediaPacket& packet, const Interleaver::Release& release, uint64_t nowNs);
    // A packet that went out without the other stream: logged once each
    // time that stream falls behind, at most once a while.
    void noteHoldLimit(bool video, const Interleaver::Release& release, uint64_t nowNs);
    void writePacket(MediaPacket& packet);
    void logWaits() const;
    // The muxer's last error ends the output.
    void fail();

    std::unique_ptr<FlvMuxer> m_muxer;
    const StreamWriterOptions m_options;
    const StreamWriterCallbacks m_callbacks;

    Locked<Shared> m_shared;
    std::condition_variable m_wake;

    // Writer thread only.
    std::thread m_thread;
    MediaPacket m_current;
    // The header each stream last sent, and the one its next packet goes
    // with.
    VideoConfig m_video;
    AudioConfig m_audio;
    VideoConfig m_nextVideo;
    AudioConfig m_nextAudio;
    int64_t m_lastVideoDts = -1;
    int64_t m_lastAudioDts = -1;
    // With both streams an output opens on its first picture: sound from
    // before its presentation time (caller clock) is left out.
    std::optional<int64_t> m_soundFromMs;
    Interleaver m_interleaver{InterleaveHolds{pushlink::tuning::kInterleaveFirstHoldMs,
                                              pushlink::tuning::kInterleaveHoldMarginMs,
                                              pushlink::tuning::kInterleaveMaxHoldMs,
                                              pushlink::tuning::kInterleaveLagMemoryMs}};
    // Each stream went out without the other, which is behind.
    bool m_soundBehind = false;
    bool m_pictureBehind = false;
    uint32_t m_limitEvents = 0;     // since the last line about it
    uint64_t m_limitLoggedNs = 0;
    bool m_droppedLateStreamLogged = false;

    // Written by the writer thread, sampled by anyone.
    std::atomic<bool> m_failed{false};
    std::atomic<int64_t> m_bytesSent{0};
    std::atomic<uint32_t> m_slowWrites{0};
    std::atomic<uint32_t> m_slowWriteMs{0};
    std::atomic<uint64_t> m_writeStartedNs{0};  // 0 while no write runs
    struct WaitFigures {
        std::atomic<uint32_t> count{0};
        std::atomic<uint32_t> totalMs{0};
        std::atomic<uint32_t> longestMs{0};
    };
    WaitFigures m_videoWaits;
    WaitFigures m_audioWaits;
};
