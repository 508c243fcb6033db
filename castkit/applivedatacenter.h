#pragma once
// The live's shared state: push address and code, the result of the last
// start, and the signals that start, stop and reconfigure the engines.

#include "castkit_global.h"
#include "castkittypes.h"
#include "sigslot.h"

#include <string>

class PushlinkHelper;

class CASTKIT_EXPORT AppLiveDataCenter : public sigslot::has_slots {
public:
    xsignals::signal<void()> sigLiveStart;
    xsignals::signal<void()> sigLiveStop;
    xsignals::signal<void()> sigLiveStopByError;
    xsignals::signal<void()> sigRecordFolderChanged;
    xsignals::signal<void()> sigSettingsChanged;
    xsignals::signal<void(int)> sigNoiseThresholdChanged;
    // A change of the settings did not reach config.ini (the write was
    // refused at the file's bound, the disk is full, the folder read-only).
    // Once until a save succeeds again; the values stay in use meanwhile.
    xsignals::signal<void()> sigSettingsNotSaved;

    AppLiveDataCenter() = default;
    ~AppLiveDataCenter() override;

    // Stores the state, resets the publisher helper's retry count, then
    // emits sigLiveStart, sigLiveStopByError or sigLiveStop.
    void setLiveState(bool live, bool byError);
    bool isLive() const { return m_live; }

    void setPushUrl(const std::string& url) { m_pushUrl = url; }
    std::string getPushUrl() const { return m_pushUrl; }
    // A secret: it goes to the publisher and nowhere else, never to a log.
    void setPushCode(const std::string& code) { m_pushCode = code; }
    std::string getPushCode() const { return m_pushCode; }
    void setCameraOpened(bool opened) { m_cameraOpened = opened; }
    bool isCameraOpened() const { return m_cameraOpened; }
    void setResultCode(int code) { m_resultCode = code; }
    int getResultCode() const { return m_resultCode; }
    void setErrorText(const std::string& text) { m_errorText = text; }
    std::string getErrorText() const { return m_errorText; }

    // The publisher helper registers itself while it lives.
    void setPushlinkHelper(PushlinkHelper* helper) { m_pushlinkHelper = helper; }

private:
    std::string m_pushUrl;
    std::string m_pushCode;
    bool m_live = false;
    bool m_cameraOpened = false;
    int m_resultCode = KxVelvane::StartLiveNoResult;
    std::string m_errorText;
    PushlinkHelper* m_pushlinkHelper = nullptr;
};
