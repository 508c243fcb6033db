/*
 * Builds, shows, places and destroys the windows that surround a desktop live. Windows are built
 * on first use, held in guarded pointers and reused until closeAllWindows. prepareOverlayWindows
 * has to come before showToolbar, which does nothing without the region box. Showing or switching
 * a window normally ends in layoutWindows, which measures what is visible, asks overlaylayout for
 * a plan and moves the windows to it. From prepareOverlayWindows to closeAllWindows an event
 * filter on the whole application schedules a further layout when another window of the program
 * changes.
 */
#include "desktoplivewindowplacer.h"

#include "crossthreadevent.h"
#include "denginemgr.h"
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
#include "screencapture.h"
#include "startlivesettingswindow.h"
#include "statustipwindow.h"
#include "tipmessagewindow.h"
#include "windowplacement.h"
#include "xmluibuilder.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// These paths point into the compiled-in Qt resources, so initDesktopLiveResources must have run
// before the first createWindow.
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
    // A layout that builds a window of another class fails the cast just like one that builds
    // nothing; the stray window is deleted here, and deleting null does no harm.
    UIBaseWindow* built = XmlUIBuilder::createFromFile(layout, static_cast<UIBaseWindow*>(nullptr));
    auto* window = qobject_cast<Window*>(built);
    if (!window) {
        delete built;
        logError("DEngineMgr cannot build %s", layout.toUtf8().constData());
        return nullptr;
    }
    // Closing then only hides the window, so the pointer kept to it stays valid and a later show
    // finds its connections intact.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The flags are passed again because setParent without them would turn the window into a child
    // widget drawn inside its owner. An owned window is destroyed together with its owner.
    if (owner)
        window->setParent(owner, window->windowFlags());
    return window;
}

// The screen the windows around `captured` are kept on.
QRect screenOf(const QRect& captured)
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    return regiongeometry::screenOf(captured, screens);
}

// A window's size for the layout while it is shown, else nothing.
QSize shownSize(const QWidget* window)
{
    // A default QSize is invalid (-1 by -1), which is how layoutWindows tells that a window is
    // hidden or not built.
    return window && window->isVisible() ? window->size() : QSize();
}

// Only the top left corner is used, so the window keeps its own size; a null place leaves it where
// it is.
void moveTo(QWidget* window, const QRect& place)
{
    if (window && !place.isNull())
        window->move(place.topLeft());
}

// The pointer is cleared before close(), so whatever runs in answer to the close already finds the
// window gone and may store a new one without it being deleted here. The delete is immediate and
// does not wait for the event loop.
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

// The pointers are guarded because the toolbar and the status tip belong to the region box: when
// it is deleted they go too, and their pointers turn null by themselves.
class DesktopLiveWindowPlacerPrivate {
public:
    explicit DesktopLiveWindowPlacerPrivate(DEngineMgr& owner) : manager(owner) {}

    DEngineMgr& manager;
    QPointer<StartLiveSettingsWindow> settingsWindow;
    QPointer<DesktopLiveRegionBoxWidget> regionBox;
    QPointer<DesktopVelvaneBarWindow> toolbar;
    QPointer<DesktopLiveMinBarWindow> minBar;
    QPointer<RecordingStatusWindow> recordingStatus;
    QPointer<StatusTipWindow> statusTip;
    QPointer<TipMessageWindow> confirmDialog;
    // Not closed by closeAllWindows, so the message can outlast the live it reports on; the next
    // tellLiveEnded or the destructor removes it.
    QPointer<TipMessageWindow> endTip;
    QTimer topmostTimer;
    // Once per turn of the event loop however many of the program's windows
    // changed.
    QTimer programWindowsChanged;
    QRect savedRect; // what was captured before full screen
    // True while layoutWindows moves things; a nested call returns at once.
    bool layingOut = false;
    // Whether the event filter is installed on the application.
    bool watching = false;
};

DesktopLiveWindowPlacer::DesktopLiveWindowPlacer(DEngineMgr& manager)
    : QObject(nullptr), m_d(std::make_unique<DesktopLiveWindowPlacerPrivate>(manager))
{
    m_d->topmostTimer.setInterval(screengrab::tuning::kTopmostIntervalMs);
    connect(&m_d->topmostTimer, &QTimer::timeout, this, &DesktopLiveWindowPlacer::onSetAllWindowToTop);
    m_d->programWindowsChanged.setSingleShot(true);
    m_d->programWindowsChanged.setInterval(0);
    connect(&m_d->programWindowsChanged, &QTimer::timeout, this, [this] {
        // Only the status windows keep off the program's windows.
        if (shownSize(m_d->recordingStatus).isValid() || shownSize(m_d->statusTip).isValid())
            layoutWindows(KeepBandSide);
    });
}

DesktopLiveWindowPlacer::~DesktopLiveWindowPlacer()
{
    // The windows go now, not later: the library may be unloaded next.
    closeAllWindows();
    closeAndDelete(m_d->endTip);
}

// These return null until the window is built and again once it is destroyed, so callers have to
// check.
StartLiveSettingsWindow* DesktopLiveWindowPlacer::settingsWindow() const { return m_d->settingsWindow; }
DesktopLiveRegionBoxWidget* DesktopLiveWindowPlacer::regionBox() const { return m_d->regionBox; }
DesktopVelvaneBarWindow* DesktopLiveWindowPlacer::toolbar() const { return m_d->toolbar; }
DesktopLiveMinBarWindow* DesktopLiveWindowPlacer::minBar() const { return m_d->minBar; }
RecordingStatusWindow* DesktopLiveWindowPlacer::recordingStatus() const { return m_d->recordingStatus; }
StatusTipWindow* DesktopLiveWindowPlacer::statusTip() const { return m_d->statusTip; }
TipMessageWindow* DesktopLiveWindowPlacer::confirmDialog() const { return m_d->confirmDialog; }

QRect DesktopLiveWindowPlacer::boxRect() const
{
    return m_d->regionBox ? m_d->regionBox->frameGeometry() : QRect();
}

// The first call builds the window and connects it; later calls reuse it and only restart its
// window search, so no signal is connected twice.
void DesktopLiveWindowPlacer::showStartLiveSettingWindow()
{
    if (!m_d->settingsWindow) {
        StartLiveSettingsWindow* window = createWindow<StartLiveSettingsWindow>(kSettingsLayout, nullptr);
        if (!window) {
            logError("DEngineMgr::_showStartLiveSettingWindow createModeSelectionDlg() fail.");
            return;
        }
        // Stored before init, so settingsWindow() already answers if it is asked for while init
        // runs.
        m_d->settingsWindow = window;
        DEngineMgr* manager = &m_d->manager;
        connect(window, &StartLiveSettingsWindow::sigRequestSetLiveInfo, manager, &DEngineMgr::onRequestSetLiveInfo);
        connect(window, &StartLiveSettingsWindow::sigSetLiveInfoCancel, manager, &DEngineMgr::onSetLiveInfoCancel);
        window->init(manager);
    } else {
        m_d->settingsWindow->restartWindowSearch();
    }
    m_d->settingsWindow->show();
    pubfunc::forceWindowToTop(m_d->settingsWindow);
}

// Can be called repeatedly, as each window is made only when it is absent; none is shown here. The
// region box comes first because the status tip takes it as owner. A window that cannot be built
// stays null, and the methods using it check for that.
void DesktopLiveWindowPlacer::prepareOverlayWindows()
{
    watchProgramWindows(true);
    if (!m_d->regionBox) {
        auto* box = new DesktopLiveRegionBoxWidget(&m_d->manager);
        box->setObjectName(QStringLiteral("desktopLiveRegionBox"));
        connect(box, &DesktopLiveRegionBoxWidget::sigSelectRegionFinish, &m_d->manager,
                &DEngineMgr::on_sigSelectRegionFinish);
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

// The region box must exist, as it owns the toolbar. Connections are made only when the toolbar is
// built: connecting on every show would deliver each click several times.
void DesktopLiveWindowPlacer::showToolbar()
{
    if (!m_d->regionBox)
        return;
    if (!m_d->toolbar) {
        DesktopVelvaneBarWindow* toolbar = createWindow<DesktopVelvaneBarWindow>(kToolbarLayout, m_d->regionBox);
        if (!toolbar)
            return;
        m_d->toolbar = toolbar;
        toolbar->init(m_d->regionBox->followWindow() != 0);
        // What the anchor asks of the live goes to the manager; what only
        // changes the windows stays here.
        DEngineMgr* manager = &m_d->manager;
        connect(toolbar, &DesktopVelvaneBarWindow::sigRecordBtnClicked, manager, &DEngineMgr::onToolBarRecordBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigOptionsBtnClicked, manager,
                &DEngineMgr::onToolBarOptionsBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigPlayBtnClicked, manager, &DEngineMgr::onToolBarPlayBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigPreviewBtnClicked, manager,
                &DEngineMgr::onToolBarPreviewBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigGiftBtnClicked, manager, &DEngineMgr::onToolBarGiftBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigChatBtnClicked, manager, &DEngineMgr::onToolBarChatBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigCamBtnClicked, manager, &DEngineMgr::onCamBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigMinBtnClicked, this,
                &DesktopLiveWindowPlacer::onToolBarMinBtnClicked);
        connect(toolbar, &DesktopVelvaneBarWindow::sigFullscreenBtnClicked, this,
                &DesktopLiveWindowPlacer::onSwitchRegionBoxTo);
        connect(toolbar, &DesktopVelvaneBarWindow::sigRecordStatusText, this,
                &DesktopLiveWindowPlacer::on_sigRecordStatusText);
    }
    if (m_d->minBar)
        m_d->minBar->hide();
    // Shown before the layout, which leaves out hidden windows; laid out first, the toolbar would
    // get no place.
    m_d->toolbar->show();
    layoutWindows(ChooseBandSide);
}

void DesktopLiveWindowPlacer::showRecordingStatus()
{
    if (RecordingStatusWindow* recording = m_d->recordingStatus) {
        recording->show();
        layoutWindows(KeepBandSide);
        pubfunc::forceWindowToTop(recording);
    }
}

// No layout follows, so the other windows keep their places until the next one.
void DesktopLiveWindowPlacer::hideRecordingStatus()
{
    if (RecordingStatusWindow* recording = m_d->recordingStatus) {
        recording->hide();
        recording->reset();
    }
}

// With KeepBandSide the band's present placement goes into the request; with ChooseBandSide it is
// left out, so the plan is not tied to it. Sizes are read from the windows as they are now, so
// callers show or hide first and lay out afterwards.
void DesktopLiveWindowPlacer::layoutWindows(BandChoice choice)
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
    const bool toolbarShown = m_d->toolbar && m_d->toolbar->isVisible();
    // Toolbar and mini bar share one place: the visible toolbar counts first, then a visible mini
    // bar, and with neither the size is invalid.
    request.bar = toolbarShown ? m_d->toolbar->size() : shownSize(m_d->minBar);
    request.recording = shownSize(m_d->recordingStatus);
    request.tip = shownSize(m_d->statusTip);
    request.frame = box->followedFrame();
    // Going through all top-level widgets is spared when neither status window is visible, since
    // nothing else keeps off them.
    if (request.recording.isValid() || request.tip.isValid())
        request.programWindows = programWindows();
    const overlaylayout::Layout layout = overlaylayout::plan(request);
    // This moves only the band, so the captured rectangle the plan was made from still holds for
    // the moves below.
    box->setPlacement(layout.placement);
    // Uses the same toolbarShown as the measuring above, so the place goes to the window whose
    // size was planned for.
    moveTo(toolbarShown ? static_cast<QWidget*>(m_d->toolbar) : m_d->minBar, layout.bar);
    moveTo(m_d->recordingStatus, layout.recording);
    moveTo(m_d->statusTip, layout.tip);
    m_d->layingOut = false;
}

void DesktopLiveWindowPlacer::repositionWindows()
{
    layoutWindows(KeepBandSide);
}

// The text is logged even when there is no tip window to show it. The window is filled and shown
// before the layout, which needs it visible to give it a place.
void DesktopLiveWindowPlacer::tip(const QString& text, bool warning, int showMs)
{
    logInfo("DEngineMgr::tip warning = %d, ms = %d: %s", warning ? 1 : 0, showMs, text.toUtf8().constData());
    if (!m_d->statusTip)
        return;
    m_d->statusTip->showTip(text, warning, showMs);
    m_d->statusTip->show();
    layoutWindows(KeepBandSide);
}

void DesktopLiveWindowPlacer::on_sigRecordStatusText(const QString& text, int showTime)
{
    tip(text, true, showTime);
}

// Entering full screen saves the captured rectangle and takes the whole screen; leaving goes back
// to the saved one. For example, 800 by 600 at (100, 100) on a 1920 by 1080 screen grows to 1920
// by 1080, and the switch back restores 800 by 600 at (100, 100).
void DesktopLiveWindowPlacer::onSwitchRegionBoxTo(bool fullScreen)
{
    DesktopLiveRegionBoxWidget* box = m_d->regionBox;
    if (!box)
        return;
    QRect target = m_d->savedRect;
    if (fullScreen) {
        // Read before the mode changes, because in full screen captureRect would count the border
        // in as well.
        m_d->savedRect = box->captureRect();
        target = screenOf(m_d->savedRect);
    }
    // The mode goes first, so that the new area is applied under the rules of the mode it is meant
    // for.
    box->setFullScreenMode(fullScreen);
    box->setCaptureArea(target);
    layoutWindows(ChooseBandSide);
}

// The toolbar is hidden, not destroyed, so onToolBarMaxBtnClicked can bring the same one back.
// Hiding it before the layout also frees the shared bar place for the mini bar.
void DesktopLiveWindowPlacer::onToolBarMinBtnClicked()
{
    if (m_d->toolbar)
        m_d->toolbar->hide();
    if (!m_d->minBar) {
        m_d->minBar = createWindow<DesktopLiveMinBarWindow>(kMinBarLayout, nullptr);
        if (!m_d->minBar)
            return;
        m_d->minBar->init();
        connect(m_d->minBar, &DesktopLiveMinBarWindow::clicked, this, &DesktopLiveWindowPlacer::onToolBarMaxBtnClicked);
    }
    m_d->minBar->show();
    layoutWindows(ChooseBandSide);
}

void DesktopLiveWindowPlacer::onToolBarMaxBtnClicked()
{
    // showToolbar hides the mini bar itself; without a toolbar there is nothing to switch to, and
    // the mini bar is just hidden.
    if (m_d->toolbar)
        showToolbar();
    else if (m_d->minBar)
        m_d->minBar->hide();
}

// Runs until closeAllWindows stops the timer; calling it again only starts the current interval
// afresh.
void DesktopLiveWindowPlacer::keepBarsOnTop()
{
    m_d->topmostTimer.start();
}

void DesktopLiveWindowPlacer::onSetAllWindowToTop()
{
    overlaywindow::keepOnTop(m_d->toolbar);
    overlaywindow::keepOnTop(m_d->minBar);
}

// The slots arrive as text made with SLOT(), hence the string-based connects; they must name slots
// of DEngineMgr with no arguments. The cancel slot of a replaced question runs inside
// closeAndDelete, before the new dialog exists.
void DesktopLiveWindowPlacer::askToConfirm(const QString& text, const char* okSlot, const char* cancelSlot)
{
    // One question at a time: a replaced one counts as answered "cancel".
    closeAndDelete(m_d->confirmDialog);
    TipMessageWindow* dialog = TipMessageWindow::createWindow(nullptr);
    if (!dialog)
        return;
    dialog->setContent(text, QString(), true, QObject::tr("live tip"));
    DEngineMgr* manager = &m_d->manager;
    connect(dialog, SIGNAL(sigOkClicked()), manager, okSlot);
    connect(dialog, SIGNAL(sigCancelClicked()), manager, cancelSlot);
    // Closed by its close box, or replaced: the same as cancel.
    connect(dialog, SIGNAL(aboutToClose()), manager, cancelSlot);
    m_d->confirmDialog = dialog;
    dialog->centerWindow();
    dialog->showActive();
}

// Cuts the dialog's connections to the manager and drops the pointer, but does not delete the
// dialog. It has to run before the dialog closes, or aboutToClose would still call the cancel
// slot.
void DesktopLiveWindowPlacer::forgetConfirmDialog()
{
    // Answered with OK: it closes itself, and that close is no cancel.
    if (TipMessageWindow* dialog = m_d->confirmDialog)
        disconnect(dialog, nullptr, &m_d->manager, nullptr);
    m_d->confirmDialog = nullptr;
}

void DesktopLiveWindowPlacer::tellLiveEnded(const QString& text, const QString& secondLine)
{
    closeAndDelete(m_d->endTip);
    TipMessageWindow* tip = TipMessageWindow::createWindow(nullptr);
    if (!tip)
        return;
    tip->setContent(text, secondLine, false, QObject::tr("live tip"));
    m_d->endTip = tip;
    tip->centerWindow();
    tip->showActive();
}

TipMessageWindow* DesktopLiveWindowPlacer::endTip() const
{
    return m_d->endTip;
}

bool DesktopLiveWindowPlacer::isOwnWindow(const QWidget* widget) const
{
    const DesktopLiveWindowPlacerPrivate* d = m_d.get();
    // Windows not built are null entries in the list below, so a null widget would otherwise match
    // one of them.
    if (!widget)
        return false;
    const QWidget* own[] = {d->settingsWindow, d->regionBox,       d->toolbar,       d->minBar,
                            d->recordingStatus, d->statusTip,      d->confirmDialog, d->endTip};
    if (std::find(std::begin(own), std::end(own), widget) != std::end(own))
        return true;
    // The region picker covers the screen while it runs.
    return d->regionBox && widget == d->regionBox->picker();
}

// Own windows must be left out: the status windows would otherwise have to keep off themselves,
// and each move made by layoutWindows would schedule another layout.
bool DesktopLiveWindowPlacer::isProgramWindow(const QWidget* widget) const
{
    return windowplacement::isWindowOfItsOwn(widget) && !isOwnWindow(widget);
}

std::vector<QRect> DesktopLiveWindowPlacer::programWindows() const
{
    std::vector<QRect> shown;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt counts a minimised window as visible, so it is ruled out separately; it covers
        // nothing on the screen.
        if (widget->isVisible() && !widget->isMinimized() && isProgramWindow(widget))
            shown.push_back(widget->frameGeometry());
    }
    return shown;
}

void DesktopLiveWindowPlacer::watchProgramWindows(bool watch)
{
    if (watch == m_d->watching || !qApp)
        return;
    m_d->watching = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        // A layout already scheduled is dropped too, so it does not run once watching has ended.
        m_d->programWindowsChanged.stop();
    }
}

// Returns false on every path, so no event is held back from its receiver. It runs for every event
// of the application, which is why the cheap test of the type comes before the look at the window.
bool DesktopLiveWindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    // Filtering the whole application, this sees events the capture and
    // publisher threads post before their receivers do.
    crossthreadevent::received(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        break;
    default:
        return false;
    }
    // The watched object can be any QObject, so the cast is valid only after isWidgetType.
    // Restarting the timer merges a burst: ten moves handled in one turn of the event loop lead to
    // one layout.
    if (watched->isWidgetType() && isProgramWindow(static_cast<const QWidget*>(watched)))
        m_d->programWindowsChanged.start();
    return false;
}

// The filter and the timers stop first, so the closing windows set off no new layout. A second
// call finds null pointers and does nothing, which lets the destructor call it again.
void DesktopLiveWindowPlacer::closeAllWindows()
{
    watchProgramWindows(false);
    m_d->topmostTimer.stop();
    if (StartLiveSettingsWindow* settings = m_d->settingsWindow)
        settings->setNotifyOnClose(false);
    closeAndDelete(m_d->settingsWindow);
    closeAndDelete(m_d->toolbar);
    closeAndDelete(m_d->minBar);
    if (DesktopLiveRegionBoxWidget* box = m_d->regionBox) {
        // Cleared before shutDown, so a layout asked for while the box goes down finds no box and
        // returns.
        m_d->regionBox = nullptr;
        box->shutDown();
        delete box;
    }
    closeAndDelete(m_d->recordingStatus);
    // Normally null by now, as the tip was destroyed with the region box that owns it.
    closeAndDelete(m_d->statusTip);
    // The local pointer is needed because forgetConfirmDialog clears the member. Disconnected
    // first, the dialog goes without calling the cancel slot, unlike one replaced in askToConfirm.
    if (TipMessageWindow* dialog = m_d->confirmDialog) {
        forgetConfirmDialog();
        delete dialog;
    }
}
