#include "streamwriter.h"

#include "logger.h"
#include "pubfunc.h"
#include "pushlinktuning.h"
#include "timeunits.h"

#include <algorithm>

namespace {

using toolbelt::kNsPerMs;

uint64_t nowNs()
{
    return pubfunc::getQPCTimeNS();
}

} // namespace

StreamWriter::StreamWriter(std::unique_ptr<FlvMuxer> muxer, StreamWriterOptions options,
                           StreamWriterCallbacks callbacks)
    : m_muxer(std::move(muxer)),
      m_options(std::move(options)),
      m_callbacks(std::move(callbacks)),
      m_queue(pushlink::tuning::kQueueSlots, m_options.queueLimitMs)
{
}

StreamWriter::~StreamWriter()
{
    stop(0);
}

void StreamWriter::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread(&StreamWriter::run, this);
}

void StreamWriter::stop(int drainMs)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_stopping) {
            m_stopping = true;
            m_drainDeadlineNs = nowNs() + uint64_t(std::max(drainMs, 0)) * kNsPerMs;
            // A write already stuck on a slow link ends with the drain too,
            // not after its own send time-out.
            m_muxer->limitWritesTo(m_drainDeadlineNs);
        }
    }
    m_wake.notify_all();
    if (drainMs <= 0)
        m_muxer->abort();
    if (m_thread.joinable())
        m_thread.join();
}

bool StreamWriter::pushVideo(const uint8_t* data, size_t size, uint32_t ptsMs, uint32_t dtsMs, bool key)
{
    PacketView view;
    view.kind = PacketKind::Video;
    view.key = key;
    view.data = data;
    view.size = size;
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping || failed())
            return false;
        view.dtsMs = m_rebaser.extend(dtsMs);
        view.ptsMs = view.dtsMs + std::max(0, static_cast<int32_t>(ptsMs - dtsMs));
        if (m_firstPushNs == 0)
            m_firstPushNs = nowNs();
        queued = m_queue.push(view);
    }
    if (queued)
        m_wake.notify_one();
    return queued;
}

bool StreamWriter::pushAudio(const uint8_t* asc, size_t ascSize, const uint8_t* data, size_t size, uint32_t ptsMs)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping || failed())
            return false;
        if (m_lastAsc.size() != ascSize || !std::equal(asc, asc + ascSize, m_lastAsc.begin())) {
            AudioConfig parsed;
            if (!parseAudioSpecificConfig(asc, ascSize, parsed))
                return false;
            m_lastAsc.assign(reinterpret_cast<const char*>(asc), ascSize);
            PacketView config;
            config.kind = PacketKind::AudioConfig;
            config.data = asc;
            config.size = ascSize;
            m_queue.push(config);
        }
        PacketView view;
        view.kind = PacketKind::Audio;
        view.key = true;
        view.data = data;
        view.size = size;
        view.dtsMs = m_rebaser.extend(ptsMs);
        view.ptsMs = view.dtsMs;
        if (m_firstPushNs == 0)
            m_firstPushNs = nowNs();
        queued = m_queue.push(view);
    }
    if (queued)
        m_wake.notify_one();
    return queued;
}

void StreamWriter::pushVideoConfig(const VideoConfig& config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopping || failed() || config.avcHeader == m_lastAvcHeader)
        return;
    m_lastAvcHeader = config.avcHeader;
    PacketView view;
    view.kind = PacketKind::VideoConfig;
    view.data = reinterpret_cast<const uint8_t*>(config.avcHeader.data());
    view.size = config.avcHeader.size();
    view.params = config.params;
    m_queue.push(view);
}

void StreamWriter::waitForKeyFrame()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.waitForKeyFrame();
}

bool StreamWriter::headerConditionLocked(VideoConfig& video, AudioConfig& audio, bool& useVideo,
                                         bool& useAudio) const
{
    bool videoData = false;
    bool audioData = false;
    useVideo = false;
    useAudio = false;
    for (size_t i = 0; i < m_queue.size(); ++i) {
        const MediaPacket& packet = m_queue.at(i);
        switch (packet.kind) {
        case PacketKind::VideoConfig:
            if (!useVideo) {
                video.avcHeader.assign(packet.bytes.begin(), packet.bytes.end());
                video.params = packet.params;
                useVideo = video.valid();
            }
            break;
        case PacketKind::AudioConfig:
            if (!useAudio)
                useAudio = parseAudioSpecificConfig(packet.bytes.data(), packet.bytes.size(), audio);
            break;
        case PacketKind::Video: videoData = true; break;
        case PacketKind::Audio: audioData = true; break;
        }
    }
    if (useVideo && useAudio && videoData && audioData)
        return true;
    // One stream alone starts once the other had its chance.
    const bool waited =
        m_stopping || (m_firstPushNs != 0 &&
                       nowNs() - m_firstPushNs >= uint64_t(pushlink::tuning::kStreamWaitMs) * kNsPerMs);
    return waited && ((useVideo && videoData) || (useAudio && audioData));
}

StreamWriter::OutputStart StreamWriter::startOutput()
{
    VideoConfig video;
    AudioConfig audio;
    bool useVideo = false;
    bool useAudio = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Judged under the same lock as the stop flag, so a stop that lands
        // right after a "not yet" still lets the queued stream start.
        if (!headerConditionLocked(video, audio, useVideo, useAudio))
            return m_stopping ? OutputStart::Never : OutputStart::NotYet;
        // The first packet written becomes 0: FLV refuses any later packet
        // that is older than the first, so older ones are clamped to it.
        for (size_t i = 0; i < m_queue.size(); ++i) {
            const MediaPacket& packet = m_queue.at(i);
            if (packet.isData()) {
                m_rebaser.setOrigin(packet.dtsMs);
                break;
            }
        }
    }
    if (!m_muxer->writeHeader(useVideo ? &video : nullptr, useAudio ? &audio : nullptr)) {
        logError("StreamWriter::startOutput %s header failed: %s", m_options.name.c_str(),
                 m_muxer->lastError().c_str());
        fail();
        return OutputStart::Started;
    }
    if (useVideo)
        m_video = video;
    if (useAudio)
        m_audio = audio;
    logInfo("StreamWriter::startOutput %s video=%d (%dx%d) audio=%d (%d Hz, %d ch)", m_options.name.c_str(),
            useVideo ? 1 : 0, video.params.width, video.params.height, useAudio ? 1 : 0, audio.sampleRate,
            audio.channels);
    return OutputStart::Started;
}

void StreamWriter::writeCurrent()
{
    MediaPacket& packet = m_current;
    switch (packet.kind) {
    case PacketKind::VideoConfig: {
        if (!m_muxer->hasVideo())
            return;
        std::string header(packet.bytes.begin(), packet.bytes.end());
        if (header != m_video.avcHeader && header.size() >= 7 && static_cast<uint8_t>(header[0]) == 1) {
            m_pendingVideoExtradata = header;
            m_video.avcHeader = std::move(header);
            m_video.params = packet.params;
        }
        return;
    }
    case PacketKind::AudioConfig: {
        if (!m_muxer->hasAudio())
            return;
        AudioConfig audio;
        if (parseAudioSpecificConfig(packet.bytes.data(), packet.bytes.size(), audio) && audio.asc != m_audio.asc) {
            m_pendingAudioExtradata = audio.asc;
            m_audio = std::move(audio);
        }
        return;
    }
    case PacketKind::Video:
    case PacketKind::Audio: break;
    }

    const bool video = packet.kind == PacketKind::Video;
    if (video ? !m_muxer->hasVideo() : !m_muxer->hasAudio()) {
        if (!m_droppedLateStreamLogged) {
            m_droppedLateStreamLogged = true;
            logWarning("StreamWriter::writeCurrent %s a %s stream came after the output started; its packets "
                       "are left out",
                       m_options.name.c_str(), video ? "video" : "audio");
        }
        return;
    }
    int64_t& lastDts = video ? m_lastVideoDts : m_lastAudioDts;
    const int64_t compositionMs = packet.ptsMs - packet.dtsMs;
    const int64_t dts = std::max(m_rebaser.rebase(packet.dtsMs), lastDts + 1);
    lastDts = dts;
    std::string& pending = video ? m_pendingVideoExtradata : m_pendingAudioExtradata;

    // A stop bounds the write further through the muxer's write limit.
    const uint64_t started = nowNs();
    m_writeStartedNs.store(started, std::memory_order_relaxed);
    const bool ok = m_muxer->write(packet.kind, packet.bytes.data(), packet.bytes.size(), dts, dts + compositionMs,
                                   packet.key, pending.empty() ? nullptr : &pending, m_options.sendTimeoutMs);
    const uint64_t tookNs = nowNs() - started;
    m_writeStartedNs.store(0, std::memory_order_relaxed);
    if (tookNs >= uint64_t(pushlink::tuning::kSlowWriteMs) * kNsPerMs) {
        m_slowWrites.fetch_add(1, std::memory_order_relaxed);
        m_slowWriteMs.fetch_add(static_cast<uint32_t>(tookNs / kNsPerMs), std::memory_order_relaxed);
    }
    if (!ok) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            stopping = m_stopping;
        }
        if (stopping)
            logInfo("StreamWriter::writeCurrent %s stopped while writing: %s after %u ms", m_options.name.c_str(),
                    m_muxer->lastError().c_str(), static_cast<unsigned>(tookNs / kNsPerMs));
        else
            logError("StreamWriter::writeCurrent %s %s after %u ms", m_options.name.c_str(),
                     m_muxer->lastError().c_str(), static_cast<unsigned>(tookNs / kNsPerMs));
        fail();
        return;
    }
    pending.clear();
    m_bytesSent.store(m_muxer->bytesWritten(), std::memory_order_relaxed);
}

void StreamWriter::fail()
{
    if (m_failed.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.clear();
    }
    if (m_callbacks.writeFailed)
        m_callbacks.writeFailed();
}

StreamStats StreamWriter::sample() const
{
    StreamStats stats;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        stats.totalVideoFrames = m_queue.totalVideoFrames();
        stats.droppedVideoFrames = m_queue.droppedVideoFrames();
        stats.congested = m_queue.congested();
    }
    stats.bytesSent = m_bytesSent.load(std::memory_order_relaxed);
    stats.slowWrites = m_slowWrites.load(std::memory_order_relaxed);
    stats.slowWriteMs = m_slowWriteMs.load(std::memory_order_relaxed);
    // A write that is stuck right now counts already.
    const uint64_t started = m_writeStartedNs.load(std::memory_order_relaxed);
    const uint64_t now = nowNs();
    if (started != 0 && now > started && now - started >= uint64_t(pushlink::tuning::kSlowWriteMs) * kNsPerMs) {
        ++stats.slowWrites;
        stats.slowWriteMs += static_cast<uint32_t>((now - started) / kNsPerMs);
    }
    return stats;
}

void StreamWriter::run()
{
    const auto poll = std::chrono::milliseconds(pushlink::tuning::kWriterPollMs);
    for (;;) {
        const uint64_t now = nowNs();
        bool haveWork = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_stopping && (failed() || m_queue.empty() || now >= m_drainDeadlineNs))
                break;
            if (!failed() && m_muxer->headerWritten())
                haveWork = m_queue.pop(m_current);
            else if (!failed())
                haveWork = !m_queue.empty();
            if (!haveWork) {
                m_wake.wait_for(lock, poll);
                continue;
            }
        }
        if (!m_muxer->headerWritten()) {
            const OutputStart start = startOutput();
            // Stopping before any stream could start: nothing to write.
            if (start == OutputStart::Never)
                break;
            if (start == OutputStart::NotYet) {
                std::unique_lock<std::mutex> lock(m_lock);
                if (!m_stopping)
                    m_wake.wait_for(lock, poll);
            }
            continue;
        }
        writeCurrent();
    }
    m_muxer->close(pushlink::tuning::kCloseTimeoutMs);
}
