/*
 * Runs the audio engine in step with the live and hands its packets to the publisher. Streams may
 * be opened ahead with prepareCapture; the live's start then begins the capture with the
 * configured devices, and its stop, by error or not, ends it. Packets arrive on the audio thread
 * and go directly to the publisher, while device and threshold settings are read from UIConfigure.
 */
#include "soundgrabhelper.h"

#include "applivedatacenter.h"
#include "castkit.h"
#include "castkittuning.h"
#include "logger.h"
#include "pushlinkhelper.h"
#include "uiconfigure.h"

#include <cstring>

SoundgrabHelper::SoundgrabHelper(Castkit& castkit)
    : EngineHelper(castkit, "soundgrab", "createSoundgrab", EngineLoad::Plain)
{
}

SoundgrabHelper::~SoundgrabHelper()
{
    // No audio packet may reach a helper that is going away.
    releaseEngine();
}

void SoundgrabHelper::loadEngine(const std::wstring& folder)
{
    if (!loadOnce(folder))
        return;
    if (m_engine)
        m_engine->sigAudioFrame.connect(this, &SoundgrabHelper::onAudioFrame);
    AppLiveDataCenter* center = m_castkit.dataCenter();
    center->sigLiveStart.connect(this, &SoundgrabHelper::on_sigLiveStart);
    center->sigLiveStop.connect(this, &SoundgrabHelper::on_sigLiveStop);
    // A live that ends by error stops the sound through the same handler as a normal stop.
    center->sigLiveStopByError.connect(this, &SoundgrabHelper::on_sigLiveStop);
    center->sigNoiseThresholdChanged.connect(this, &SoundgrabHelper::onNoiseThresholdChanged);
}

void SoundgrabHelper::getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    if (m_engine)
        m_engine->getAudioDevices(list, flow, activeOnly, addDisable);
}

void SoundgrabHelper::setMicVolume(float percent)
{
    if (m_engine)
        m_engine->setMicVolume(percent);
}

void SoundgrabHelper::setDesktopVolume(float percent)
{
    if (m_engine)
        m_engine->setDesktopVolume(percent);
}

void SoundgrabHelper::prepareCapture()
{
    // During a live the capture started by on_sigLiveStart is already in use, so nothing is
    // prepared.
    if (!m_engine || m_castkit.dataCenter()->isLive())
        return;
    UIConfigure* settings = m_castkit.settings();
    m_engine->prepareCapture(settings->getSystemDeviceId(), settings->getMicDeviceId());
}

void SoundgrabHelper::releasePrepared()
{
    // Idle, the engine's stop closes what was prepared.
    if (m_engine && !m_castkit.dataCenter()->isLive())
        m_engine->stopCapture();
}

void SoundgrabHelper::onAudioFrame(const KxVelvane::AudioFrameInfo& frame)
{
    PushlinkHelper* publisher = m_castkit.pushlinkHelper();
    if (!publisher)
        return;
    // Lengths are compared first, so memcmp reads only bytes both buffers hold. Before the first
    // packet the stored header is empty, so a non-empty one is copied.
    if (m_aacHeader.size() != frame.headerLen || std::memcmp(m_aacHeader.data(), frame.header, frame.headerLen) != 0)
        m_aacHeader.assign(frame.header, frame.headerLen);
    publisher->sendAudioFrame(m_aacHeader, frame.data, frame.dataLen, static_cast<unsigned int>(frame.timestampMs));
}

void SoundgrabHelper::on_sigLiveStart()
{
    logInfo("SoundgrabHelper::on_sigLiveStart");
    if (!m_engine)
        return;
    UIConfigure* settings = m_castkit.settings();
    // The setting is subtracted from the base, so a higher threshold gives a lower gate value: 26
    // becomes kNoiseGateBase - 26. onNoiseThresholdChanged must use the same formula, or the gate
    // would jump when the setting changes during a live.
    m_engine->startCapture(settings->getSystemDeviceId(), settings->getMicDeviceId(),
                           castkit::tuning::kNoiseGateBase - settings->getNoiseThreshold());
    // The publisher connects after this: the stream header it sends names
    // the sound however late the first packet comes.
    if (PushlinkHelper* publisher = m_castkit.pushlinkHelper())
        publisher->setAudioConfigInfo(m_engine->streamHeader());
}

void SoundgrabHelper::on_sigLiveStop()
{
    if (m_engine)
        m_engine->stopCapture();
}

void SoundgrabHelper::onNoiseThresholdChanged(int threshold)
{
    if (m_engine)
        m_engine->setNoiseGateThreshold(castkit::tuning::kNoiseGateBase - threshold);
}
