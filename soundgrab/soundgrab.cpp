/*
 * Captures the system sound and a microphone and turns them into AAC packets for the listeners of
 * sigAudioFrame. startCapture takes the sources prepareCapture opened, or opens them, builds the
 * encoder and the mixer, and then starts the audio thread. That thread asks the mixer for one
 * block after another, encodes it and emits each finished packet. stopCapture clears m_running and
 * joins the thread before it frees anything, because the thread uses the mixer, the encoder and
 * the header without a lock.
 */
#include "soundgrab.h"

#include "aacencoder.h"
#include "audiodevices.h"
#include "audiomixer.h"
#include "kxcsautolocker.h"
#include "logger.h"
#include "noisegatefilter.h"
#include "proaudioscheduling.h"
#include "pubfunc.h"
#include "pulseaudiosource.h"
#include "pulseconnection.h"
#include "soundgrabtuning.h"
#include "timeunits.h"

#include <pthread.h>

using namespace soundgrab::tuning;

namespace {

// Neither this id nor the next names an endpoint: resolveMicDevice turns this one into an empty id
// and the other into the system's default device.
constexpr wchar_t kDisableId[] = L"Disable";
constexpr wchar_t kDefaultId[] = L"Default";
// What top -H and a profiler show.
constexpr char kAudioThreadName[] = "velvane-audio";

} // namespace

Soundgrab::Soundgrab() = default;

// Stopping also works when nothing was started: the thread is not joinable then and the resets act
// on empty pointers. A thread still joinable at this point would end the process.
Soundgrab::~Soundgrab()
{
    logInfo("Soundgrab::~Soundgrab");
    stopCapture();
}

// The object must come from new, as createSoundgrab makes it, and must not be used after this
// call.
void Soundgrab::release()
{
    logInfo("Soundgrab::release");
    delete this;
}

// An id that a present server does not list means no microphone, not the default one: an unplugged
// "mic-2" gives an empty id. With no server at all "mic-2" is returned as it is, and so is
// "Default".
std::wstring Soundgrab::resolveMicDevice(const std::wstring& micDeviceId)
{
    std::wstring id = micDeviceId;
    AudioDeviceList capture;
    AudioDevices::GetAudioDevices(capture, 1, false, true);
    // A server that answers lists "Default" at least: an empty list means
    // no sound server, and the microphone asked for is tried again until
    // one comes.
    const bool noServer = capture.count == 0;
    bool listed = false;
    for (unsigned i = 0; i < capture.count && !listed; ++i)
        listed = capture.items[i].id == id;
    freeAudioDeviceList(capture);
    if (noServer)
        return id.empty() || id == kDisableId ? std::wstring() : id;
    if (id.empty() || !listed)
        id = kDisableId;

    if (id == kDisableId)
        return {};
    std::wstring defaultId;
    const bool hasDefault = GetDefaultDeviceId(defaultId, 1);
    const bool useDefault = id == kDefaultId;
    logInfo("Soundgrab::startCapture bUseDefault = %d and bHasDefault = %d", useDefault ? 1 : 0, hasDefault ? 1 : 0);
    if (useDefault)
        return hasDefault ? defaultId : std::wstring();
    return id;
}

// The member is weak, so it keeps no connection alive by itself: once the last holder is gone, the
// next call makes a new one.
std::shared_ptr<PulseConnection> Soundgrab::soundServer()
{
    std::shared_ptr<PulseConnection> connection = m_soundServer.lock();
    if (!connection) {
        connection = std::make_shared<PulseConnection>();
        m_soundServer = connection;
    }
    return connection;
}

bool Soundgrab::prepare(PreparedSource& prepared, bool isMic, const std::wstring& deviceId)
{
    if (prepared.source && prepared.deviceId == deviceId)
        return true;
    // The old stream is closed before another is opened. The id is noted even if opening fails,
    // but the test above also wants a source, so the next call tries again.
    prepared.source.reset();
    prepared.deviceId = deviceId;
    if (!deviceId.empty())
        prepared.source = createDeviceSource(isMic, deviceId, soundServer());
    return prepared.source != nullptr;
}

std::unique_ptr<PulseAudioSource> Soundgrab::takeOrOpen(PreparedSource& prepared, bool isMic,
                                                         const std::wstring& deviceId)
{
    std::unique_ptr<PulseAudioSource> source;
    if (prepared.source && prepared.deviceId == deviceId)
        source = std::move(prepared.source);
    // This also closes a stream that was prepared for another device, before a new one is opened
    // below.
    prepared = PreparedSource{};
    // A sound server that is not there yet is tried again during the live.
    return source ? std::move(source)
                  : createDeviceSource(isMic, deviceId, soundServer(), WithoutServer::Retry);
}

void Soundgrab::prepareCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId)
{
    // soundServer() belongs to this thread only while the audio thread does not run, so nothing is
    // prepared during a capture.
    if (m_started)
        return;
    const bool desktop = prepare(m_preparedDesktop, false, systemDeviceId);
    const std::wstring micId = resolveMicDevice(micDeviceId);
    const bool mic = prepare(m_preparedMic, true, micId);
    logInfo("Soundgrab::prepareCapture system sound %s, microphone %s", desktop ? "opened" : "not opened",
            micId.empty() ? "none" : mic ? "opened" : "not opened");
}

void Soundgrab::startCapture(const std::wstring& systemDeviceId, const std::wstring& micDeviceId, int noiseGateValue)
{
    if (m_started)
        return;
    m_started = true;

    m_desktopSource = takeOrOpen(m_preparedDesktop, false, systemDeviceId);
    // Lost from the start: its sound server is not there yet.
    const bool desktopIsSilent = !m_desktopSource || m_desktopSource->isLost();
    if (desktopIsSilent)
        logError("Soundgrab::startCapture Cannot initialize desktop audio sound, more info in the log file.");

    // Resolved anew, since devices may have come or gone since prepareCapture; a different result
    // makes takeOrOpen discard the prepared stream.
    const std::wstring micId = resolveMicDevice(micDeviceId);
    // takeOrOpen is not reached without a microphone, so a stream prepared earlier is closed here.
    if (micId.empty())
        m_preparedMic = PreparedSource{};
    if (!micId.empty()) {
        // The gate exists whenever a microphone was asked for, even when its
        // device does not open.
        m_noiseGate = std::make_unique<NoiseGateFilter>();
        m_noiseGate->SetThreshold(noiseGateValue);
        m_micSource = takeOrOpen(m_preparedMic, true, micId);
        if (m_micSource)
            m_micSource->AddFilter(m_noiseGate.get());
    }
    if (desktopIsSilent) {
        if (m_micSource && !m_micSource->isLost())
            logWarning("Soundgrab::startCapture no system sound: the microphone is captured alone");
        else if (m_desktopSource)
            logWarning("Soundgrab::startCapture no sound server: sending silence until one comes");
        else
            logWarning("Soundgrab::startCapture no system sound and no microphone: sending silence");
    }

    m_encoder = createAACEncoder(kAacBitrateKbps);
    EncodedPacket header;
    // The pointer is kept, not a copy of the bytes, so stopCapture drops it together with the
    // encoder.
    m_encoder->GetStreamHeader(header);
    m_headerBytes = header.data;
    m_headerLen = header.length;

    m_mixer = std::make_unique<AudioMixer>();
    // The mixer gets plain pointers, null for a missing source; ownership stays here.
    m_mixer->setSources(m_desktopSource.get(), m_micSource.get());

    // Must be set before the thread exists: its loop tests the flag first and would otherwise go
    // straight to the ending.
    m_running.store(true);
    logInfo("Soundgrab::startCapture start mainAudioThread");
    m_thread = std::thread(&Soundgrab::mainAudioThread, this);
    if (m_desktopSource)
        m_desktopSource->StartCapture();
    if (m_micSource)
        m_micSource->StartCapture();
}

void Soundgrab::stopCapture()
{
    m_started = false;
    m_running.store(false);
    // This can block for about a second: the thread waits up to 1010 ms for late sound before it
    // mixes the remaining blocks without it.
    if (m_thread.joinable())
        m_thread.join();
    // The source holds a plain pointer to the gate, so the gate is taken out of it before it is
    // destroyed.
    if (m_noiseGate) {
        if (m_micSource)
            m_micSource->RemoveFilter(m_noiseGate.get());
        m_noiseGate.reset();
    }
    if (m_micSource) {
        m_micSource->StopCapture();
        m_micSource.reset();
    }
    if (m_desktopSource) {
        m_desktopSource->StopCapture();
        m_desktopSource.reset();
    }
    m_preparedDesktop = PreparedSource{};
    m_preparedMic = PreparedSource{};
    m_mixer.reset();
    m_encoder.reset();
    m_headerBytes = nullptr;
    m_headerLen = 0;
}

// Returns a copy that outlives the encoder; the explicit length keeps zero bytes in the header.
std::string Soundgrab::streamHeader()
{
    return m_headerBytes ? std::string(m_headerBytes, m_headerLen) : std::string();
}

void Soundgrab::mainAudioThread()
{
    ::pthread_setname_np(::pthread_self(), kAudioThreadName);
    ProAudioScheduling scheduling;
    m_mixer->reset(pubfunc::getQPCTimeNS());
    while (m_running.load(std::memory_order_acquire)) {
        const float desktopGain = m_desktopVolume.load(std::memory_order_relaxed);
        const float micGain = m_micVolume.load(std::memory_order_relaxed);
        // There is no pause after a ready block, so a backlog is worked off in one go.
        if (!m_mixer->isBlockReady(desktopGain, micGain, pubfunc::getQPCTimeNS())) {
            pubfunc::OSSleep(kIdleSleepMs);
            continue;
        }
        encodeNextBlock();
    }
    // The live ends with its picture: the blocks up to now go out, with the
    // sound still on its way to them waited for as during the live (the
    // mix's delay, at most kMaxSourceWaitMs), then the sound the encoder
    // still holds (two frames, about 46 ms).
    const uint64_t endNs = pubfunc::getQPCTimeNS();
    const uint64_t endStamp = endNs / kxplat::kNsPerMs;
    const uint64_t giveUpNs = endNs + (kMaxSourceWaitMs + kBlockMs) * kxplat::kNsPerMs;
    // Whole blocks only: with endStamp 12345 the block at 12330 goes out, as it ends at 12340,
    // while the one at 12340 would end at 12350 and is left.
    while (m_mixer->nextBlockStamp() + kBlockMs <= endStamp) {
        const uint64_t nowNs = pubfunc::getQPCTimeNS();
        const AudioMixer::Phase phase = nowNs < giveUpNs ? AudioMixer::Phase::Ending : AudioMixer::Phase::Now;
        if (m_mixer->isBlockReady(m_desktopVolume.load(std::memory_order_relaxed),
                                  m_micVolume.load(std::memory_order_relaxed), nowNs, phase))
            encodeNextBlock();
        else
            pubfunc::OSSleep(kIdleSleepMs);
    }
    m_mixer->finish();
    EncodedPacket packet;
    uint64_t stamp = 0;
    while (m_encoder->FlushPacket(packet, stamp))
        emitPacket(packet, stamp);
    m_delays.flush(pubfunc::getQPCTimeMS());
}

void Soundgrab::encodeNextBlock()
{
    float* mixed = nullptr;
    uint64_t stamp = 0;
    if (!m_mixer->mixNextBlock(mixed, stamp))
        return;
    EncodedPacket packet;
    // A packet needs 1024 frames and a block brings 441, so most calls yield none and a packet
    // comes every second or third block.
    if (m_encoder->EncodeBlock(mixed, kBlockFrames, packet, stamp))
        emitPacket(packet, stamp);
}

void Soundgrab::emitPacket(const EncodedPacket& packet, uint64_t stamp)
{
    // Taken before the lock and the emit, so the time the listeners need does not count towards
    // this packet's delay.
    m_delays.packetSent(stamp, pubfunc::getQPCTimeMS());
    KxCSAutoLocker lock(&m_emitLock);
    KxVelvane::AudioFrameInfo info;
    info.header = m_headerBytes;
    info.headerLen = m_headerLen;
    info.data = packet.data;
    info.dataLen = packet.length;
    info.timestampMs = stamp;
    sigAudioFrame.emit(info);
}

void Soundgrab::getAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    AudioDevices::GetAudioDevices(list, flow, activeOnly, addDisable);
}

// 100 leaves the sound as it is, 50 halves it and 150 amplifies it by 1.5.
void Soundgrab::setMicVolume(float percent)
{
    m_micVolume.store(percent / 100.0f, std::memory_order_relaxed);
}

void Soundgrab::setDesktopVolume(float percent)
{
    m_desktopVolume.store(percent / 100.0f, std::memory_order_relaxed);
}

// Without a microphone there is no gate and the value is dropped; startCapture brings its own.
void Soundgrab::setNoiseGateThreshold(int value)
{
    if (m_noiseGate)
        m_noiseGate->SetThreshold(value);
}
