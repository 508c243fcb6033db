#pragma once
// Drives the audio engine: prepares the capture with the desktop live,
// starts and stops it with the live, passes
// the noise threshold on, and hands every AAC packet to the publisher on the
// engine's audio thread.

#include "enginehelper.h"
#include "isoundgrab.h"

#include <string>

class SoundgrabHelper : public EngineHelper<KxVelvane::ISoundgrab> {
public:
    explicit SoundgrabHelper(Castkit& castkit);
    ~SoundgrabHelper() override;

    // Loads libsoundgrab.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);

    void getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable);
    void setMicVolume(float percent);
    void setDesktopVolume(float percent);
    // A desktop live is being prepared: the configured devices' streams are
    // opened now, so the sound that plays when the live starts is in it.
    void prepareCapture();
    // The desktop live was given up before it started.
    void releasePrepared();

private:
    void onAudioFrame(const KxVelvane::AudioFrameInfo& frame);
    void on_sigLiveStart();
    void on_sigLiveStop();
    void onNoiseThresholdChanged(int threshold);

    // The packets' header bytes; touched on the audio thread only and
    // rewritten only when they change, so packets cost no allocation.
    std::string m_aacHeader;
};
