#pragma once
// Drives the audio engine: starts and stops capture with the live, passes
// the noise threshold on, and hands every AAC packet to the publisher on the
// engine's audio thread.

#include "engineloader.h"
#include "isoundgrab.h"
#include "sigslot.h"

#include <string>

class Castkit;

class SoundgrabHelper : public sigslot::has_slots {
public:
    explicit SoundgrabHelper(Castkit& castkit);
    ~SoundgrabHelper() override;
    SoundgrabHelper(const SoundgrabHelper&) = delete;
    SoundgrabHelper& operator=(const SoundgrabHelper&) = delete;

    // Loads libsoundgrab.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);
    KxVelvane::ISoundgrab* engine() const { return m_engine.get(); }

    void getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable);
    void setMicVolume(float percent);
    void setDesktopVolume(float percent);

private:
    void onAudioFrame(const KxVelvane::AudioFrameInfo& frame);
    void on_sigLiveStart();
    void on_sigLiveStop();
    void onNoiseThresholdChanged(int threshold);

    Castkit& m_castkit;
    // The packets' header bytes; touched on the audio thread only and
    // rewritten only when they change, so packets cost no allocation.
    std::string m_aacHeader;
    // Declared last: released first, so the engine's threads have stopped
    // before the members they reach go; then its library unloads.
    LoadedEngine<KxVelvane::ISoundgrab> m_engine;
};
