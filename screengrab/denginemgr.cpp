/*
 * Coordinates a desktop live between the engine, the capture and the windows held by the placer.
 * Toolbar clicks leave as engine signals, and the outcomes come back through the result methods,
 * which set the button states to what really happened. A session goes from startCapture, which
 * shows the settings, through prepareStartDesktopLive, where the capture begins, to
 * stopDesktopLive, which ends the capture and closes the windows. A window can be absent at many
 * of these points, so its pointer is fetched from the placer and tested when needed.
 */
#include "denginemgr.h"

#include "desktopcapture.h"
#include "desktopliveregionboxwidget.h"
#include "desktopliveresources.h"
#include "desktoplivetuning.h"
#include "desktoplivewindowplacer.h"
#include "desktopvelvanebarwindow.h"
#include "ipushlink.h"
#include "logger.h"
#include "pubfunc.h"
#include "recordingstatuswindow.h"
#include "regiongeometry.h"
#include "startlivesettingswindow.h"
#include "tipmessagewindow.h"

#include <QTimer>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11connection.h"
#include "x11windows.h"

namespace {

const std::wstring kLiveInfoSection = L"userLiveInfo";

// What follows "local record failed." for a recording that did not start.
QString localRecordFailure(int status)
{
    switch (status) {
    case KxVelvane::RecordWriteFailed:
        return QStringLiteral("录制失败");
    case KxVelvane::RecordDiskFull:
        return QStringLiteral("磁盘已满，请更换录制文件目录");
    case KxVelvane::RecordOpenFailed:
        return QStringLiteral("创建录制文件失败");
    // The file plays, but without its end it says it lasts nothing.
    case KxVelvane::RecordWriteFailedNoEnd:
        return QStringLiteral("录制失败，文件结尾未能写入，播放时可能显示时长为 0 秒");
    case KxVelvane::RecordDiskFullNoEnd:
        return QStringLiteral("磁盘已满，文件结尾未能写入，播放时可能显示时长为 0 秒，请更换录制文件目录");
    default:
        return QStringLiteral("未知错误");
    }
}

} // namespace

class DEngineMgrPrivate {
public:
    explicit DEngineMgrPrivate(KxVelvane::IScreengrab& owner) : engine(owner) {}

    KxVelvane::IScreengrab& engine;
    std::map<int, DEngineMgr::GameEntry> games;
    // A child of the manager, yet deleted by hand in its destructor, so that the threads end at a
    // known point.
    DesktopCapture* capture = nullptr;
    QTimer postTimer;
    // Turns true only when a successful start is reported, not when the button is clicked.
    bool living = false;
    int mode = DEngineMgr::RegionMode;
    int userId = 0;
    // Where the running recording goes; empty while none runs.
    QString recordingFolder;

    // Opened on first use, on the GUI thread.
    std::unique_ptr<X11Connection> x11;
    // Works on the display that x11 owns, so it is declared after it and destroyed before it.
    std::unique_ptr<X11Windows> windows;
    // Set at the first attempt, so that a failed connection is not tried again at each call.
    bool x11Tried = false;

    // Last, so that it goes first: its windows reach the members above.
    std::unique_ptr<DesktopLiveWindowPlacer> placer;
};

DEngineMgr::DEngineMgr(KxVelvane::IScreengrab& engine)
    : QObject(nullptr), m_d(std::make_unique<DEngineMgrPrivate>(engine))
{
    initDesktopLiveResources();
    m_d->capture = new DesktopCapture(engine.sigVideoFrame, this);
    connect(m_d->capture, &DesktopCapture::sigFollowWindowGone, this, &DEngineMgr::onFollowWindowGone);
    // One timeout per rest: restartPostTimer starts it anew at each change.
    m_d->postTimer.setSingleShot(true);
    // Coarse timers may fire early; the notice waits the full rest.
    m_d->postTimer.setTimerType(Qt::PreciseTimer);
    m_d->postTimer.setInterval(screengrab::tuning::kRegionPostDelayMs);
    connect(&m_d->postTimer, &QTimer::timeout, this, &DEngineMgr::onDelayToPostWidgetSize);
    // Made last, as the placer is handed a manager whose capture and timer are by now set up.
    m_d->placer = std::make_unique<DesktopLiveWindowPlacer>(*this);
}

DEngineMgr::~DEngineMgr()
{
    logInfo("DEngineMgr::~DEngineMgr end.");
    disconnect_all();
    m_d->postTimer.stop();
    // The windows go now, not later: the library may be unloaded next.
    m_d->placer->closeAllWindows();
    delete m_d->capture; // stops it: both threads are joined here
    // Deleting a child takes it off its parent's list, so QObject's destructor does not delete it
    // a second time.
    m_d->capture = nullptr;
}

void DEngineMgr::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    m_d->games.clear();
    // The key is the position in the list, not the game's id: games with the ids 7 and 9 get the
    // keys 0 and 1.
    for (size_t i = 0; i < info.games.size(); ++i)
        m_d->games[static_cast<int>(i)] = {info.games[i].id, QString::fromStdWString(info.games[i].name)};
    // Set before the windows are shown, since the keys for the saved title and game are built from
    // it.
    m_d->userId = info.userId;
    m_d->placer->showStartLiveSettingWindow();
    m_d->placer->prepareOverlayWindows();
    // Only the rate is set here; frames are not captured until an area or a window has been
    // chosen.
    m_d->capture->setVideoFps(info.fps);
}

void DEngineMgr::prepareStartDesktopLive(int mode, WId window)
{
    DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox();
    if (!box)
        return;
    m_d->mode = mode;
    if (mode == RegionMode) {
        // The capture starts once the picker has finished.
        box->startRegionSelect();
        return;
    }
    // Any other mode has been stored by now, but starts nothing.
    if (mode != WindowMode)
        return;

    X11Windows* windows = x11Windows();
    // Two failures end up in one empty result: no X connection, and an id for which no rectangle
    // is found.
    const std::optional<QRect> where = windows ? windows->rootRect(static_cast<Window>(window)) : std::nullopt;
    if (!where) {
        // X window ids are 29-bit numbers.
        logError("DEngineMgr::prepareStartDesktopLive 0x%x is not window.", static_cast<unsigned int>(window));
        return;
    }
    windows->activate(static_cast<Window>(window));
    // The part of the window on the desktop; the box and the capture
    // follow the window from there on.
    const QRect onDesktop = regiongeometry::onDesktop(*where, QRect(QPoint(0, 0), windows->screenSize()));
    box->setCaptureArea(onDesktop);
    box->show();
    m_d->placer->keepBarsOnTop();
    box->setFollowWindow(window);
    m_d->placer->showToolbar();
    startPreparedCapture(onDesktop, window);
    box->raise();
    box->startCpuCheck();
}

void DEngineMgr::on_sigSelectRegionFinish(bool isFinished)
{
    if (!isFinished) {
        // Picking was cancelled: back to the settings.
        if (StartLiveSettingsWindow* settings = m_d->placer->settingsWindow()) {
            settings->show();
            settings->raise();
        }
        return;
    }
    DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox();
    if (!box)
        return;
    m_d->placer->showToolbar();
    box->show();
    box->raise();
    // The region lies where the user put it, so there is no window to follow and 0 is passed.
    startPreparedCapture(box->captureRect(), 0);
}

// Common end of both modes. The window and the rectangle are set before the start, so that the
// capture does not begin with those of an earlier session.
void DEngineMgr::startPreparedCapture(const QRect& rect, WId window)
{
    m_d->capture->setFollowWindow(window);
    m_d->capture->setCaptureRect(rect);
    m_d->capture->startCapture();
    // Success is read from the capture's state; after a failed start the signal is not sent.
    if (m_d->capture->isStarted())
        m_d->engine.sigDesktopCaptureStarted.emit();
}

void DEngineMgr::restartPostTimer()
{
    // Each call puts the timeout off by a full interval: while the box keeps changing faster than
    // that, nothing is posted.
    m_d->postTimer.stop();
    m_d->postTimer.start();
}

void DEngineMgr::onDelayToPostWidgetSize()
{
    DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox();
    if (!box)
        return;
    // At rest: the band may go where the screen has room for it.
    m_d->placer->layoutWindows(DesktopLiveWindowPlacer::ChooseBandSide);
    // Read after the layout, which may have changed the windows. The capture gets the area to
    // record, the signal's listeners the box with its frame.
    m_d->capture->setCaptureRect(box->captureRect());
    m_d->engine.sigRegionRectChanged.emit(box->frameGeometry());
}

void DEngineMgr::stopDesktopLive(bool bNotifyServer)
{
    logInfo("DEngineMgr::stopDesktopLive bNotifyServer = %d", bNotifyServer ? 1 : 0);
    // The flag decides about this signal alone; everything below is done either way.
    if (bNotifyServer)
        m_d->engine.sigRequestStopLive.emit();
    logInfo("DEngineMgr::_stopLive");
    m_d->living = false;
    m_d->recordingFolder.clear();
    // The capture ends before the windows are closed, so it does not outlast the box that shows
    // its area.
    m_d->capture->stopCapture();
    if (DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox())
        box->setLiving(false);
    // A change shortly before the stop may have left the timer running, and its handler would lay
    // out windows and set a capture area again.
    m_d->postTimer.stop();
    m_d->placer->closeAllWindows();
}

// Acts only if the reported window is still the one followed: a report about window A that arrives
// after a switch to B, or after a stop, is dropped.
void DEngineMgr::onFollowWindowGone(WId window)
{
    // Queued from the capture thread: the capture may have moved on since.
    if (!m_d->capture->isStarted() || m_d->capture->followWindow() != window)
        return;
    logInfo("DEngineMgr::onFollowWindowGone the followed window is gone, the desktop live stops");
    endLiveOfClosedWindow();
}

void DEngineMgr::endLiveOfClosedWindow()
{
    // Read first: stopping ends the recording.
    const QString folder = m_d->recordingFolder;
    // The window closed without a stop request from the toolbar, so the engine is asked to stop as
    // well.
    stopDesktopLive(true);
    const QString ended = tr("the followed window was closed: the live has ended");
    const QString saved = folder.isEmpty() ? QString() : tr("the recording was saved in %1").arg(folder);
    // The temporary byte arrays live until the call returns, which keeps the pointers from
    // constData valid for the log.
    logInfo("DEngineMgr::endLiveOfClosedWindow the anchor is told: %s %s (the recording's folder: %s)",
            ended.toUtf8().constData(), saved.toUtf8().constData(),
            folder.isEmpty() ? "none" : folder.toUtf8().constData());
    // Comes after the stop, which closes all windows: a notice shown earlier would be closed with
    // them.
    m_d->placer->tellLiveEnded(ended, saved);
}

QString DEngineMgr::recordFolder()
{
    // The folder the facade hands the publisher, from the same settings.
    return QString::fromStdWString(pubfunc::getUIConfigureString(L"Setting Options", L"recordSaveFolder",
                                                                 pubfunc::getKxDefaultRecordSaveFolder()));
}

bool DEngineMgr::isLiving() const
{
    return m_d->living;
}

void DEngineMgr::onStartLiveResult(int code, const std::string& message)
{
    DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar();
    DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox();
    if (code == KxVelvane::StartLiveSucceeded) {
        m_d->living = true;
        if (box)
            box->setLiving(true);
        // Unlike startPreparedCapture, this does not emit sigDesktopCaptureStarted.
        m_d->capture->startCapture();
        if (toolbar)
            toolbar->setPlayState(true);
        m_d->placer->tip(tr("Live is now successfully started..."), false, screengrab::tuning::kTipShortMs);
        return;
    }
    logError("DEngineMgr::onStartLiveResult request live failed:%s (code = %d)", message.c_str(), code);
    // The click only sent a request, so the button must go back to off.
    if (toolbar)
        toolbar->setPlayState(false);
    if (box)
        box->setLiving(false);
    // An error stays until another tip replaces it, whereas the tip for success goes after a short
    // time.
    m_d->placer->tip(tr("request live failed:%1").arg(QString::fromStdString(message)), true,
                     screengrab::tuning::kTipUntilReplacedMs);
}

void DEngineMgr::setVideoFps(int fps)
{
    m_d->capture->setVideoFps(fps);
}

void DEngineMgr::onLocalRecordResult(int code)
{
    DesktopLiveWindowPlacer& windows = *m_d->placer;
    DesktopVelvaneBarWindow* toolbar = windows.toolbar();
    if (code == KxVelvane::RecordStarted) {
        // Kept from the start of the recording, so that a later change of the setting does not
        // alter the folder named when the live ends.
        m_d->recordingFolder = recordFolder();
        windows.tip(tr("Local record successfully started."), false, screengrab::tuning::kTipShortMs);
        if (toolbar)
            toolbar->setRecordState(true);
        if (RecordingStatusWindow* recording = windows.recordingStatus()) {
            windows.showRecordingStatus();
            recording->start();
        }
        return;
    }
    if (code == KxVelvane::RecordStopped) {
        // Stopped as the anchor asked, or by the facade when the live was
        // given up: the file is whole. Once the live has ended, its own tip
        // stays.
        logInfo("DEngineMgr::onLocalRecordResult local record saved.");
        m_d->recordingFolder.clear();
        windows.hideRecordingStatus();
        // stopDesktopLive closes the windows, so a report that arrives after it may find no
        // toolbar.
        if (!toolbar)
            return;
        toolbar->setRecordState(false);
        if (toolbar->playState() == DesktopVelvaneBarWindow::Live)
            windows.tip(tr("Local record saved."), false, screengrab::tuning::kTipShortMs);
        return;
    }
    // Whatever is neither started nor stopped counts as a failure, and a code without a text of
    // its own is shown as an unknown error.
    logError("DEngineMgr::onLocalRecordResult local record failed. code = %d", code);
    m_d->recordingFolder.clear();
    windows.tip(tr("local record failed.") + localRecordFailure(code), true, screengrab::tuning::kTipShortMs);
    if (toolbar)
        toolbar->setRecordState(false);
}

void DEngineMgr::setNetworkTooSlow(int blocked)
{
    // A report of 0 shows nothing and does not take back a tip already shown.
    if (blocked != 0)
        m_d->placer->tip(tr("network too slow please switch low bitrate"), true, screengrab::tuning::kTipNetworkMs);
}

void DEngineMgr::setUploadBitrate(unsigned int kbps)
{
    if (DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox())
        box->notifyNetUploadBitrate(kbps);
}

void DEngineMgr::setViewerCount(int count)
{
    if (DesktopLiveRegionBoxWidget* box = m_d->placer->regionBox())
        box->setViewerCount(count);
}

// This and the next methods only bring the toolbar's buttons in line with windows kept elsewhere;
// they send no signal to the engine themselves.
void DEngineMgr::setSettingWindowShown(bool shown)
{
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setSettingWindowShown(shown);
}

void DEngineMgr::setPreviewWindowShown(bool shown)
{
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setPreviewWindowShown(shown);
}

void DEngineMgr::setGiftWindowShown(bool shown)
{
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setGiftWindowShown(shown);
}

void DEngineMgr::setChatWindowShown(bool shown)
{
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setChatWindowShown(shown);
}

void DEngineMgr::setCameraOpened(bool opened)
{
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setCameraOpened(opened);
}

void DEngineMgr::onSetLiveInfoResult(int code)
{
    if (StartLiveSettingsWindow* settings = m_d->placer->settingsWindow())
        settings->onSetLiveInfoResult(code);
}

void DEngineMgr::onRequestSetLiveInfo(const QString& title, unsigned int gameId)
{
    m_d->engine.sigRequestSetLiveInfo.emit(title, gameId);
}

void DEngineMgr::onSetLiveInfoCancel()
{
    m_d->engine.sigSetLiveInfoCancel.emit();
}

void DEngineMgr::onToolBarPlayBtnClicked(bool on)
{
    if (on) {
        // Only asks: the live counts as running once onStartLiveResult reports success.
        m_d->engine.sigRequestStartLive.emit();
        m_d->placer->tip(tr("requiring living..."), false, screengrab::tuning::kTipUntilReplacedMs);
        return;
    }
    // Nothing is stopped yet; the answer arrives in one of the two slots. SLOT turns their names
    // into strings that are looked up at run time, so renaming a slot breaks this without a
    // compile error.
    m_d->placer->askToConfirm(tr("Stop living! you sure?"), SLOT(onConfirmStop_OkBtn()),
                              SLOT(onConfirmStop_CancelBtn()));
}

// The buttons and side windows change at once, while the stop itself waits for the event loop.
// With the manager as its context, the queued call is dropped if the manager is destroyed first.
void DEngineMgr::onConfirmStop_OkBtn()
{
    m_d->placer->forgetConfirmDialog();
    // Taken while the box still exists, since the stop closes it.
    const QRect box = m_d->placer->boxRect();
    m_d->engine.sigSettingWindowToggled.emit(false, box);
    m_d->engine.sigChatWindowToggled.emit(false, box);
    m_d->engine.sigGiftWindowToggled.emit(false, box);
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setPlayState(false);
    // After the dialog's own click handler: stopping deletes the windows.
    QMetaObject::invokeMethod(this, [this] { stopDesktopLive(true); }, Qt::QueuedConnection);
}

void DEngineMgr::onConfirmStop_CancelBtn()
{
    // The click has switched the button off, but the live goes on, so it is switched back.
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setPlayState(true);
}

void DEngineMgr::onToolBarRecordBtnClicked(bool on)
{
    if (on) {
        // The button and the status window follow in onLocalRecordResult, once the recording has
        // really started.
        m_d->engine.sigStartLocalRecord.emit();
        return;
    }
    m_d->placer->askToConfirm(tr("Stop record living! you sure?"), SLOT(onConfirmStopRecord_OkBtn()),
                              SLOT(onConfirmStopRecord_CancelBtn()));
}

void DEngineMgr::onConfirmStopRecord_OkBtn()
{
    m_d->placer->forgetConfirmDialog();
    // The stop is shown at once, without waiting for the result; RecordStopped later goes through
    // the same steps again.
    m_d->recordingFolder.clear();
    m_d->engine.sigStopLocalRecord.emit();
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setRecordState(false);
    m_d->placer->hideRecordingStatus();
}

void DEngineMgr::onConfirmStopRecord_CancelBtn()
{
    // As with the live: the recording goes on, so the button returns to on.
    if (DesktopVelvaneBarWindow* toolbar = m_d->placer->toolbar())
        toolbar->setRecordState(true);
}

// These toggles open nothing themselves. They pass the wished state to the engine together with
// the box's current rectangle, and the setters above bring the actual state back to the toolbar.
void DEngineMgr::onToolBarOptionsBtnClicked(bool on)
{
    m_d->engine.sigSettingWindowToggled.emit(on, m_d->placer->boxRect());
}

void DEngineMgr::onToolBarPreviewBtnClicked(bool on)
{
    m_d->engine.sigPreviewWindowToggled.emit(on, m_d->placer->boxRect());
}

void DEngineMgr::onToolBarGiftBtnClicked(bool on)
{
    m_d->engine.sigGiftWindowToggled.emit(on, m_d->placer->boxRect());
}

void DEngineMgr::onToolBarChatBtnClicked(bool on)
{
    m_d->engine.sigChatWindowToggled.emit(on, m_d->placer->boxRect());
}

void DEngineMgr::onCamBtnClicked(bool on)
{
    m_d->engine.sigCameraToggled.emit(on);
}

// Refers to the stored map itself, which startCapture clears and refills: an entry must not be
// held across that call.
const std::map<int, DEngineMgr::GameEntry>& DEngineMgr::games() const
{
    return m_d->games;
}

// The id in front keeps the users' entries apart: user 42 and "_title" give "42_title".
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
    // The default of 0 means that a missing entry looks the same as a saved 0.
    return pubfunc::getUserInfoInt(kLiveInfoSection, userInfoKey("_game_id").toStdWString(), 0);
}

void DEngineMgr::saveTitle(const QString& title)
{
    pubfunc::setUserInfoString(kLiveInfoSection, userInfoKey("_title").toStdWString(), title.toStdWString());
}

void DEngineMgr::saveGameId(int gameId)
{
    // Written as decimal text but read back as an integer; section and suffix must match those in
    // readSavedGameId.
    pubfunc::setUserInfoString(kLiveInfoSection, userInfoKey("_game_id").toStdWString(),
                               std::to_wstring(gameId));
}

// The result must be tested at every call, as it is null without a usable connection.
X11Windows* DEngineMgr::x11Windows()
{
    if (!m_d->x11Tried) {
        m_d->x11Tried = true;
        auto connection = std::make_unique<X11Connection>();
        // When the display cannot be opened, both members stay null and the local connection is
        // dropped at the end of the block.
        if (connection->isOpen()) {
            m_d->windows = std::make_unique<X11Windows>(connection->display());
            // Moving the pointer does not move the connection, so the display handed over one line
            // earlier stays valid.
            m_d->x11 = std::move(connection);
        }
    }
    // A connection can be lost after it was opened; callers then get null, and no second one is
    // made.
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

DesktopLiveWindowPlacer& DEngineMgr::windows() const
{
    return *m_d->placer;
}

// These return what the placer holds at the moment. A pointer should be fetched again rather than
// stored, since a stop closes the windows.
StartLiveSettingsWindow* DEngineMgr::settingsWindow() const { return m_d->placer->settingsWindow(); }
DesktopLiveRegionBoxWidget* DEngineMgr::regionBox() const { return m_d->placer->regionBox(); }
DesktopVelvaneBarWindow* DEngineMgr::toolbar() const { return m_d->placer->toolbar(); }
DesktopLiveMinBarWindow* DEngineMgr::minBar() const { return m_d->placer->minBar(); }
RecordingStatusWindow* DEngineMgr::recordingStatus() const { return m_d->placer->recordingStatus(); }
StatusTipWindow* DEngineMgr::statusTip() const { return m_d->placer->statusTip(); }
TipMessageWindow* DEngineMgr::confirmDialog() const { return m_d->placer->confirmDialog(); }
