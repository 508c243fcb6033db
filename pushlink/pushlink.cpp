/*
 * Takes encoded video and AAC audio and feeds them to two independent outputs, an RTMP link and a
 * local FLV recording. Configs and frames are checked here, then queued with each output's
 * StreamWriter, whose own thread does the muxing and I/O. Both outputs share one lock, which is
 * released while an output opens, drains or stops, so a slow server does not hold up the threads
 * that push frames. Each output gets an id, and bumping the counter silences the callback of a
 * retired one. init() loads the settings and starts the reporter thread; without it the built-in
 * limits apply and no figures are emitted.
 */
#include "pushlink.h"

#include "avlogredactor.h"
#include "flvmuxer.h"
#include "logger.h"
#include "logredaction.h"
#include "pubfunc.h"
#include "pushaddress.h"
#include "pushlinktuning.h"
#include "recordfilename.h"
#include "recordstatus.h"
#include "timeunits.h"
#include "unicode.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

constexpr uint8_t kFlvAacTag = 0xAF;
constexpr uint8_t kAacSequenceHeader = 0x00;
constexpr uint8_t kAacRaw = 0x01;
// The two FLV AAC tag bytes in front of the header and of each frame.
constexpr size_t kFlvAacTagBytes = 2;
// A video frame holds at least one NAL unit: its 4-byte length and its
// header byte.
constexpr unsigned kMinVideoFrameBytes = 5;
// What top -H and a profiler show.
constexpr char kLinkThreadName[] = "velvane-publish";
constexpr char kRecordThreadName[] = "velvane-record";
constexpr char kReporterThreadName[] = "velvane-pubstat";

// The AudioSpecificConfig inside an FLV AAC header (0xAF 0x00 + config of at
// least two bytes); false for anything else.
bool readFlvAacHeader(const std::string& header, const uint8_t*& asc, size_t& ascSize)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());
    // The size is tested first, so a short header is not read past its end. The bytes AF 00 12 10
    // pass and leave a config of two bytes, 12 10.
    if (header.size() < kFlvAacTagBytes + 2 || bytes[0] != kFlvAacTag || bytes[1] != kAacSequenceHeader)
        return false;
    // Points into the header string: valid only while that string lives unchanged.
    asc = bytes + kFlvAacTagBytes;
    ascSize = header.size() - kFlvAacTagBytes;
    return true;
}

// A peer that closes the socket must give a write error, not end the process.
void ignoreSigpipe()
{
    struct sigaction current{};
    // Only the default action is replaced; a handler the host program installed stays in force.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

unsigned msSince(uint64_t startNs)
{
    return static_cast<unsigned>((pubfunc::getQPCTimeNS() - startNs) / kxplat::kNsPerMs);
}

} // namespace

// PushlinkSettings has no initialisers of its own, so these values keep m_settings defined until
// init() loads the configured ones.
Pushlink::Pushlink() : m_settings{pushlink::tuning::kDefaultConnectTimeoutMs, pushlink::tuning::kDefaultSendTimeoutMs,
                                  pushlink::tuning::kDefaultQueueLimitMs}
{
}

// The reporter goes first, as it samples the link and emits this object's signals. The redactor
// goes last, because stopping the outputs can still log.
Pushlink::~Pushlink()
{
    *m_reporterStop.lock() = true;
    // The flag was set under the lock the reporter tests it with, so this wake-up cannot fall
    // between its test and its sleep.
    m_reporterWake.notify_all();
    if (m_reporter.joinable())
        m_reporter.join();
    disconnect();
    stopRecord();
    if (m_initialised)
        AvLogRedactor::instance().uninstall();
}

void Pushlink::init()
{
    // A second run would assign to a thread that is still joinable, which ends the process.
    if (m_initialised)
        return;
    m_initialised = true;
    ignoreSigpipe();
    AvLogRedactor::instance().install();
    m_settings = PushlinkSettings::load();
    m_reporter = std::thread(&Pushlink::reportLoop, this);
    logInfo("Pushlink::init connectTimeoutMs=%d sendTimeoutMs=%d queueLimitMs=%d", m_settings.connectTimeoutMs,
            m_settings.sendTimeoutMs, m_settings.queueLimitMs);
}

void Pushlink::release()
{
    logInfo("Pushlink::release");
    // The object must come from new, as createPushlink() makes it, and no member may be touched
    // afterwards. Called on the reporter or a writer thread, this would make that thread join
    // itself.
    delete this;
}

// The callback runs on the writer's thread and works with atomics instead of m_outputs, so it does
// not wait for a thread that is pushing a frame.
StreamWriterCallbacks Pushlink::linkCallbacks(uint64_t linkId)
{
    StreamWriterCallbacks callbacks;
    callbacks.failed = [this, linkId](const StreamFailure& failure) {
        // disconnect() bumps the counter before it stops the writer. With link 5 current it
        // becomes 6, so a write cut short by that stop is not reported as a lost connection.
        if (m_linkId.load() != linkId)
            return;
        m_ready.store(false);
        logError("Pushlink::onLinkBroken the connection is lost: %s",
                 AvLogRedactor::instance().redact(failure.reason).c_str());
        sigLinkBroken.emit();
    };
    return callbacks;
}

// The caller holds the outputs lock and has emptied the slot. Otherwise the final move would
// destroy the old writer and join its thread under the lock.
void Pushlink::install(Outputs& outputs, std::unique_ptr<StreamWriter>& slot, std::unique_ptr<StreamWriter> writer)
{
    if (outputs.videoConfig.valid())
        writer->pushVideoConfig(outputs.videoConfig);
    if (outputs.audioConfig.valid())
        writer->pushAudioConfig(outputs.audioConfig);
    slot = std::move(writer);
}

void Pushlink::reportLoop()
{
    ::pthread_setname_np(::pthread_self(), kReporterThreadName);
    LinkReport last;
    for (;;) {
        {
            auto stop = m_reporterStop.lock();
            m_reporterWake.wait_for(stop.lock(), std::chrono::milliseconds(pushlink::tuning::kStatsIntervalMs),
                                    [&stop] { return *stop; });
            if (*stop)
                return;
        }
        // Runs with the stop lock released, so the destructor can set the flag while the signals'
        // receivers are still busy.
        report(last);
    }
}

// Turns the link's running totals into changes since the last report. The bitrate goes out each
// time, the other figures only when they differ. Only the reporter thread uses `last`, so it needs
// no lock.
void Pushlink::report(LinkReport& last)
{
    StreamStats stats;
    uint64_t linkId = 0;
    {
        const auto outputs = m_outputs.lock();
        if (!outputs->link || outputs->link->failed())
            return;
        stats = outputs->link->sample();
        // connect() and disconnect() change the id while the slot is empty, so under this lock it
        // belongs to the link just sampled.
        linkId = m_linkId.load();
    }
    const uint64_t now = pubfunc::getQPCTimeNS();
    if (linkId != last.linkId) {
        // A new connection: its figures start from zero.
        last = LinkReport{};
        last.linkId = linkId;
        // A link's first sample counts as one full interval, so a link a few milliseconds old does
        // not show a huge bitrate.
        last.sampledNs = now - uint64_t(pushlink::tuning::kStatsIntervalMs) * kxplat::kNsPerMs;
    }
    const uint64_t elapsedNs = now - last.sampledNs;
    const int64_t bytes = stats.bytesSent - last.bytesSent;
    constexpr int64_t kBitsPerKbit = 1000;
    // Multiplying before dividing keeps the precision: 250000 bytes in 1000 ms give 2000 kbit/s.
    // Two samples with the same time give 0 instead of a division by zero.
    const auto kbps = static_cast<unsigned>(
        elapsedNs ? bytes * 8 * int64_t(kxplat::kNsPerSecond / kBitsPerKbit) / int64_t(elapsedNs) : 0);
    last.bytesSent = stats.bytesSent;
    last.sampledNs = now;

    sigBitrate.emit(kbps);
    if (stats.droppedVideoFrames != last.dropped) {
        last.dropped = stats.droppedVideoFrames;
        sigDropFrames.emit(stats.droppedVideoFrames, stats.totalVideoFrames);
    }
    // sample() already counts a write that is still stuck, so the warning comes while the socket
    // blocks, not only once it is free.
    if (stats.slowWrites != last.slowWrites) {
        last.slowWrites = stats.slowWrites;
        sigSocketBlockCalc.emit(stats.slowWrites, stats.slowWriteMs);
    }
    if (stats.congested != last.congested) {
        last.congested = stats.congested;
        sigSocketBlockStatus.emit(stats.congested ? 1 : 0);
    }
}

// Opens the link on the calling thread, which waits here for the handshake. The address and code
// are checked before anything touches the network.
bool Pushlink::connect(const std::string& url, const std::string& code)
{
    // The old link goes first, whatever comes of the new one: after a false return there is no
    // link.
    disconnect();
    if (url.empty()) {
        logError("Pushlink::connect no push address");
        return false;
    }
    // The platform's reply names the address: nothing but an RTMP publish
    // reaches libavformat. The code is a secret: neither is logged whole.
    const PushAddressCheck check = checkPushAddress(url);
    if (!check.accepted) {
        logError("Pushlink::connect refused a push address of scheme '%s': only an RTMP address with a host is "
                 "published to",
                 check.scheme.c_str());
        return false;
    }
    if (!isSoundPushCode(code)) {
        logError("Pushlink::connect refused a push code of %zu bytes: it holds blanks or control characters, or "
                 "is longer than %zu",
                 code.size(), pushlink::tuning::kMaxPushCodeBytes);
        return false;
    }
    std::string address = url;
    // An address ending in "live" and one ending in "live/" both give "live/" plus the code. An
    // empty code leaves the address as it is. back() is defined because an empty address was
    // refused above.
    if (!code.empty()) {
        if (address.back() != '/')
            address += '/';
        address += code;
    }
    // Set before open(), so that what is logged while connecting is already redacted.
    AvLogRedactor::instance().setSecret(code);
    const std::string shownUrl = redactUrl(url);
    const uint64_t startedNs = pubfunc::getQPCTimeNS();

    auto muxer = std::make_unique<FlvMuxer>();
    {
        auto outputs = m_outputs.lock();
        // The flag is not cleared here: each connect is refused until setConnectAborted(false) is
        // called.
        if (outputs->connectAborted) {
            logInfo("Pushlink::connect url=%s stopped before it began", shownUrl.c_str());
            return false;
        }
        // The raw pointer outlives the move of the muxer into the writer, since only the ownership
        // moves. It is cleared under the lock before either can be destroyed.
        outputs->connecting = muxer.get();
    }
    std::string error;
    // Opened without the lock, so that frames still reach the recording and an abort can get in.
    const bool opened = muxer->open(address, FlvMuxer::Target::Rtmp, m_settings.connectTimeoutMs, error);
    std::unique_ptr<StreamWriter> writer;
    if (opened) {
        // The id is counted up before the writer starts, so that a failure at its very first write
        // already matches it.
        const uint64_t linkId = m_linkId.fetch_add(1) + 1;
        writer = std::make_unique<StreamWriter>(
            std::move(muxer),
            StreamWriterOptions{"rtmp", m_settings.queueLimitMs, m_settings.sendTimeoutMs, kLinkThreadName},
            linkCallbacks(linkId));
        writer->start();
    }
    bool aborted = false;
    {
        // Installed, and ready, under the lock an abort takes: an abort that
        // came meanwhile leaves no link behind.
        auto outputs = m_outputs.lock();
        outputs->connecting = nullptr;
        aborted = outputs->connectAborted;
        if (writer && !aborted) {
            install(*outputs, outputs->link, std::move(writer));
            m_ready.store(true);
        }
    }
    // Tested before `opened`, because an abort usually makes open() fail: that is logged as a
    // stop, not as an error.
    if (aborted) {
        // A link that was never installed reports nothing as it goes.
        m_linkId.fetch_add(1);
        // Destroying the writer aborts its muxer and joins its thread, so it happens outside the
        // lock.
        writer.reset();
        logInfo("Pushlink::connect url=%s stopped after %u ms", shownUrl.c_str(), msSince(startedNs));
        return false;
    }
    if (!opened) {
        logError("Pushlink::connect url=%s failed after %u ms: %s", shownUrl.c_str(), msSince(startedNs),
                 AvLogRedactor::instance().redact(error).c_str());
        return false;
    }
    logInfo("Pushlink::connect url=%s connected in %u ms", shownUrl.c_str(), msSince(startedNs));
    return true;
}

// Meant for another thread than the one waiting in connect(). The lock keeps the muxer alive
// during abort(), as connect() must take it to clear the pointer.
void Pushlink::setConnectAborted(bool aborted)
{
    auto outputs = m_outputs.lock();
    outputs->connectAborted = aborted;
    if (aborted && outputs->connecting)
        outputs->connecting->abort();
}

void Pushlink::disconnect()
{
    std::unique_ptr<StreamWriter> link;
    {
        auto outputs = m_outputs.lock();
        link = std::move(outputs->link);
        m_ready.store(false);
    }
    // With no link this does nothing, so connect() and the destructor can call it unconditionally.
    if (!link)
        return;
    // From here the old link's callbacks stay silent.
    m_linkId.fetch_add(1);
    // A failed link has nothing left worth sending and is cut at once. The slot is already empty,
    // so frames pushed during the drain find no link and return at once.
    link->stop(link->failed() ? 0 : pushlink::tuning::kDisconnectDrainMs);
    // Added after stop(), when the link's count is final.
    m_outputs.lock()->droppedByPastLinks += link->sample().droppedVideoFrames;
    logInfo("Pushlink::disconnect");
}

// A total over all links, so it does not restart with a new connection: 12 frames dropped earlier
// and 3 by the current link give 15.
uint64_t Pushlink::droppedVideoFrames()
{
    const auto outputs = m_outputs.lock();
    return outputs->droppedByPastLinks + (outputs->link ? outputs->link->sample().droppedVideoFrames : 0);
}

bool Pushlink::isReady()
{
    return m_ready.load();
}

void Pushlink::setAVConfigInfo(const std::string& avcHeader, int fps, int bitrateKbps, int width, int height)
{
    VideoConfig config;
    config.avcHeader = avcHeader;
    config.params = VideoParams{fps, bitrateKbps, width, height};
    auto outputs = m_outputs.lock();
    // A bad record leaves the earlier config in force. It is logged once in the object's life, so
    // an encoder that repeats it does not flood the log.
    if (!config.valid()) {
        if (!outputs->badVideoLogged)
            logError("Pushlink::setAVConfigInfo not an AVC decoder configuration record, size=%zu",
                     avcHeader.size());
        outputs->badVideoLogged = true;
        return;
    }
    // Kept even when no output is open, so that one opened later can start with it.
    outputs->videoConfig = config;
    if (outputs->link)
        outputs->link->pushVideoConfig(config);
    if (outputs->recorder)
        outputs->recorder->pushVideoConfig(config);
}

// The result speaks for the link alone: it is false without a connection even when the recording
// took the frame.
bool Pushlink::sendVideoFrame(unsigned char* data, unsigned int length, unsigned int pts, unsigned int dts,
                              bool keyFrame, int /*priority*/, int /*reserved*/)
{
    if (!data || length < kMinVideoFrameBytes)
        return false;
    // One lock spans both pushes, so both outputs get the frames in the same order.
    auto outputs = m_outputs.lock();
    const bool sent = outputs->link && outputs->link->pushVideo(data, length, pts, dts, keyFrame);
    if (outputs->recorder)
        outputs->recorder->pushVideo(data, length, pts, dts, keyFrame);
    return sent;
}

bool Pushlink::sendAudioFrame(const std::string& aacHeader, const char* data, unsigned int length,
                              unsigned int pts)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* asc = nullptr;
    size_t ascSize = 0;
    // Taken before the checks because the logged-once flag lives under it.
    auto outputs = m_outputs.lock();
    // Both buffers carry the FLV AAC tag bytes in front; the muxer adds its own.
    // A frame holds one byte at least.
    if (!readFlvAacHeader(aacHeader, asc, ascSize) || !bytes || length < kFlvAacTagBytes + 1 ||
        bytes[0] != kFlvAacTag || bytes[1] != kAacRaw) {
        if (!outputs->badAudioLogged)
            logError("Pushlink::sendAudioFrame not an FLV AAC packet, headerSize=%zu size=%u", aacHeader.size(),
                     length);
        outputs->badAudioLogged = true;
        return false;
    }
    // Skips the tag bytes: a packet of 258 bytes holds a frame of 256.
    const uint8_t* frame = bytes + kFlvAacTagBytes;
    const size_t frameSize = length - kFlvAacTagBytes;
    // The config goes along with each frame; the writer queues it only when it differs from the
    // last one.
    const bool sent = outputs->link && outputs->link->pushAudio(asc, ascSize, frame, frameSize, pts);
    if (outputs->recorder)
        outputs->recorder->pushAudio(asc, ascSize, frame, frameSize, pts);
    return sent;
}

void Pushlink::startRecord(const std::wstring& folder)
{
    // There is one recording at a time: a running one is closed and its status emitted before the
    // new one starts.
    stopRecord();
    const std::string dir = kxplat::wideToUtf8(folder);
    std::error_code ec;
    std::error_code notFolder;
    // create_directories() also returns false for a folder that exists already, so is_directory()
    // decides. Its separate error code keeps the creation error for the log line.
    if (dir.empty() ||
        (!std::filesystem::create_directories(dir, ec) && !std::filesystem::is_directory(dir, notFolder))) {
        logError("Pushlink::startRecord cannot create folder=%s: %s", dir.c_str(), ec.message().c_str());
        // AVERROR turns the errno value into libav's form, which recordFailure() compares to
        // recognise a full disk.
        sigRecordStatus.emit(recordFailure(AVERROR(ec.value()), KxVelvane::RecordOpenFailed));
        return;
    }
    const std::string path = recordFilePath(dir, std::time(nullptr));
    auto muxer = std::make_unique<FlvMuxer>();
    std::string error;
    // "file:" keeps libav from reading a protocol into the folder name.
    if (!muxer->open("file:" + path, FlvMuxer::Target::File, 0, error)) {
        logError("Pushlink::startRecord cannot open file=%s: %s", path.c_str(), error.c_str());
        sigRecordStatus.emit(recordFailure(muxer->lastErrorCode(), KxVelvane::RecordOpenFailed));
        return;
    }
    const uint64_t recordId = m_recordId.fetch_add(1) + 1;
    StreamWriterCallbacks callbacks;
    // Runs on the writer's thread. The failed writer stays in its slot and refuses packets until
    // stopRecord() removes it.
    callbacks.failed = [this, recordId](const StreamFailure& failure) {
        if (m_recordId.load() != recordId)
            return;
        if (failure.endMissing)
            logError("Pushlink::onRecordFailed %s; the file's end could not be written: it plays up to here, but "
                     "holds no duration",
                     failure.reason.c_str());
        else
            logError("Pushlink::onRecordFailed %s", failure.reason.c_str());
        sigRecordStatus.emit(writeFailure(failure.avError, failure.endMissing));
    };
    // A recording ends at its first failed write: its file is closed at
    // once, while the failure is fresh, and the status says whether the end
    // could be written.
    auto writer = std::make_unique<StreamWriter>(
        std::move(muxer),
        StreamWriterOptions{"record", m_settings.queueLimitMs, 0, kRecordThreadName, OnFailure::Close},
        std::move(callbacks));
    writer->start();
    bool haveVideo = false;
    {
        auto outputs = m_outputs.lock();
        // Read under the lock but acted on after it, so a receiver of the signal may call back
        // into this object.
        haveVideo = outputs->videoConfig.valid();
        install(*outputs, outputs->recorder, std::move(writer));
    }
    m_recordPath = path;
    logInfo("Pushlink::startRecord file=%s", path.c_str());
    sigRecordStatus.emit(KxVelvane::RecordStarted);
    // The file starts at the next key frame: ask for one now, whatever the
    // link does.
    if (haveVideo)
        sigRequestKeyFrame.emit(0);
}

void Pushlink::stopRecord()
{
    std::unique_ptr<StreamWriter> recorder;
    {
        recorder = std::move(m_outputs.lock()->recorder);
    }
    if (!recorder)
        return;
    // A failed trailer or close counts as a failed recording: the writer
    // reports it through its callback before stop() returns.
    recorder->stop(pushlink::tuning::kRecordDrainMs);
    const bool failed = recorder->failed();
    // A recording that never received a stream leaves no empty file behind.
    std::error_code ec;
    // A file without a header is still 0 bytes long. On an error file_size() returns the largest
    // value, so a missing file does not get here.
    if (std::filesystem::file_size(m_recordPath, ec) == 0 && !ec)
        std::filesystem::remove(m_recordPath, ec);
    // Bumped after stop(), unlike in disconnect(), so that a failure to write the file's end is
    // still reported.
    m_recordId.fetch_add(1);
    logInfo("Pushlink::stopRecord failed=%d", failed ? 1 : 0);
    // A failed recording has already emitted its own status; a second one would hide it.
    if (!failed)
        sigRecordStatus.emit(KxVelvane::RecordStopped);
}

void Pushlink::setAudioConfigInfo(const std::string& aacHeader)
{
    AudioConfig config;
    const uint8_t* asc = nullptr;
    size_t ascSize = 0;
    auto outputs = m_outputs.lock();
    // An empty header is accepted and withdraws the declared audio: outputs opened later start
    // without it. A malformed one leaves the earlier config in force.
    if (!aacHeader.empty() &&
        (!readFlvAacHeader(aacHeader, asc, ascSize) || !parseAudioSpecificConfig(asc, ascSize, config))) {
        logError("Pushlink::setAudioConfigInfo not an FLV AAC header, size=%zu", aacHeader.size());
        return;
    }
    outputs->audioConfig = config;
    // Outputs already running are not told of a withdrawal and keep the config they have.
    if (!config.valid())
        return;
    if (outputs->link)
        outputs->link->pushAudioConfig(config);
    if (outputs->recorder)
        outputs->recorder->pushAudioConfig(config);
}
