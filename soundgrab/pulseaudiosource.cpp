/*
 * Records a PulseAudio source or a sink's monitor and hands it out in float blocks of about 10 ms
 * with capture times. GetNextBuffer drives the work: it reopens a lost device, polls the
 * connection, fills m_inputBuffer through readUntilBlock and lends out the front block, which
 * ReleaseBlock then removes. Frames are counted from the stream's start, and m_clock turns the
 * count of the front frame into its stamp. StartCapture just sets a flag, on which a later
 * GetNextBuffer uncorks the stream.
 */
#include "pulseaudiosource.h"

#include "logger.h"
#include "pubfunc.h"
#include "pulsechannels.h"
#include "pulsedevices.h"
#include "soundgrabtuning.h"
#include "timeunits.h"
#include "unicode.h"

#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

using namespace soundgrab::tuning;

namespace {

using kxplat::kNsPerMs;
constexpr wchar_t kDefaultId[] = L"Default";

} // namespace

// The callbacks go first because the overflow one holds a pointer to the source, which may be on
// its way out while the server connection lives on.
void PulseAudioSource::StreamClose::operator()(pa_stream* stream) const
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

std::unique_ptr<PulseAudioSource> createDeviceSource(bool isMic, const std::wstring& deviceId,
                                                     std::shared_ptr<PulseConnection> connection,
                                                     WithoutServer withoutServer)
{
    auto source = std::make_unique<PulseAudioSource>(std::move(connection));
    switch (source->Initialize(isMic, deviceId)) {
    case PulseAudioSource::Opened::Yes: return source;
    case PulseAudioSource::Opened::NoServer:
        // Retry covers a missing server alone: the source is returned without a stream and
        // GetNextBuffer keeps trying. A device that fails to open on a running server gives null
        // either way.
        if (withoutServer == WithoutServer::Retry) {
            source->waitForServer();
            return source;
        }
        return nullptr;
    case PulseAudioSource::Opened::No: break;
    }
    return nullptr;
}

PulseAudioSource::PulseAudioSource(std::shared_ptr<PulseConnection> connection, unsigned queueCapacity)
    : AudioSource(queueCapacity), m_pulse(connection ? std::move(connection) : std::make_shared<PulseConnection>())
{
}

PulseAudioSource::~PulseAudioSource()
{
    // The stream goes before the connection it belongs to.
    m_stream.reset();
}

PulseAudioSource::Opened PulseAudioSource::Initialize(bool isMic, const std::wstring& deviceId)
{
    m_isMic = isMic;
    m_deviceId = deviceId;
    std::string error;
    // The connection may be shared and already up, so it is connected just when it is not ready.
    if (!m_pulse->isReady() && !m_pulse->connect(kPulseOpenTimeoutMs, &error)) {
        logWarning("PulseAudioSource::Initialize PulseAudioSource::Initialize(%d): Could not connect to the sound "
                   "server = %s",
                   isMic ? 1 : 0, error.c_str());
        return Opened::NoServer;
    }
    return reinitialize() ? Opened::Yes : Opened::No;
}

void PulseAudioSource::waitForServer()
{
    m_stream.reset();
    m_pulse->disconnect();
    // Puts GetNextBuffer on its retry path; the time noted next makes the first retry wait a full
    // interval.
    m_lost = true;
    m_lastRetryMs = pubfunc::getQPCTimeMS();
    // The real name is learnt by reinitialize, so until then the log lines need a stand-by name.
    if (m_deviceName.empty())
        m_deviceName = m_isMic ? L"Microphone" : L"System sound";
    logInfo("PulseAudioSource::waitForServer no sound server for '%s': it is tried again every %u ms",
            kxplat::wideToUtf8(m_deviceName).c_str(), static_cast<unsigned>(kDeviceRetryMs));
}

bool PulseAudioSource::reinitialize()
{
    // m_lost is still set while GetNextBuffer retries, so repeated failures do not fill the log.
    // It is cleared at the very end, which leaves the source in its retry state if any step fails.
    const bool quiet = m_lost;
    const int mic = m_isMic ? 1 : 0;
    m_stream.reset();
    if (!m_pulse->isReady()) {
        std::string error;
        if (!m_pulse->connect(kPulseOpenTimeoutMs, &error)) {
            if (!quiet)
                logWarning("PulseAudioSource::_reinitialize PulseAudioSource::Initialize(%d): Could not connect to "
                           "the sound server = %s",
                           mic, error.c_str());
            return false;
        }
    }

    // 1. The device: a source for the microphone, a sink's monitor for the
    //    system sound.
    const bool isDefault = m_deviceId == kDefaultId;
    const std::string id = kxplat::wideToUtf8(m_deviceId);
    PulseDeviceInfo device;
    const bool found = m_isMic ? pulsedevices::querySource(*m_pulse, isDefault ? "@DEFAULT_SOURCE@" : id, device)
                               : pulsedevices::querySink(*m_pulse, isDefault ? "@DEFAULT_SINK@" : id, device);
    // System sound is recorded from the sink's monitor, so a sink without one cannot be used.
    if (!found || (!m_isMic && device.monitorSource.empty())) {
        if (!quiet)
            logWarning("PulseAudioSource::_reinitialize PulseAudioSource::Initialize(%d): Could not find the device "
                       "'%s' = %s",
                       mic, id.c_str(), m_pulse->lastError().c_str());
        return false;
    }
    const std::string recordFrom = m_isMic ? device.name : device.monitorSource;

    m_deviceName = kxplat::utf8ToWide(device.description);
    if (!quiet) {
        if (m_isMic) {
            logInfo("PulseAudioSource::_reinitialize------------------------------------------");
            logInfo("PulseAudioSource::_reinitialize Using auxilary audio input: %s", device.description.c_str());
        } else {
            logInfo("PulseAudioSource::_reinitialize ------------------------------------------");
            logInfo("PulseAudioSource::_reinitialize Using desktop audio input: %s", device.description.c_str());
        }
    }

    // 2. The format: the device's own rate and layout, as floats.
    if (!pa_sample_spec_valid(&device.spec) || device.map.channels != device.spec.channels) {
        if (!quiet)
            logWarning("PulseAudioSource::_reinitialize PulseAudioSource::Initialize(%d): Unsupported wave format", mic);
        return false;
    }
    pa_channel_map streamMap {};
    // The stream gets streamMap and the audio data gets mask, so the two must describe the same
    // channel order.
    const unsigned mask = pulsechannels::waveMaskFor(device.map, streamMap);
    const pa_sample_spec spec {PA_SAMPLE_FLOAT32NE, device.spec.rate, device.spec.channels};
    m_channels = spec.channels;
    m_rate = spec.rate;
    // Rounded down: 44100 Hz gives 441 frames, 11025 Hz gives 110. The minimum of 1 keeps a block
    // from being empty at rates under 100 Hz.
    m_framesPer10ms = std::max(1u, m_rate / 100);

    // 3. The stream, corked until capture starts. It stays on its device:
    //    the server would move a monitor stream to the default source, and a
    //    lost device is to be noticed and retried ("Default" is looked up
    //    again then).
    m_stream.reset(pa_stream_new(m_pulse->context(), m_isMic ? "Microphone" : "System sound", &spec, &streamMap));
    if (!m_stream) {
        if (!quiet)
            logWarning("PulseAudioSource::_reinitialize PulseAudioSource::Initialize(%d): Could not initialize audio "
                       "client, result = %s",
                       mic, m_pulse->lastError().c_str());
        return false;
    }
    pa_buffer_attr attr {};
    // Sizes are in bytes of the stream's format: 10 ms of 48 kHz stereo floats would be 3840.
    attr.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(kPulseMaxBufferMs * 1000ULL, &spec));
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kPulseFragmentMs * 1000ULL, &spec));
    // The value for the server's default; these three fields matter to playback streams alone.
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    pa_stream_set_overflow_callback(m_stream.get(), &PulseAudioSource::onOverflow, this);
    // No timing updates: the stamps come from when the frames arrive.
    const int flags = PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;
    // Connecting only sends the request, and waitFor runs until the state leaves CREATING. A
    // failed stream leaves it too, so the state is checked again for READY.
    const bool connected =
        pa_stream_connect_record(m_stream.get(), recordFrom.c_str(), &attr, static_cast<pa_stream_flags_t>(flags)) ==
            0 &&
        m_pulse->waitFor([this] { return pa_stream_get_state(m_stream.get()) != PA_STREAM_CREATING; },
                         kPulseOpenTimeoutMs) &&
        pa_stream_get_state(m_stream.get()) == PA_STREAM_READY;
    if (!connected) {
        if (!quiet)
            logWarning("PulseAudioSource::_reinitialize PulseAudioSource::Initialize(%d): Could not initialize audio "
                       "client, result = %s",
                       mic, m_pulse->lastError().c_str());
        m_stream.reset();
        return false;
    }
    // Mirrors PA_STREAM_START_CORKED; uncorkIfWanted relies on it to know there is something to
    // uncork.
    m_corked = true;

    // Room for what is held while the clock model learns, and a burst.
    const size_t twoSeconds = 2 * static_cast<size_t>(m_rate) * m_channels;
    // Counted in samples: 192,000 for 48 kHz stereo. A buffer that is already larger is kept.
    if (m_inputBuffer.size() < twoSeconds)
        m_inputBuffer.resize(twoSeconds);
    m_bufferedSamples = 0;
    // The frame count and the clock start again together, since the model's line is drawn over
    // these counts.
    m_bufferStartFrame = 0;
    // Matches no dispatch count, so the first read of the new stream is not skipped.
    m_drainedAtDispatch = kNotDrained;
    m_clock.reset(m_rate);
    m_overflowed = false;
    InitAudioDataUsing(true, m_channels, m_rate, 32, m_channels * 4, mask);
    m_lost = false;
    return true;
}

void PulseAudioSource::StartCapture()
{
    // Leaves the stream alone, so it may be called while the device is lost. The flag outlasts a
    // reopening, and the new stream is uncorked by it too.
    m_captureWanted.store(true, std::memory_order_release);
}

void PulseAudioSource::StopCapture()
{
    // Cleared before corking, so that a later uncorkIfWanted does not start the stream again.
    m_captureWanted.store(false, std::memory_order_release);
    if (m_stream && !m_corked && streamIsGood()) {
        m_pulse->waitOperation(pa_stream_cork(m_stream.get(), 1, nullptr, nullptr), kPulseOpenTimeoutMs);
        m_corked = true;
    }
}

void PulseAudioSource::uncorkIfWanted()
{
    if (!m_corked || !m_captureWanted.load(std::memory_order_acquire))
        return;
    // Nobody waits for the answer here; dropping the reference does not cancel the request.
    if (pa_operation* op = pa_stream_cork(m_stream.get(), 0, nullptr, nullptr))
        pa_operation_unref(op);
    m_corked = false;
}

bool PulseAudioSource::streamIsGood() const
{
    return m_pulse->isReady() && m_stream && pa_stream_get_state(m_stream.get()) == PA_STREAM_READY;
}

void PulseAudioSource::markLost()
{
    // The stream goes before its connection. A connection that still works is kept, because
    // another source may share it.
    m_stream.reset();
    if (!m_pulse->isReady())
        m_pulse->disconnect();
    m_lost = true;
    // What was buffered is given up, as its frame numbers belong to the old stream.
    m_bufferedSamples = 0;
    m_lastRetryMs = pubfunc::getQPCTimeMS();
    logInfo("PulseAudioSource::GetNextBuffer Audio device '%s' has been lost, attempting to reinitialize",
            kxplat::wideToUtf8(m_deviceName).c_str());
}

void PulseAudioSource::onOverflow(pa_stream* /*stream*/, void* self)
{
    // Just a note: readUntilBlock acts on it at the next packet, where the clock can start again
    // from that packet's frames.
    static_cast<PulseAudioSource*>(self)->m_overflowed = true;
}

void PulseAudioSource::logOverflow()
{
    if (!m_overflowLog.allow(pubfunc::getQPCTimeMS()))
        return;
    logWarning("PulseAudioSource::GetNextBuffer the sound server dropped sound of '%s' that was not read in time "
               "(%u more times since the last such line)",
               kxplat::wideToUtf8(m_deviceName).c_str(), m_overflowLog.heldBackBefore());
}

bool PulseAudioSource::GetNextBuffer(void** data, unsigned* frames, uint64_t* stampNs)
{
    if (m_lost) {
        const uint64_t now = pubfunc::getQPCTimeMS();
        if (now - m_lastRetryMs <= kDeviceRetryMs)
            return false;
        if (reinitialize()) {
            logInfo("PulseAudioSource::GetNextBuffer Device '%s' reacquired.", kxplat::wideToUtf8(m_deviceName).c_str());
            uncorkIfWanted();
        }
        // Noted after success and failure alike. No block is returned even when the device is
        // back, since the new stream has nothing buffered yet.
        m_lastRetryMs = now;
        return false;
    }

    if (!streamIsGood()) {
        markLost();
        return false;
    }
    const size_t blockSamples = static_cast<size_t>(m_framesPer10ms) * m_channels;
    // Until the clock model has seen a whole window, what comes is held:
    // the first reads of a stream may come late, and the model learns when
    // its frames were captured only from the least delayed of them.
    const bool holding = !m_clock.settled();
    // What came from the server serves first. It is looked at again only
    // once a poll interval, for this source and the one that shares its
    // connection: the audio thread asks several times each pass, and every
    // look costs a handful of system calls.
    if (holding || (m_bufferedSamples < blockSamples && !readUntilBlock(false))) {
        // Polling is what brings in new frames and state changes, so the stream is checked once
        // more after it.
        m_pulse->poll(pubfunc::getQPCTimeNS(), uint64_t(kPulsePollIntervalMs) * kNsPerMs);
        if (!streamIsGood()) {
            markLost();
            return false;
        }
        uncorkIfWanted();
        // While the clock learns, every packet is read even when a block is complete, so that the
        // model sees each arrival. The frames pile up in m_inputBuffer and are handed out once it
        // has settled.
        if (holding)
            readUntilBlock(true);
        // Asks the clock anew instead of using holding: the read just made may have completed its
        // first window.
        if (!m_clock.settled() || (m_bufferedSamples < blockSamples && !readUntilBlock(false)))
            return false;
    }

    *data = m_inputBuffer.data();
    *frames = m_framesPer10ms;
    *stampNs = m_clock.stampNs(m_bufferStartFrame);
    // The block stays at the front until ReleaseBlock, and data points into m_inputBuffer, so it
    // must be used before a further read can move or resize that buffer.
    return true;
}

// True once a full block is buffered. With everything set the loop has no such end and leaves with
// false when nothing is left, which is why that caller ignores the result.
bool PulseAudioSource::readUntilBlock(bool everything)
{
    // The stream was found empty and nothing has been dispatched since, so there can be nothing
    // new to read.
    if (m_drainedAtDispatch == m_pulse->dispatches())
        return false;
    pa_stream* stream = m_stream.get();
    // Nothing comes in while the packets are read: what is readable now
    // shrinks by each packet taken.
    size_t readable = pa_stream_readable_size(stream);
    if (readable == static_cast<size_t>(-1)) {
        logWarning("PulseAudioSource::GetNextBuffer PulseAudioSource::GetBuffer: GetNextPacketSize failed, "
                   "result = %s",
                   m_pulse->lastError().c_str());
        return false;
    }
    const size_t blockSamples = static_cast<size_t>(m_framesPer10ms) * m_channels;
    while (everything || m_bufferedSamples < blockSamples) {
        if (readable == 0) {
            m_drainedAtDispatch = m_pulse->dispatches();
            return false;  // what is buffered stays for the next call
        }
        const void* packet = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &packet, &bytes) < 0) {
            logWarning("PulseAudioSource::GetNextBuffer PulseAudioSource::GetBuffer: GetBuffer failed, result = %s",
                       m_pulse->lastError().c_str());
            return false;
        }
        // No bytes means an empty stream, and then there is nothing to drop. A hole has a null
        // packet but a size, and is handled below.
        if (bytes == 0)
            return false;

        // The frames after a loss in the server belong to a later time than
        // their count says: the clock model starts again from them.
        if (m_overflowed) {
            m_overflowed = false;
            logOverflow();
            // The clock is unsettled again after this, so GetNextBuffer goes back to holding
            // blocks until a new window has been seen.
            m_clock.reset(m_rate);
        }
        // Everything there to read now was captured before now.
        const uint64_t packetFrame = m_bufferStartFrame + m_bufferedSamples / m_channels;
        // readable still includes this packet and all behind it. With 960 frames waiting in two
        // packets of 480, the calls get (0, 960) and (480, 480): both say that frame 960 is the
        // end of what was captured.
        m_clock.packetRead(pubfunc::getQPCTimeNS(), packetFrame, readable / (sizeof(float) * m_channels));

        const size_t samples = bytes / sizeof(float);
        if (m_inputBuffer.size() < m_bufferedSamples + samples)
            m_inputBuffer.resize(m_bufferedSamples + samples);
        // Taken after the resize, which may have moved the storage.
        float* end = m_inputBuffer.data() + m_bufferedSamples;
        if (packet)
            std::memcpy(end, packet, samples * sizeof(float));
        else
            std::fill(end, end + samples, 0.0f);  // a hole in the stream is silence
        m_bufferedSamples += samples;
        // The packet's memory belongs to the stream and is gone after the drop, so the copy has to
        // come first.
        pa_stream_drop(stream);
        // Capped because readable is unsigned and would wrap round to a huge count.
        readable -= std::min(readable, bytes);
    }
    return true;
}

void PulseAudioSource::ReleaseBlock()
{
    // A full block of 48 kHz stereo removes 960 samples and moves the start on by 480 frames,
    // which keeps the next stamp right. After markLost nothing is buffered, and the call changes
    // nothing.
    const size_t blockSamples = std::min(m_bufferedSamples, static_cast<size_t>(m_framesPer10ms) * m_channels);
    // The rest moves to the front, where GetNextBuffer expects the next block; the two ranges can
    // overlap, hence memmove.
    std::memmove(m_inputBuffer.data(), m_inputBuffer.data() + blockSamples,
                 (m_bufferedSamples - blockSamples) * sizeof(float));
    m_bufferedSamples -= blockSamples;
    m_bufferStartFrame += blockSamples / m_channels;
}
