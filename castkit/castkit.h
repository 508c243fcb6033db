#pragma once
// The broadcast facade: owns the live data center, the settings store, the
// speed tester and one helper per engine library, and turns the
// application's calls into what the engines must do. One instance per
// process, made by createCastkit on the GUI thread.

#include "castkit_global.h"
#include "icastkit.h"
#include "sigslot.h"

#include <memory>
#include <string>

class AppLiveDataCenter;
class EncoderHelper;
class LensgrabHelper;
class PushlinkHelper;
class ScenemixHelper;
class ScreengrabHelper;
class SoundgrabHelper;
class TestSpeed;
class UIConfigure;

class Castkit final : public KxVelvane::ICastkit, public sigslot::has_slots {
public:
    // The one facade, made (and initialised) on the first call.
    static Castkit* getInstance();

    Castkit(const Castkit&) = delete;
    Castkit& operator=(const Castkit&) = delete;

    void stopLive() override;
    void release() override;
    void startDesktopCapture(const KxVelvane::DesktopStartInfo& info) override;
    void requestStartLiveResp(int respCode, const std::string& errMsg, const std::string& url,
                              const std::string& code) override;
    void requestKeyFrame(int delayMs) override;
    void setPublishInfo(const std::string& url, const std::string& code) override;
    void setViewerCount(int count) override;
    void setLiveInfoResult(int code) override;
    void getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) override;
    void setMicVolume(float percent) override;
    void setDesktopVolume(float percent) override;
    void setConfig(const KxVelvane::LiveSettings& settings) override;
    void getConfig(KxVelvane::LiveSettings& settings) override;
    void showPreview(QGraphicsWidget* parent) override;
    void hidePreview() override;
    void addCameraLayer() override;
    void removeCameraLayers() override;
    void addTextLayer() override;
    void addPictureLayer() override;
    void setFilterWordResult(const std::string& taskId, bool valid) override;
    void setSettingWindowShown(bool shown) override;
    void setPreviewWindowShown(bool shown) override;
    void setGiftWindowShown(bool shown) override;
    void setChatWindowShown(bool shown) override;
    void startUploadSpeedTest(const std::wstring& url) override;
    void stopUploadSpeedTest() override;
    KxVelvane::FrameDrops frameDrops() override;

    // What the helpers reach of one another. Set while the facade
    // initialises, before any engine thread runs.
    AppLiveDataCenter* dataCenter() const { return m_dataCenter.get(); }
    UIConfigure* settings() const { return m_settings.get(); }
    SoundgrabHelper* soundgrabHelper() const { return m_soundgrabHelper.get(); }
    ScreengrabHelper* screengrabHelper() const { return m_screengrabHelper.get(); }
    EncoderHelper* encoderHelper() const { return m_encoderHelper.get(); }
    PushlinkHelper* pushlinkHelper() const { return m_pushlinkHelper.get(); }
    LensgrabHelper* lensgrabHelper() const { return m_lensgrabHelper.get(); }
    ScenemixHelper* scenemixHelper() const { return m_scenemixHelper.get(); }

private:
    Castkit();
    ~Castkit() override;

    void init();
    // Connects the publisher helper's requests to the facade and the engines.
    void connectPublisherNotices();
    void onRequestNewPublishCode();
    void onPublisherKeyFrameRequest(int delayMs);
    void onLocalRecordResult(int status);
    void onUploadBitrate(int kbps);
    void onNetworkTooSlow(int blocked);
    void onUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int bytesPerSecond);
    void onSettingsNotSaved();

    std::unique_ptr<SoundgrabHelper> m_soundgrabHelper;
    std::unique_ptr<ScreengrabHelper> m_screengrabHelper;
    std::unique_ptr<EncoderHelper> m_encoderHelper;
    std::unique_ptr<PushlinkHelper> m_pushlinkHelper;
    std::unique_ptr<AppLiveDataCenter> m_dataCenter;
    std::unique_ptr<UIConfigure> m_settings;
    std::unique_ptr<LensgrabHelper> m_lensgrabHelper;
    std::unique_ptr<ScenemixHelper> m_scenemixHelper;
    std::unique_ptr<TestSpeed> m_testSpeed;

    static Castkit* s_instance;
};

extern "C" CASTKIT_EXPORT KxVelvane::ICastkit* createCastkit();
