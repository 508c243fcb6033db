// The window side of the desktop engine manager: making, placing, showing
// and closing the desktop-live windows, the toolbar's clicks, the stop
// confirmations and the status tips.

#include "denginemgr.h"

#include "denginemgr_p.h"
#include "desktopcapture.h"
#include "desktopliveminbarwindow.h"
#include "desktopliveregionboxwidget.h"
#include "desktoplivetuning.h"
#include "desktopvelvanebarwindow.h"
#include "logger.h"
#include "overlaylayout.h"
#include "overlaywindow.h"
#include "pubfunc.h"
#include "recordingstatuswindow.h"
#include "regiongeometry.h"
#include "startlivesettingswindow.h"
#include "statustipwindow.h"
#include "tipmessagewindow.h"
#include "xmluibuilder.h"

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11connection.h"
#include "x11windows.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Qt resource paths, so the layouts are read from inside the program. The region box has no entry
// because it is made in code, nor has the confirmation dialog, which comes from its own class's
// factory.
const QString kSettingsLayout = QStringLiteral(":/layout/startlivesettingwindow.xml");
const QString kToolbarLayout = QStringLiteral(":/layout/toolbarwindow.xml");
const QString kMinBarLayout = QStringLiteral(":/layout/minbarwindow.xml");
const QString kRecordingLayout = QStringLiteral(":/layout/recordingstatuswindow.xml");
const QString kStatusTipLayout = QStringLiteral(":/layout/statustipwindow.xml");

// A window of the desktop-live mode from its layout: kept when closed,
// owned by `owner` when given (and still a window of its own).
template <typename Window>
Window* createWindow(const QString& layout, QWidget* owner)
{
    UIBaseWindow* built = XmlUIBuilder::createFromFile(layout, static_cast<UIBaseWindow*>(nullptr));
    auto* window = qobject_cast<Window*>(built);
    // Null both when nothing was built and when the layout's root is of another type than the
    // caller asked for. The wrong window is deleted here, and deleting null does nothing, so one
    // branch serves both cases.
    if (!window) {
        delete built;
        logError("DEngineMgr cannot build %s", layout.toUtf8().constData());
        return nullptr;
    }
    // A window the user closes stays alive, its QPointer stays valid, and a later show() brings it
    // back; closeAndDelete is what ends it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // setParent without flags would clear the window flags and embed the window inside its owner.
    // Passing its own flags keeps it a separate window that is still deleted along with the owner.
    if (owner)
        window->setParent(owner, window->windowFlags());
    return window;
}

// The screen the windows around `captured` are kept on.
QRect screenOf(const QRect& captured)
{
    // Gathered afresh on each call, so a screen that was added, removed or resized counts at the
    // next layout.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    return regiongeometry::screenOf(captured, screens);
}

// A window's size for the layout while it is shown, else nothing.
QSize shownSize(const QWidget* window)
{
    return window && window->isVisible() ? window->size() : QSize();
}

void moveTo(QWidget* window, const QRect& place)
{
    // A null place means the layout has no spot for this window. Its top-left would read as (0,0),
    // so moving there would throw the window into the corner of the desktop.
    if (window && !place.isNull())
        window->move(place.topLeft());
}

// Clears the pointer before closing: slots that run during close() then see the window as gone
// already and do not touch it. A null pointer is left as it is, so this may be repeated.
template <typename Window>
void closeAndDelete(QPointer<Window>& window)
{
    if (Window* doomed = window) {
        window = nullptr;
        doomed->close();
        delete doomed;
    }
}

} // namespace

// These read QPointers, which turn null by themselves when a window is deleted, also when its
// owner deletes it. Callers must check the result at each use.
StartLiveSettingsWindow* DEngineMgr::settingsWindow() const { return m_d->settingsWindow; }
DesktopLiveRegionBoxWidget* DEngineMgr::regionBox() const { return m_d->regionBox; }
DesktopVelvaneBarWindow* DEngineMgr::toolbar() const { return m_d->toolbar; }
DesktopLiveMinBarWindow* DEngineMgr::minBar() const { return m_d->minBar; }
RecordingStatusWindow* DEngineMgr::recordingStatus() const { return m_d->recordingStatus; }
StatusTipWindow* DEngineMgr::statusTip() const { return m_d->statusTip; }
TipMessageWindow* DEngineMgr::confirmDialog() const { return m_d->confirmDialog; }

// The outline of the whole box window, not the captured area inside it. The window toggles pass it
// along with their state; it is a null rectangle while no box exists.
QRect DEngineMgr::boxRect() const
{
    return m_d->regionBox ? m_d->regionBox->frameGeometry() : QRect();
}

void DEngineMgr::showStartLiveSettingWindow()
{
    if (!m_d->settingsWindow) {
        StartLiveSettingsWindow* window = createWindow<StartLiveSettingsWindow>(kSettingsLayout, nullptr);
        if (!window) {
            logError("DEngineMgr::_showStartLiveSettingWindow createModeSelectionDlg() fail.");
            return;
        }
        // Stored before init(), so that code run from there already finds the window through
        // settingsWindow(). Later openings reuse the window and just start its search again.
        m_d->settingsWindow = window;
        window->init(this);
    } else {
        m_d->settingsWindow->restartWindowSearch();
    }
    m_d->settingsWindow->show();
    pubfunc::forceWindowToTop(m_d->settingsWindow);
}

// May be called repeatedly: each window is made and initialised when it is missing, so one that
// could not be built is tried again. The box comes first because the tip window is owned by it.
void DEngineMgr::prepareOverlayWindows()
{
    if (!m_d->regionBox) {
        auto* box = new DesktopLiveRegionBoxWidget(this);
        box->setObjectName(QStringLiteral("desktopLiveRegionBox"));
        connect(box, &DesktopLiveRegionBoxWidget::sigSelectRegionFinish, this, &DEngineMgr::on_sigSelectRegionFinish);
        m_d->regionBox = box;
    }
    if (!m_d->recordingStatus) {
        m_d->recordingStatus = createWindow<RecordingStatusWindow>(kRecordingLayout, nullptr);
        if (m_d->recordingStatus)
            m_d->recordingStatus->init();
    }
    if (!m_d->statusTip) {
        m_d->statusTip = createWindow<StatusTipWindow>(kStatusTipLayout, m_d->regionBox);
        if (m_d->statusTip)
            m_d->statusTip->init();
    }
}

// Needs the region box, which owns the toolbar and tells whether a window is followed. Building
// and connecting happen once; later calls just show the toolbar again, as a second connection
// would run each slot twice per click.
void DEngineMgr::showToolbar()
{
    if (!m_d->regionBox)
        return;
    if (!m_d->toolbar) {
        DesktopVelvaneBarWindow* toolbar = createWindow<DesktopVelvaneBarWindow>(kToolbarLayout, m_d->regionBox);
        if (!toolbar)
            return;
        m_d->toolbar = toolbar;
        toolbar->init(m_d->regionBox->followWindow() != 0);
        connect(toolbar, &DesktopVelvaneBarWindow::sigRecordBtnClicked, this, &DEngineMgr::onToolBarRecordBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigOptionsBtnClicked, this,
                &DEngineMgr::onToolBarOptionsBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigPlayBtnClicked, this, &DEngineMgr::onToolBarPlayBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigPreviewBtnClicked, this,
                &DEngineMgr::onToolBarPreviewBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigGiftBtnClicked, this, &DEngineMgr::onToolBarGiftBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigChatBtnClicked, this, &DEngineMgr::onToolBarChatBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigCamBtnClicked, this, &DEngineMgr::onCamBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigMinBtnClicked, this, &DEngineMgr::onToolBarMinBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigFullscreenBtnClicked, this, &DEngineMgr::onSwitchRegionBoxTo);
        connect(toolbar, &DesktopVelvaneBarWindow::sigRecordStatusText, this, &DEngineMgr::on_sigRecordStatusText);
    }
    if (m_d->minBar)
        m_d->minBar->hide();
    m_d->toolbar->show();
    // After show(), since the layout counts visible windows alone. The side is chosen anew because
    // the toolbar may need another amount of room than the minimised bar it replaces.
    layoutWindows(ChooseBandSide);
}

void DEngineMgr::showRecordingStatus()
{
    if (RecordingStatusWindow* recording = m_d->recordingStatus) {
        recording->show();
        // The window must be visible by now to get a place, and it is raised once it is there.
        layoutWindows(KeepBandSide);
        pubfunc::forceWindowToTop(recording);
    }
}

// Places the bar, the recording status and the tip around the captured area in one plan, so that
// they take account of each other. KeepBandSide leaves the band where it is, for changes that
// should not make it jump; ChooseBandSide lets the plan pick a side.
void DEngineMgr::layoutWindows(BandChoice choice)
{
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    // Moving the box sends move events that ask for this again: the layout
    // under way already takes them in.
    if (!box || m_d->layingOut)
        return;
    m_d->layingOut = true;
    overlaylayout::Request request;
    request.captured = box->captureRect();
    request.screen = screenOf(request.captured);
    request.fullScreen = box->fullScreenMode();
    if (choice == KeepBandSide)
        request.keep = box->placement();
    // One bar takes the bar's place: the toolbar if it is visible, else the minimised one. With
    // neither visible the size is QSize(), that is -1 by -1, which stands for no bar.
    const bool toolbarShown = m_d->toolbar && m_d->toolbar->isVisible();
    request.bar = toolbarShown ? m_d->toolbar->size() : shownSize(m_d->minBar);
    request.recording = shownSize(m_d->recordingStatus);
    request.tip = shownSize(m_d->statusTip);
    const overlaylayout::Layout layout = overlaylayout::plan(request);
    box->setPlacement(layout.placement);
    moveTo(toolbarShown ? static_cast<QWidget*>(m_d->toolbar) : m_d->minBar, layout.bar);
    moveTo(m_d->recordingStatus, layout.recording);
    moveTo(m_d->statusTip, layout.tip);
    m_d->layingOut = false;
}

void DEngineMgr::repositionWindows()
{
    layoutWindows(KeepBandSide);
}

// Each call starts the wait over, so during a drag the timer does not run out until the moves have
// paused for a whole interval.
void DEngineMgr::restartPostTimer()
{
    m_d->postTimer.stop();
    m_d->postTimer.start();
}

// The text is logged even when there is no tip window to show it. The window is shown before the
// layout because a hidden one would get no place.
void DEngineMgr::tip(const QString& text, bool warning, int showMs)
{
    logInfo("DEngineMgr::tip warning = %d, ms = %d: %s", warning ? 1 : 0, showMs, text.toUtf8().constData());
    if (!m_d->statusTip)
        return;
    m_d->statusTip->showTip(text, warning, showMs);
    m_d->statusTip->show();
    layoutWindows(KeepBandSide);
}

void DEngineMgr::on_sigSelectRegionFinish(bool isFinished)
{
    if (!isFinished) {
        // Picking was cancelled: back to the settings.
        if (m_d->settingsWindow) {
            m_d->settingsWindow->show();
            m_d->settingsWindow->raise();
        }
        return;
    }
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    if (!box)
        return;
    // The toolbar is placed around the picked area first; the capture then starts with window 0,
    // which means a screen region rather than a followed window.
    showToolbar();
    box->show();
    box->raise();
    startPreparedCapture(box->captureRect(), 0);
}

void DEngineMgr::onDelayToPostWidgetSize()
{
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    if (!box)
        return;
    // At rest: the band may go where the screen has room for it.
    layoutWindows(ChooseBandSide);
    // Read after the layout, which can move the box. The capture gets the inner captured area,
    // while the signal carries the outline of the whole box window.
    m_d->capture->setCaptureRect(box->captureRect());
    m_d->engine.sigRegionRectChanged.emit(box->frameGeometry());
}

void DEngineMgr::onSwitchRegionBoxTo(bool fullScreen)
{
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    if (!box)
        return;
    m_d->fullScreen = fullScreen;
    // Entering full screen stores the present area and aims at its screen; leaving goes back to
    // the stored one. A box of 800x600 at (100,100) on a 1920x1080 screen grows to 1920x1080 and
    // later returns to 800x600 at (100,100).
    QRect target = m_d->savedRect;
    if (fullScreen) {
        m_d->savedRect = box->captureRect();
        target = screenOf(m_d->savedRect);
    }
    box->setFullScreenMode(fullScreen);
    box->setCaptureArea(target);
    layoutWindows(ChooseBandSide);
}

// The toolbar is hidden before the layout, which would otherwise give the bar's place to it and
// leave the minimised bar unplaced. It is not deleted, so its button states survive until it is
// shown again.
void DEngineMgr::onToolBarMinBtnClicked()
{
    if (m_d->toolbar)
        m_d->toolbar->hide();
    if (!m_d->minBar) {
        m_d->minBar = createWindow<DesktopLiveMinBarWindow>(kMinBarLayout, nullptr);
        if (!m_d->minBar)
            return;
        m_d->minBar->init();
        connect(m_d->minBar, &DesktopLiveMinBarWindow::clicked, this, &DEngineMgr::onToolBarMaxBtnClicked);
    }
    m_d->minBar->show();
    layoutWindows(ChooseBandSide);
}

void DEngineMgr::onToolBarMaxBtnClicked()
{
    // showToolbar() hides the minimised bar itself, so that is done here just when there is no
    // toolbar to return to.
    if (m_d->toolbar)
        showToolbar();
    else if (m_d->minBar)
        m_d->minBar->hide();
}

void DEngineMgr::onSetAllWindowToTop()
{
    overlaywindow::keepOnTop(m_d->toolbar);
    overlaywindow::keepOnTop(m_d->minBar);
}

// The slots arrive as SLOT() strings, hence the string form of connect: a misspelt name fails at
// run time, not when compiling. Cancel may arrive twice, from the button and from the closing that
// follows, so a cancel slot must bear being repeated; the present ones merely set a button state.
void DEngineMgr::askToConfirm(const QString& text, const char* okSlot, const char* cancelSlot)
{
    // One question at a time: a replaced one counts as answered "cancel".
    closeAndDelete(m_d->confirmDialog);
    TipMessageWindow* dialog = TipMessageWindow::createWindow(nullptr);
    if (!dialog)
        return;
    dialog->setContent(text, QString(), true, QObject::tr("live tip"));
    connect(dialog, SIGNAL(sigOkClicked()), this, okSlot);
    connect(dialog, SIGNAL(sigCancelClicked()), this, cancelSlot);
    // Closed by its close box, or replaced: the same as cancel.
    connect(dialog, SIGNAL(aboutToClose()), this, cancelSlot);
    m_d->confirmDialog = dialog;
    dialog->centerWindow();
    dialog->showActive();
}

// Without the disconnect, the dialog's closing would run the cancel slot after OK and switch the
// play or record button back on.
void DEngineMgr::forgetConfirmDialog()
{
    // Answered with OK: it closes itself, and that close is no cancel.
    if (TipMessageWindow* dialog = m_d->confirmDialog)
        disconnect(dialog, nullptr, this, nullptr);
    m_d->confirmDialog = nullptr;
}

// Starting is requested at once, but switching off merely asks. The live goes on until the OK slot
// runs, and the cancel slot sets the button back to playing.
void DEngineMgr::onToolBarPlayBtnClicked(bool on)
{
    if (on) {
        m_d->engine.sigRequestStartLive.emit();
        tip(tr("requiring living..."), false, screengrab::tuning::kTipUntilReplacedMs);
        return;
    }
    askToConfirm(tr("Stop living! you sure?"), SLOT(onConfirmStop_OkBtn()), SLOT(onConfirmStop_CancelBtn()));
}

void DEngineMgr::onConfirmStop_OkBtn()
{
    forgetConfirmDialog();
    // Taken while the box still exists, since the queued stop deletes it; the three windows are
    // told to close with the same rectangle.
    const QRect box = boxRect();
    m_d->engine.sigSettingWindowToggled.emit(false, box);
    m_d->engine.sigChatWindowToggled.emit(false, box);
    m_d->engine.sigGiftWindowToggled.emit(false, box);
    if (m_d->toolbar)
        m_d->toolbar->setPlayState(false);
    // After the dialog's own click handler: stopping deletes the windows.
    QMetaObject::invokeMethod(this, [this] { stopDesktopLive(true); }, Qt::QueuedConnection);
}

void DEngineMgr::onConfirmStop_CancelBtn()
{
    if (m_d->toolbar)
        m_d->toolbar->setPlayState(true);
}

void DEngineMgr::onToolBarRecordBtnClicked(bool on)
{
    if (on) {
        m_d->engine.sigStartLocalRecord.emit();
        return;
    }
    askToConfirm(tr("Stop record living! you sure?"), SLOT(onConfirmStopRecord_OkBtn()),
                 SLOT(onConfirmStopRecord_CancelBtn()));
}

// Ends the recording but not the live. The status window is hidden and reset rather than deleted,
// so showRecordingStatus() can use it for the next recording.
void DEngineMgr::onConfirmStopRecord_OkBtn()
{
    forgetConfirmDialog();
    m_d->engine.sigStopLocalRecord.emit();
    if (m_d->toolbar)
        m_d->toolbar->setRecordState(false);
    if (RecordingStatusWindow* recording = m_d->recordingStatus) {
        recording->hide();
        recording->reset();
    }
}

void DEngineMgr::onConfirmStopRecord_CancelBtn()
{
    if (m_d->toolbar)
        m_d->toolbar->setRecordState(true);
}

void DEngineMgr::onToolBarOptionsBtnClicked(bool on)
{
    m_d->engine.sigSettingWindowToggled.emit(on, boxRect());
}

void DEngineMgr::onToolBarPreviewBtnClicked(bool on)
{
    m_d->engine.sigPreviewWindowToggled.emit(on, boxRect());
}

void DEngineMgr::onToolBarGiftBtnClicked(bool on)
{
    m_d->engine.sigGiftWindowToggled.emit(on, boxRect());
}

void DEngineMgr::onToolBarChatBtnClicked(bool on)
{
    m_d->engine.sigChatWindowToggled.emit(on, boxRect());
}

void DEngineMgr::onCamBtnClicked(bool on)
{
    m_d->engine.sigCameraToggled.emit(on);
}

// Texts from the toolbar's recording are shown as warnings, for as long as the toolbar asks.
void DEngineMgr::on_sigRecordStatusText(const QString& text, int showTime)
{
    tip(text, true, showTime);
}

// A value that comes while there is no region box is dropped, not kept for a later one.
void DEngineMgr::setUploadBitrate(unsigned int kbps)
{
    if (m_d->regionBox)
        m_d->regionBox->notifyNetUploadBitrate(kbps);
}

void DEngineMgr::setViewerCount(int count)
{
    if (m_d->regionBox)
        m_d->regionBox->setViewerCount(count);
}

// This and the setters like it bring the toolbar's buttons in line with the engine. Without a
// toolbar the state is lost: one built later is not told of it.
void DEngineMgr::setSettingWindowShown(bool shown)
{
    if (m_d->toolbar)
        m_d->toolbar->setSettingWindowShown(shown);
}

void DEngineMgr::setPreviewWindowShown(bool shown)
{
    if (m_d->toolbar)
        m_d->toolbar->setPreviewWindowShown(shown);
}

void DEngineMgr::setGiftWindowShown(bool shown)
{
    if (m_d->toolbar)
        m_d->toolbar->setGiftWindowShown(shown);
}

void DEngineMgr::setChatWindowShown(bool shown)
{
    if (m_d->toolbar)
        m_d->toolbar->setChatWindowShown(shown);
}

void DEngineMgr::setCameraOpened(bool opened)
{
    if (m_d->toolbar)
        m_d->toolbar->setCameraOpened(opened);
}

void DEngineMgr::onSetLiveInfoResult(int code)
{
    if (m_d->settingsWindow)
        m_d->settingsWindow->onSetLiveInfoResult(code);
}

void DEngineMgr::closeAllWindows()
{
    // The timers stop first, so that no timeout asks for work on windows that are being deleted.
    m_d->postTimer.stop();
    m_d->topmostTimer.stop();
    // Must precede the close: this closing is part of the shutdown and not the user leaving the
    // settings.
    if (StartLiveSettingsWindow* settings = m_d->settingsWindow)
        settings->setNotifyOnClose(false);
    closeAndDelete(m_d->settingsWindow);
    // Before the box, which owns the toolbar and would delete it without closing it.
    closeAndDelete(m_d->toolbar);
    closeAndDelete(m_d->minBar);
    if (DesktopLiveRegionBoxWidget* box = m_d->regionBox) {
        // Cleared before shutDown(), so a layout or slot set off by it finds no box and returns.
        m_d->regionBox = nullptr;
        box->shutDown();
        delete box;
    }
    closeAndDelete(m_d->recordingStatus);
    // Deleting the box has normally deleted the tip window it owns; the QPointer is then null and
    // this does nothing.
    closeAndDelete(m_d->statusTip);
    if (TipMessageWindow* dialog = m_d->confirmDialog) {
        // Cuts the connections first, so the deletion does not count as a cancel. It also clears
        // the member, which is why the dialog is held in a local pointer.
        forgetConfirmDialog();
        delete dialog;
    }
}
