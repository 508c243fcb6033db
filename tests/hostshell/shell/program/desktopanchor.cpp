// The desktop capture engine as the program tests install it: the real
// engine (manager, capture and send threads, X11 capture) behind a front
// that also does what the anchor does in the desktop-live windows, which
// are not part of the build yet. When the application opens the start-live
// settings, the anchor confirms a title and the second game of the list;
// once the live information is accepted, the window named by
// VELVANE_TEST_LIVE_WINDOW (an X window id) is captured and the tool bar's
// start is pressed; once live, the tool bar's chat button is pressed.
// Everything else goes to the real engine unchanged.

#include "denginemgr.h"
#include "desktopcapture.h"
#include "logger.h"
#include "screengrab.h"

#include <QTimer>

#include <cstdlib>

#define ANCHOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void anchorAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&anchorAttach));
}

const char* const kLiveTitle = "Sandbox evening";

class DesktopAnchor final : public KxVelvane::IScreengrab, public sigslot::has_slots {
public:
    explicit DesktopAnchor(Screengrab* engine) : m_engine(engine)
    {
        // The real engine's signals leave through this front.
        engine->sigVideoFrame.connect(this, &DesktopAnchor::relayFrame);
        engine->sigRequestStopLive.connect(this, &DesktopAnchor::relayStop);
        engine->sigDesktopCaptureStarted.connect(this, &DesktopAnchor::relayCaptureStarted);
        engine->sigStartLocalRecord.connect(this, &DesktopAnchor::relayStartRecord);
        engine->sigStopLocalRecord.connect(this, &DesktopAnchor::relayStopRecord);
        engine->sigRegionRectChanged.connect(this, &DesktopAnchor::relayRegion);
    }
    ~DesktopAnchor() override { disconnect_all(); }

    void startCapture(const KxVelvane::DesktopStartInfo& info) override
    {
        m_engine->startCapture(info);
        const unsigned int gameId = info.games.size() > 1 ? unsigned(info.games[1].id) : 0;
        logInfo("DesktopAnchor the anchor confirms the title and game %u", gameId);
        QTimer::singleShot(0, [this, gameId] { sigRequestSetLiveInfo.emit(QString::fromLatin1(kLiveTitle), gameId); });
    }

    void onSetLiveInfoResult(int code) override
    {
        m_engine->onSetLiveInfoResult(code);
        if (code != 0)
            return;
        const char* window = std::getenv("VELVANE_TEST_LIVE_WINDOW");
        DEngineMgr* manager = m_engine->manager();
        if (!window || !manager) {
            logError("DesktopAnchor no window to capture");
            return;
        }
        manager->prepareStartDesktopLive(DEngineMgr::WindowMode, static_cast<WId>(std::strtoul(window, nullptr, 0)));
        if (!manager->capture()->isStarted()) {
            logError("DesktopAnchor the capture did not start");
            return;
        }
        logInfo("DesktopAnchor the anchor presses the tool bar's start");
        QTimer::singleShot(0, [this] { sigRequestStartLive.emit(); });
    }

    void setViewerCount(int count) override
    {
        logInfo("DesktopAnchor the tool bar shows %d viewers", count);
        m_engine->setViewerCount(count);
    }

    void stopCapture() override { m_engine->stopCapture(); }
    bool isLiving() override { return m_engine->isLiving(); }
    void onStartLiveResult(int code, const std::string& message) override
    {
        logInfo("DesktopAnchor the live result is %d", code);
        m_engine->onStartLiveResult(code, message);
        if (code != 0)
            return;
        logInfo("DesktopAnchor the anchor opens the chat from the tool bar");
        QTimer::singleShot(0, [this] { sigChatWindowToggled.emit(true, QRect()); });
    }
    void setVideoFps(int fps) override { m_engine->setVideoFps(fps); }
    void onLocalRecordResult(int code) override { m_engine->onLocalRecordResult(code); }
    void setUploadBitrate(unsigned int kbps) override { m_engine->setUploadBitrate(kbps); }
    void setNetworkTooSlow(int blocked) override { m_engine->setNetworkTooSlow(blocked); }
    void setSettingWindowShown(bool shown) override { m_engine->setSettingWindowShown(shown); }
    void setPreviewWindowShown(bool shown) override { m_engine->setPreviewWindowShown(shown); }
    void setGiftWindowShown(bool shown) override { m_engine->setGiftWindowShown(shown); }
    void setChatWindowShown(bool shown) override { m_engine->setChatWindowShown(shown); }
    void setCameraOpened(bool opened) override { m_engine->setCameraOpened(opened); }

    void release() override;

private:
    void relayFrame(const KxVelvane::videoFrameInfo& frame) { sigVideoFrame.emit(frame); }
    void relayStop() { sigRequestStopLive.emit(); }
    void relayCaptureStarted() { sigDesktopCaptureStarted.emit(); }
    void relayStartRecord() { sigStartLocalRecord.emit(); }
    void relayStopRecord() { sigStopLocalRecord.emit(); }
    void relayRegion(QRect rect) { sigRegionRectChanged.emit(rect); }

    Screengrab* m_engine;
};

DesktopAnchor* g_anchor = nullptr;

void DesktopAnchor::release()
{
    disconnect_all();
    m_engine->release();
    g_anchor = nullptr;
    delete this;
}

} // namespace

ANCHOR_EXPORT KxVelvane::IScreengrab* createScreengrab()
{
    if (!g_anchor) {
        if (Screengrab* engine = Screengrab::sharedInstance())
            g_anchor = new DesktopAnchor(engine);
    }
    return g_anchor;
}
