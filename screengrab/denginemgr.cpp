// The engine side of the desktop engine manager: the capture, the live
// state, the remembered live info and the facade's results.

#include "denginemgr.h"

#include "denginemgr_p.h"
#include "desktopcapture.h"
#include "desktopliveregionboxwidget.h"
#include "desktopvelvanebarwindow.h"
#include "recordingstatuswindow.h"
#include "desktopliveresources.h"
#include "desktoplivetuning.h"
#include "logger.h"
#include "pubfunc.h"
#include "regiongeometry.h"

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11connection.h"
#include "x11windows.h"

namespace {

const std::wstring kLiveInfoSection = L"userLiveInfo";
// The publisher's record results: 0 started, 1 stopped, the rest failures.
constexpr int kLocalRecordStopped = 1;

// What follows "local record failed." for a recording that did not start.
QString localRecordFailure(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("录制失败");
    case 3:
        return QStringLiteral("磁盘已满，请更换录制文件目录");
    case 4:
        return QStringLiteral("创建录制文件失败");
    default:
        return QStringLiteral("未知错误");
    }
}

} // namespace

DEngineMgrPrivate::~DEngineMgrPrivate() = default;

DEngineMgr::DEngineMgr(KxVelvane::IScreengrab& engine)
    : QObject(nullptr), m_d(std::make_unique<DEngineMgrPrivate>(engine))
{
    initDesktopLiveResources();
    m_d->capture = new DesktopCapture(engine.sigVideoFrame, this);
    connect(m_d->capture, &DesktopCapture::sigFollowWindowGone, this, &DEngineMgr::onFollowWindowGone);
    m_d->postTimer.setSingleShot(true);
    // Coarse timers may fire early; the notice waits the full rest.
    m_d->postTimer.setTimerType(Qt::PreciseTimer);
    m_d->postTimer.setInterval(screengrab::tuning::kRegionPostDelayMs);
    connect(&m_d->postTimer, &QTimer::timeout, this, &DEngineMgr::onDelayToPostWidgetSize);
    m_d->topmostTimer.setInterval(screengrab::tuning::kTopmostIntervalMs);
    connect(&m_d->topmostTimer, &QTimer::timeout, this, &DEngineMgr::onSetAllWindowToTop);
}

DEngineMgr::~DEngineMgr()
{
    logInfo("DEngineMgr::~DEngineMgr end.");
    disconnect_all();
    // The windows go now, not later: the library may be unloaded next.
    closeAllWindows();
    delete m_d->capture; // stops it: both threads are joined here
    m_d->capture = nullptr;
}

void DEngineMgr::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    m_d->games.clear();
    for (size_t i = 0; i < info.games.size(); ++i)
        m_d->games[static_cast<int>(i)] = {info.games[i].id, QString::fromStdWString(info.games[i].name)};
    m_d->userId = info.userId;
    showStartLiveSettingWindow();
    prepareOverlayWindows();
    m_d->capture->setVideoFps(info.fps);
}

void DEngineMgr::prepareStartDesktopLive(int mode, WId window)
{
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    if (!box)
        return;
    m_d->mode = mode;
    if (mode == RegionMode) {
        // The capture starts once the picker has finished.
        box->startRegionSelect();
        return;
    }
    if (mode != WindowMode)
        return;

    X11Windows* windows = x11Windows();
    const std::optional<QRect> where = windows ? windows->rootRect(static_cast<Window>(window)) : std::nullopt;
    if (!where) {
        logError("DEngineMgr::prepareStartDesktopLive 0x%llx is not window.", static_cast<unsigned long long>(window));
        return;
    }
    windows->activate(static_cast<Window>(window));
    // The part of the window on the desktop; the box and the capture
    // follow the window from there on.
    const QRect onDesktop = regiongeometry::onDesktop(*where, QRect(QPoint(0, 0), windows->screenSize()));
    box->setCaptureArea(onDesktop);
    box->show();
    m_d->topmostTimer.start();
    box->setFollowWindow(window);
    showToolbar();
    startPreparedCapture(onDesktop, window);
    box->raise();
    box->startCpuCheck();
}

void DEngineMgr::startPreparedCapture(const QRect& rect, WId window)
{
    m_d->capture->setFollowWindow(window);
    m_d->capture->setCaptureRect(rect);
    m_d->capture->startCapture();
    if (m_d->capture->isStarted())
        m_d->engine.sigDesktopCaptureStarted.emit();
}

void DEngineMgr::stopDesktopLive(bool bNotifyServer)
{
    logInfo("DEngineMgr::stopDesktopLive bNotifyServer = %d", bNotifyServer ? 1 : 0);
    if (bNotifyServer)
        m_d->engine.sigRequestStopLive.emit();
    logInfo("DEngineMgr::_stopLive");
    m_d->living = false;
    m_d->capture->stopCapture();
    if (m_d->regionBox)
        m_d->regionBox->setLiving(false);
    closeAllWindows();
}

void DEngineMgr::onFollowWindowGone(WId window)
{
    // Queued from the capture thread: the capture may have moved on since.
    if (!m_d->capture->isStarted() || m_d->capture->followWindow() != window)
        return;
    logInfo("DEngineMgr::onFollowWindowGone the followed window is gone, the desktop live stops");
    stopDesktopLive(true);
}

bool DEngineMgr::isLiving() const
{
    return m_d->living;
}

void DEngineMgr::onStartLiveResult(int code, const std::string& message)
{
    if (code == 0) {
        m_d->living = true;
        if (m_d->regionBox)
            m_d->regionBox->setLiving(true);
        m_d->capture->startCapture();
        if (m_d->toolbar)
            m_d->toolbar->setPlayState(true);
        tip(tr("Live is now successfully started..."), false, screengrab::tuning::kTipShortMs);
        return;
    }
    logError("DEngineMgr::onStartLiveResult request live failed:%s (code = %d)", message.c_str(), code);
    if (m_d->toolbar)
        m_d->toolbar->setPlayState(false);
    if (m_d->regionBox)
        m_d->regionBox->setLiving(false);
    tip(tr("request live failed:%1").arg(QString::fromStdString(message)), true,
        screengrab::tuning::kTipUntilReplacedMs);
}

void DEngineMgr::setVideoFps(int fps)
{
    m_d->capture->setVideoFps(fps);
}

void DEngineMgr::onLocalRecordResult(int code)
{
    if (code == 0) {
        tip(tr("Local record successfully started."), false, screengrab::tuning::kTipShortMs);
        if (m_d->toolbar)
            m_d->toolbar->setRecordState(true);
        if (RecordingStatusWindow* recording = m_d->recordingStatus) {
            showRecordingStatus();
            recording->start();
        }
        return;
    }
    if (code == kLocalRecordStopped) {
        // Stopped as the anchor asked, or by the facade when the live was
        // given up: the file is whole. Once the live has ended, its own tip
        // stays.
        logInfo("DEngineMgr::onLocalRecordResult local record saved.");
        if (RecordingStatusWindow* recording = m_d->recordingStatus) {
            recording->hide();
            recording->reset();
        }
        if (!m_d->toolbar)
            return;
        m_d->toolbar->setRecordState(false);
        if (m_d->toolbar->playState() == DesktopVelvaneBarWindow::Live)
            tip(tr("Local record saved."), false, screengrab::tuning::kTipShortMs);
        return;
    }
    logError("DEngineMgr::onLocalRecordResult local record failed. code = %d", code);
    tip(tr("local record failed.") + localRecordFailure(code), true, screengrab::tuning::kTipShortMs);
    if (m_d->toolbar)
        m_d->toolbar->setRecordState(false);
}

void DEngineMgr::setNetworkTooSlow(int blocked)
{
    if (blocked != 0)
        tip(tr("network too slow please switch low bitrate"), true, screengrab::tuning::kTipNetworkMs);
}

const std::map<int, DEngineMgr::GameEntry>& DEngineMgr::games() const
{
    return m_d->games;
}

QString DEngineMgr::userInfoKey(const char* suffix) const
{
    return QString::number(m_d->userId) + QLatin1String(suffix);
}

QString DEngineMgr::readSavedTitle() const
{
    return QString::fromStdWString(
        pubfunc::getUserInfoString(kLiveInfoSection, userInfoKey("_title").toStdWString(), std::wstring()));
}

int DEngineMgr::readSavedGameId() const
{
    return pubfunc::getUserInfoInt(kLiveInfoSection, userInfoKey("_game_id").toStdWString(), 0);
}

void DEngineMgr::saveTitle(const QString& title)
{
    pubfunc::setUserInfoString(kLiveInfoSection, userInfoKey("_title").toStdWString(), title.toStdWString());
}

void DEngineMgr::saveGameId(int gameId)
{
    pubfunc::setUserInfoString(kLiveInfoSection, userInfoKey("_game_id").toStdWString(),
                               std::to_wstring(gameId));
}

KxVelvane::IScreengrab& DEngineMgr::engine() const
{
    return m_d->engine;
}

X11Windows* DEngineMgr::x11Windows()
{
    if (!m_d->x11Tried) {
        m_d->x11Tried = true;
        auto connection = std::make_unique<X11Connection>();
        if (connection->isOpen()) {
            m_d->windows = std::make_unique<X11Windows>(connection->display());
            m_d->x11 = std::move(connection);
        }
    }
    return m_d->x11 && !m_d->x11->isLost() ? m_d->windows.get() : nullptr;
}

int DEngineMgr::userId() const
{
    return m_d->userId;
}

int DEngineMgr::mode() const
{
    return m_d->mode;
}

DesktopCapture* DEngineMgr::capture() const
{
    return m_d->capture;
}
