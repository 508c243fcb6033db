#include "denginemgr.h"

#include "desktopcapture.h"
#include "logger.h"
#include "x11connection.h"
#include "x11windows.h"

namespace {

constexpr int kLiveStartedTipMs = 5000;
constexpr int kLiveFailedTipMs = 10800000;
constexpr int kNetworkTooSlowTipMs = 10000;

} // namespace

DEngineMgr::DEngineMgr(KxVelvane::IScreengrab& engine)
    : QObject(nullptr), m_engine(engine), m_capture(new DesktopCapture(engine.sigVideoFrame, this))
{
    connect(m_capture, &DesktopCapture::sigFollowWindowGone, this, &DEngineMgr::onFollowWindowGone);
}

DEngineMgr::~DEngineMgr()
{
    logInfo("DEngineMgr::~DEngineMgr end.");
    disconnect_all();
    delete m_capture; // stops it: both threads are joined here
    m_capture = nullptr;
}

void DEngineMgr::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    m_games.clear();
    for (size_t i = 0; i < info.games.size(); ++i)
        m_games[static_cast<int>(i)] = {info.games[i].id, QString::fromStdWString(info.games[i].name)};
    m_userId = info.userId;
    logInfo("DEngineMgr::startCapture userId = %d, games = %zu; the start-live settings window is not available",
            m_userId, m_games.size());
    m_capture->setVideoFps(info.fps);
}

void DEngineMgr::prepareStartDesktopLive(int mode, WId window)
{
    m_mode = mode;
    if (mode == RegionMode) {
        logInfo("DEngineMgr::prepareStartDesktopLive the region picker is not available");
        return;
    }
    if (mode != WindowMode)
        return;

    X11Connection connection;
    if (!connection.isOpen())
        return;
    X11Windows windows(connection.display());
    const std::optional<QRect> where = windows.rootRect(static_cast<Window>(window));
    if (!where) {
        logError("DEngineMgr::prepareStartDesktopLive 0x%llx is not window.", static_cast<unsigned long long>(window));
        return;
    }
    windows.activate(static_cast<Window>(window));
    // The part of the window on the desktop; the capture follows the window
    // from there on.
    const QRect onDesktop = *where & QRect(QPoint(0, 0), windows.screenSize());
    m_capture->setFollowWindow(window);
    m_capture->setCaptureRect(onDesktop);
    startPreparedCapture();
}

void DEngineMgr::startPreparedCapture()
{
    m_capture->startCapture();
    if (m_capture->isStarted())
        m_engine.sigDesktopCaptureStarted.emit();
}

void DEngineMgr::stopDesktopLive(bool bNotifyServer)
{
    logInfo("DEngineMgr::stopDesktopLive bNotifyServer = %d", bNotifyServer ? 1 : 0);
    if (bNotifyServer)
        m_engine.sigRequestStopLive.emit();
    logInfo("DEngineMgr::_stopLive");
    m_living = false;
    m_capture->stopCapture();
}

void DEngineMgr::onFollowWindowGone(WId window)
{
    // Queued from the capture thread: the capture may have moved on since.
    if (!m_capture->isStarted() || m_capture->followWindow() != window)
        return;
    logInfo("DEngineMgr::onFollowWindowGone the followed window is gone, the desktop live stops");
    stopDesktopLive(true);
}

void DEngineMgr::onStartLiveResult(int code, const std::string& message)
{
    if (code == 0) {
        m_living = true;
        m_capture->startCapture();
        tip(QStringLiteral("Live is now successfully started..."), false, kLiveStartedTipMs);
    } else {
        tip(QStringLiteral("request live failed:%1").arg(QString::fromStdString(message)), true, kLiveFailedTipMs);
    }
}

void DEngineMgr::setVideoFps(int fps)
{
    m_capture->setVideoFps(fps);
}

void DEngineMgr::onLocalRecordResult(int code)
{
    logInfo("DEngineMgr::onLocalRecordResult code = %d; the toolbar is not available", code);
}

void DEngineMgr::setUploadBitrate(unsigned int)
{
    // Shown by the region box.
}

void DEngineMgr::setNetworkTooSlow(int blocked)
{
    if (blocked != 0)
        tip(QStringLiteral("network too slow please switch low bitrate"), true, kNetworkTooSlowTipMs);
}

// Button states of the toolbar.
void DEngineMgr::setSettingWindowShown(bool) {}
void DEngineMgr::setPreviewWindowShown(bool) {}
void DEngineMgr::setGiftWindowShown(bool) {}
void DEngineMgr::setChatWindowShown(bool) {}
void DEngineMgr::setCameraOpened(bool) {}

void DEngineMgr::setViewerCount(int)
{
    // Shown by the region box.
}

void DEngineMgr::onSetLiveInfoResult(int code)
{
    // Meant for the start-live settings window, which does not exist.
    logInfo("DEngineMgr::onSetLiveInfoResult code = %d ignored, no settings window", code);
}

void DEngineMgr::tip(const QString& text, bool warning, int showMs)
{
    logInfo("DEngineMgr status tip (warning = %d, ms = %d): %s", warning ? 1 : 0, showMs, text.toUtf8().constData());
}
