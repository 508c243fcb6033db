#pragma once
// The engine object: a thin front that hands every operation to the desktop
// engine manager, and keeps the library's translation installed while it
// lives. One shared instance, made by the factory.

#include "iscreengrab.h"

#include <memory>

class DEngineMgr;
class QTranslator;

class Screengrab final : public KxVelvane::IScreengrab {
public:
    // The library's one engine, made on the first call and again after every
    // release; null when it could not be made. GUI thread only.
    static Screengrab* sharedInstance();

    ~Screengrab() override;
    Screengrab(const Screengrab&) = delete;
    Screengrab& operator=(const Screengrab&) = delete;

    void startCapture(const KxVelvane::DesktopStartInfo& info) override;
    void stopCapture() override;
    bool isLiving() override;
    void release() override;
    void onStartLiveResult(int code, const std::string& message) override;
    void setVideoFps(int fps) override;
    void onLocalRecordResult(int code) override;
    void setUploadBitrate(unsigned int kbps) override;
    void setNetworkTooSlow(int blocked) override;
    void setSettingWindowShown(bool shown) override;
    void setPreviewWindowShown(bool shown) override;
    void setGiftWindowShown(bool shown) override;
    void setChatWindowShown(bool shown) override;
    void setViewerCount(int count) override;
    void setCameraOpened(bool opened) override;
    void onSetLiveInfoResult(int code) override;
    uint64_t droppedFrames() override;

    // Null when it could not be made; every operation then does nothing.
    DEngineMgr* manager() const { return m_manager.get(); }

private:
    Screengrab();

    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<DEngineMgr> m_manager;
};
