#pragma once
// A desktop capture engine that notes its calls and, when a test starts it,
// sends paced B, G, R, X frames on a thread of its own. Each frame's buffer
// is overwritten and freed as soon as the signal call returns, so a
// receiver that keeps the pointer is caught by the address sanitizer.

#include "fakes_global.h"
#include "iscreengrab.h"

#include <atomic>
#include <thread>

class FAKES_EXPORT FakeScreengrab final : public KxVelvane::IScreengrab {
public:
    static FakeScreengrab* create();

    void startCapture(const KxVelvane::DesktopStartInfo& info) override;
    void stopCapture() override;
    bool isLiving() override { return false; }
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
    uint64_t droppedFrames() override { return m_droppedFrames.load(); }

    // What droppedFrames answers.
    void setDroppedFrames(uint64_t count) { m_droppedFrames = count; }

    // Frames of that size on the send thread until stopFrames or stopCapture.
    void startFrames(int width, int height, int fps);
    void stopFrames();
    int framesSent() const { return m_framesSent.load(); }

private:
    FakeScreengrab() = default;
    ~FakeScreengrab() override;
    void sendFrames(int width, int height, int fps);

    std::thread m_sender;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_framesSent{0};
    std::atomic<uint64_t> m_droppedFrames{0};
};
