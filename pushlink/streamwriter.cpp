#include "streamwriter.h"

#include "logger.h"
#include "pubfunc.h"
#include "pushlinktuning.h"
#include "timeunits.h"

#include <algorithm>

#include <pthread.h>

namespace {

using kxplat::kNsPerMs;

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
      m_shared(pushlink::tuning::kQueueSlots, m_options.queueLimitMs)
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
        auto shared = m_shared.lock();
        if (!shared->stopping) {
            shared->stopping = true;
            shared->drainDeadlineNs = nowNs() + uint64_t(std::max(drainMs, 0)) * kNsPerMs;
            // A write already stuck on a slow link ends with the drain too,
            // not after its own send time-out.
            m_muxer->limitWritesTo(shared->drainDeadlineNs);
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
        auto shared = m_shared.lock();
        if (shared->stopping || failed())
            return false;
        view.dtsMs = shared->rebaser.extend(dtsMs);
        view.ptsMs = view.dtsMs + std::max(0, static_cast<int32_t>(ptsMs - dtsMs));
        if (shared->firstPushNs == 0)
            shared->firstPushNs = nowNs();
        queued = shared->queue.push(view);
    }
    if (queued)
        m_wake.notify_one();
    return queued;
}

bool StreamWriter::pushAudio(const uint8_t* asc, size_t ascSize, const uint8_t* data, size_t size, uint32_t ptsMs)
{
    bool queued = false;
    {
        auto shared = m_shared.lock();
        if (shared->stopping || failed())
            return false;
        if (!takeAudioConfig(*shared, asc, ascSize))
            return false;
        PacketView view;
        view.kind = PacketKind::Audio;
        view.key = true;
        view.data = data;
        view.size = size;
        view.dtsMs = shared->rebaser.extend(ptsMs);
        view.ptsMs = view.dtsMs;
        if (shared->firstPushNs == 0)
            shared->firstPushNs = nowNs();
        queued = shared->queue.push(view);
    }
    if (queued)
        m_wake.notify_one();
    return queued;
}

void StreamWriter::pushVideoConfig(const VideoConfig& config)
{
    auto shared = m_shared.lock();
    if (shared->stopping || failed() || config.avcHeader == shared->lastAvcHeader)
        return;
    shared->lastAvcHeader = config.avcHeader;
    PacketView view;
    view.kind = PacketKind::VideoConfig;
    view.data = reinterpret_cast<const uint8_t*>(config.avcHeader.data());
    view.size = config.avcHeader.size();
    view.params = config.params;
    shared->queue.push(view);
}

void StreamWriter::pushAudioConfig(const AudioConfig& config)
{
    auto shared = m_shared.lock();
    if (shared->stopping || failed() || !config.valid())
        return;
    takeAudioConfig(*shared, reinterpret_cast<const uint8_t*>(config.asc.data()), config.asc.size());
}

bool StreamWriter::takeAudioConfig(Shared& shared, const uint8_t* asc, size_t ascSize)
{
    if (shared.lastAsc.size() == ascSize && std::equal(asc, asc + ascSize, shared.lastAsc.begin()))
        return true;
    AudioConfig parsed;
    if (!parseAudioSpecificConfig(asc, ascSize, parsed))
        return false;
    shared.lastAsc.assign(reinterpret_cast<const char*>(asc), ascSize);
    PacketView config;
    config.kind = PacketKind::AudioConfig;
    config.data = asc;
    config.size = ascSize;
    shared.queue.push(config);
    return true;
}

std::optional<StreamWriter::OutputStreams> StreamWriter::streamsToStart(const Shared& shared) const
{
    OutputStreams streams;
    bool videoData = false;
    bool audioData = false;
    // Each stream's header is the one of its first packet: the last one
    // queued before it. One queued earlier (the header an output is handed
    // as it opens, kept from an encoder that has closed since) goes with no
    // packet of this output, so it is not the one its header names.
    for (size_t i = 0; i < shared.queue.size(); ++i) {
        const MediaPacket& packet = shared.queue.at(i);
        switch (packet.kind) {
        case PacketKind::VideoConfig:
            if (!videoData) {
                VideoConfig video;
                video.avcHeader.assign(packet.bytes.begin(), packet.bytes.end());
                video.params = packet.params;
                if (video.valid()) {
                    streams.video = std::move(video);
                    streams.useVideo = true;
                }
            }
            break;
        case PacketKind::AudioConfig:
            if (!audioData) {
                AudioConfig audio;
                if (parseAudioSpecificConfig(packet.bytes.data(), packet.bytes.size(), audio)) {
                    streams.audio = std::move(audio);
                    streams.useAudio = true;
                }
            }
            break;
        case PacketKind::Video: videoData = true; break;
        case PacketKind::Audio: audioData = true; break;
        }
    }
    // Both streams named (the sound declared before its first packet): the
    // output opens on its first picture, and the sound joins it in the
    // interleaver as it comes, however late, so that none of this waits in
    // the queue, where it would count as a link falling behind.
    if (streams.useVideo && streams.useAudio && videoData)
        return streams;
    // One stream alone starts once the other had its chance.
    const bool waited =
        shared.stopping || (shared.firstPushNs != 0 &&
                            nowNs() - shared.firstPushNs >= uint64_t(pushlink::tuning::kStreamWaitMs) * kNsPerMs);
    if (waited && ((streams.useVideo && videoData) || (streams.useAudio && audioData)))
        return streams;
    return std::nullopt;
}

StreamWriter::OutputStart StreamWriter::startOutput()
{
    OutputStreams streams;
    {
        auto shared = m_shared.lock();
        // Judged under the same lock as the stop flag, so a stop that lands
        // right after a "not yet" still lets the queued stream start.
        std::optional<OutputStreams> ready = streamsToStart(*shared);
        if (!ready)
            return shared->stopping ? OutputStart::Never : OutputStart::NotYet;
        streams = std::move(*ready);
        // The first packet written becomes 0: FLV refuses any later packet
        // that is older than the first, so older ones are clamped to it.
        // With both streams the output opens on its first picture: sound
        // captured before it is left out, so both start together.
        const MediaPacket* first = nullptr;
        for (size_t i = 0; i < shared->queue.size(); ++i) {
            const MediaPacket& packet = shared->queue.at(i);
            if (!first && packet.isData())
                first = &packet;
            if (streams.useVideo && streams.useAudio && packet.kind == PacketKind::Video) {
                first = &packet;
                m_soundFromMs = packet.ptsMs;
                break;
            }
        }
        if (first)
            shared->rebaser.setOrigin(first->dtsMs);
    }
    if (!m_muxer->writeHeader(streams.useVideo ? &streams.video : nullptr,
                              streams.useAudio ? &streams.audio : nullptr)) {
        logError("StreamWriter::startOutput %s header failed: %s", m_options.name.c_str(),
                 m_muxer->lastError().c_str());
        fail();
        return OutputStart::Started;
    }
    if (streams.useVideo)
        m_video = m_nextVideo = streams.video;
    if (streams.useAudio)
        m_audio = m_nextAudio = streams.audio;
    m_interleaver.setStreams(streams.useVideo, streams.useAudio);
    logInfo("StreamWriter::startOutput %s video=%d (%dx%d) audio=%d (%d Hz, %d ch)", m_options.name.c_str(),
            streams.useVideo ? 1 : 0, streams.video.params.width, streams.video.params.height,
            streams.useAudio ? 1 : 0, streams.audio.sampleRate, streams.audio.channels);
    return OutputStart::Started;
}

void StreamWriter::takeIn(MediaPacket& packet, uint64_t nowNs)
{
    // The output opened on its first picture: sound captured before it is
    // left out, so both start together.
    if (packet.kind == PacketKind::Audio && m_soundFromMs && packet.dtsMs < *m_soundFromMs)
        return;
    // A stream the output does not carry waits for nothing: left out at
    // once, and said so.
    if (packet.isData() && !(packet.kind == PacketKind::Video ? m_muxer->hasVideo() : m_muxer->hasAudio())) {
        writePacket(packet);
        return;
    }
    m_interleaver.take(packet, nowNs);
}

void StreamWriter::writeOut(MediaPacket& packet, const Interleaver::Release& release, uint64_t nowNs)
{
    if (packet.isData()) {
        const bool video = packet.kind == PacketKind::Video;
        WaitFigures& figures = video ? m_videoWaits : m_audioWaits;
        if (release.waited) {
            figures.count.fetch_add(1, std::memory_order_relaxed);
            figures.totalMs.fetch_add(static_cast<uint32_t>(release.heldMs), std::memory_order_relaxed);
            if (static_cast<uint32_t>(release.heldMs) > figures.longestMs.load(std::memory_order_relaxed))
                figures.longestMs.store(static_cast<uint32_t>(release.heldMs), std::memory_order_relaxed);
        }
        noteHoldLimit(video, release, nowNs);
    }
    writePacket(packet);
}

void StreamWriter::noteHoldLimit(bool video, const Interleaver::Release& release, uint64_t nowNs)
{
    bool& behind = video ? m_soundBehind : m_pictureBehind;
    if (!release.pastLimit) {
        behind = false;
        return;
    }
    if (behind)
        return;
    // One line for each time the other stream falls behind, at most one a
    // while: a source that keeps coming and going does not flood the log.
    behind = true;
    ++m_limitEvents;
    const uint64_t intervalNs = uint64_t(pushlink::tuning::kHoldLimitLogIntervalMs) * kNsPerMs;
    if (m_limitLoggedNs != 0 && nowNs - m_limitLoggedNs < intervalNs)
        return;
    const std::string since =
        m_limitEvents > 1 ? " (" + std::to_string(m_limitEvents) + " times since the last line)" : std::string();
    logWarning("StreamWriter::writeOut %s the %s is more than %d ms behind the %s: the %s goes out without waiting "
               "for it any longer%s",
               m_options.name.c_str(), video ? "sound" : "picture", release.holdMs,
               video ? "picture" : "sound", video ? "picture" : "sound", since.c_str());
    m_limitLoggedNs = nowNs;
    m_limitEvents = 0;
}

void StreamWriter::writePacket(MediaPacket& packet)
{
    switch (packet.kind) {
    // A header goes out with the next packet of its stream, in front of it:
    // one that no packet follows, or that the next one replaces first, never
    // goes out.
    case PacketKind::VideoConfig: {
        std::string header(packet.bytes.begin(), packet.bytes.end());
        if (isAvcDecoderConfigurationRecord(header)) {
            m_nextVideo.avcHeader = std::move(header);
            m_nextVideo.params = packet.params;
        }
        return;
    }
    case PacketKind::AudioConfig: {
        AudioConfig audio;
        if (parseAudioSpecificConfig(packet.bytes.data(), packet.bytes.size(), audio))
            m_nextAudio = std::move(audio);
        return;
    }
    case PacketKind::Video:
    case PacketKind::Audio: break;
    }

    const bool video = packet.kind == PacketKind::Video;
    if (video ? !m_muxer->hasVideo() : !m_muxer->hasAudio()) {
        if (!m_droppedLateStreamLogged) {
            m_droppedLateStreamLogged = true;
            logWarning("StreamWriter::writePacket %s a %s stream came after the output started; its packets "
                       "are left out",
                       m_options.name.c_str(), video ? "video" : "audio");
        }
        return;
    }
    int64_t& lastDts = video ? m_lastVideoDts : m_lastAudioDts;
    const int64_t compositionMs = packet.ptsMs - packet.dtsMs;
    const int64_t dts = std::max(m_shared.lock()->rebaser.rebase(packet.dtsMs), lastDts + 1);
    lastDts = dts;
    // The stream's header, when it changed since the output last sent one.
    const std::string& sentHeader = video ? m_video.avcHeader : m_audio.asc;
    const std::string& header = video ? m_nextVideo.avcHeader : m_nextAudio.asc;
    const bool newHeader = !header.empty() && header != sentHeader;

    // A stop bounds the write further through the muxer's write limit.
    const uint64_t started = nowNs();
    m_writeStartedNs.store(started, std::memory_order_relaxed);
    const bool ok = m_muxer->write(packet.kind, packet.bytes.data(), packet.bytes.size(), dts, dts + compositionMs,
                                   packet.key, newHeader ? &header : nullptr, m_options.sendTimeoutMs);
    const uint64_t tookNs = nowNs() - started;
    m_writeStartedNs.store(0, std::memory_order_relaxed);
    if (tookNs >= uint64_t(pushlink::tuning::kSlowWriteMs) * kNsPerMs) {
        m_slowWrites.fetch_add(1, std::memory_order_relaxed);
        m_slowWriteMs.fetch_add(static_cast<uint32_t>(tookNs / kNsPerMs), std::memory_order_relaxed);
    }
    if (!ok) {
        const bool stopping = m_shared.lock()->stopping;
        if (stopping)
            logInfo("StreamWriter::writePacket %s stopped while writing: %s after %u ms", m_options.name.c_str(),
                    m_muxer->lastError().c_str(), static_cast<unsigned>(tookNs / kNsPerMs));
        else
            logError("StreamWriter::writePacket %s %s after %u ms", m_options.name.c_str(),
                     m_muxer->lastError().c_str(), static_cast<unsigned>(tookNs / kNsPerMs));
        fail();
        return;
    }
    if (newHeader && video)
        m_video = m_nextVideo;
    else if (newHeader)
        m_audio = m_nextAudio;
    m_bytesSent.store(m_muxer->bytesWritten(), std::memory_order_relaxed);
}

void StreamWriter::fail()
{
    if (m_failed.exchange(true))
        return;
    m_shared.lock()->queue.clear();
    StreamFailure failure;
    failure.reason = m_muxer->lastError();
    failure.avError = m_muxer->lastErrorCode();
    if (m_options.onFailure == OnFailure::Close && m_muxer->isOpen() &&
        !m_muxer->close(pushlink::tuning::kCloseTimeoutMs))
        logError("StreamWriter::fail %s close failed too: %s", m_options.name.c_str(), m_muxer->lastError().c_str());
    failure.endMissing = !m_muxer->endWritten();
    if (m_callbacks.failed)
        m_callbacks.failed(failure);
}

void StreamWriter::logWaits() const
{
    const auto line = [this](const char* what, const char* forWhat, const WaitFigures& figures) {
        const uint32_t count = figures.count.load(std::memory_order_relaxed);
        if (count == 0)
            return;
        logInfo("StreamWriter::run %s %u %s waited for their %s: %u ms on average, %u ms at most",
                m_options.name.c_str(), count, what, forWhat, figures.totalMs.load(std::memory_order_relaxed) / count,
                figures.longestMs.load(std::memory_order_relaxed));
    };
    line("pictures", "sound", m_videoWaits);
    line("sound packets", "picture", m_audioWaits);
}

StreamStats StreamWriter::sample() const
{
    StreamStats stats;
    {
        const auto shared = m_shared.lock();
        stats.totalVideoFrames = shared->queue.totalVideoFrames();
        stats.droppedVideoFrames = shared->queue.droppedVideoFrames();
        stats.congested = shared->queue.congested();
    }
    stats.bytesSent = m_bytesSent.load(std::memory_order_relaxed);
    stats.slowWrites = m_slowWrites.load(std::memory_order_relaxed);
    stats.slowWriteMs = m_slowWriteMs.load(std::memory_order_relaxed);
    stats.waitedVideoFrames = m_videoWaits.count.load(std::memory_order_relaxed);
    stats.longestVideoWaitMs = m_videoWaits.longestMs.load(std::memory_order_relaxed);
    stats.waitedAudioPackets = m_audioWaits.count.load(std::memory_order_relaxed);
    stats.longestAudioWaitMs = m_audioWaits.longestMs.load(std::memory_order_relaxed);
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
    if (!m_options.threadName.empty())
        ::pthread_setname_np(::pthread_self(), m_options.threadName.c_str());
    const uint64_t pollNs = uint64_t(pushlink::tuning::kWriterPollMs) * kNsPerMs;
    // Stopping, and everything queued taken in: nothing held waits longer.
    bool flush = false;
    for (;;) {
        // What may go out now goes first; only then is the queue taken in,
        // so the queue, not the lines, holds what a slow link leaves behind.
        if (m_muxer->headerWritten() && !failed()) {
            Interleaver::Release release;
            const uint64_t now = nowNs();
            if (m_interleaver.next(m_current, now, flush, &release)) {
                writeOut(m_current, release, now);
                continue;
            }
        }
        bool taken = false;
        {
            auto shared = m_shared.lock();
            const uint64_t now = nowNs();
            if (shared->stopping &&
                (failed() || (shared->queue.empty() && m_interleaver.empty()) || now >= shared->drainDeadlineNs))
                break;
            if (failed() || (!m_muxer->headerWritten() && shared->queue.empty())) {
                m_wake.wait_for(shared.lock(), std::chrono::nanoseconds(pollNs));
                continue;
            }
            if (m_muxer->headerWritten()) {
                taken = shared->queue.pop(m_current);
                flush = shared->stopping && !taken;
                if (!taken && !flush) {
                    // Until a packet comes, or the one held longest may go.
                    const uint64_t limit = m_interleaver.limitReachedNs();
                    const uint64_t waitNs =
                        limit == 0 ? pollNs : limit > now ? std::min(limit - now, pollNs) : kNsPerMs;
                    m_wake.wait_for(shared.lock(), std::chrono::nanoseconds(waitNs));
                }
            }
        }
        if (taken) {
            takeIn(m_current, nowNs());
            continue;
        }
        if (!m_muxer->headerWritten()) {
            const OutputStart start = startOutput();
            // Stopping before any stream could start: nothing to write.
            if (start == OutputStart::Never)
                break;
            if (start == OutputStart::NotYet) {
                auto shared = m_shared.lock();
                if (!shared->stopping)
                    m_wake.wait_for(shared.lock(), std::chrono::nanoseconds(pollNs));
            }
        }
    }
    logWaits();
    // A file whose trailer or close fails lacks its end: that is a failure
    // too, not a clean stop.
    if (!m_muxer->close(pushlink::tuning::kCloseTimeoutMs) && !failed()) {
        logError("StreamWriter::run %s close failed: %s", m_options.name.c_str(), m_muxer->lastError().c_str());
        fail();
    }
}
