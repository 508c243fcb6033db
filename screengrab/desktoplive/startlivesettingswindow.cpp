/*
 * Runs a form from the user's choice to the hand-over to a capture setup. ui_setup() finds and
 * connects the controls, then init() fills them from the manager and starts the search, whose
 * results arrive one by one as list entries. The radio buttons and the list keep mode and chosen
 * window in a private record. OK checks that record and emits a request; the answer comes back
 * through onSetLiveInfoResult(), which on acceptance hides the form and starts a timer that passes
 * the record on. Closing stops the search and resets the choice.
 */
#include "startlivesettingswindow.h"

#include "castkittypes.h"
#include "denginemgr.h"
#include "desktoplivetuning.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uistackedcontrol.h"
#include "uitexteditcontrolex.h"
#include "windowsearch.h"
#include "windowsystem.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11windows.h"

namespace {

// Page indexes of radioSelContentArea; they must match the order of its pages in the layout.
constexpr int kRegionPage = 0;
constexpr int kWindowPage = 1;
// Where the list goes when the layout has no placeholder to cover.
const QRect kListFallback(18, 127, 362, 70);
const QString kListStyle = QStringLiteral(
    "QListWidget { background: rgb(51, 51, 51); color: rgb(230, 230, 230); border: 1px solid rgb(90, 90, 90); }"
    "QListWidget::item:selected { background: rgb(255, 122, 35); color: white; }");

} // namespace

// The controls are held in QPointers, which turn null when the object is destroyed and stay null
// when a lookup finds nothing, so every use tests them first.
class StartLiveSettingsWindowPrivate {
public:
    QPointer<DEngineMgr> manager;
    int mode = StartLiveSettingsWindow::RegionMode;
    // 0 means no window chosen; OK refuses that in window mode.
    WId selectedWindow = 0;
    QPointer<UIRadioButtonControl> regionSelBtn;
    QPointer<UIRadioButtonControl> windowSelBtn;
    QPointer<QListWidget> windowList;
    QPointer<UIControl> listPlaceholder;
    QPointer<UIStackedControl> contentArea;
    QPointer<UITextEditControlEx> titleEdit;
    QPointer<UIComboBoxControl> gameCombo;
    QPointer<UILabelControl> errTipLabel;
    // The error shown is the one of an empty title.
    bool emptyTitleShown = false;
    // Owned through Qt's parent link, not by this record.
    WindowSearch* search = nullptr;
    bool notifyOnClose = true;
};

StartLiveSettingsWindow::StartLiveSettingsWindow(QWidget* parent)
    : BaseThemeWindow(parent), m_d(std::make_unique<StartLiveSettingsWindowPrivate>())
{
    // The search object lives on the GUI thread and emits windowFound from its own event handler,
    // so onWindowFound() may touch the list directly.
    m_d->search = new WindowSearch(this);
    connect(m_d->search, &WindowSearch::windowFound, this, &StartLiveSettingsWindow::onWindowFound);
}

StartLiveSettingsWindow::~StartLiveSettingsWindow()
{
    // The base destructor deletes the search only after m_d is gone. Stopping it here, with a
    // bounded wait, ends its deliveries while the members still exist.
    m_d->search->stop(screengrab::tuning::kWindowSearchJoinMs);
}

UIBaseWindow* StartLiveSettingsWindow::creatorOfStartLiveSettingsWindow(UIBaseWindow* parent)
{
    return new StartLiveSettingsWindow(parent);
}

void StartLiveSettingsWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    StartLiveSettingsWindowPrivate* d = m_d.get();
    d->regionSelBtn = findRequiredChild<UIRadioButtonControl>(this, QStringLiteral("regionSelBtn"));
    d->windowSelBtn = findRequiredChild<UIRadioButtonControl>(this, QStringLiteral("windowSelBtn"));
    d->contentArea = findRequiredChild<UIStackedControl>(this, QStringLiteral("radioSelContentArea"));
    // Without the place for the window list there is no list: a region only.
    d->listPlaceholder = findOptionalChild<UIControl>(this, QStringLiteral("windowList"));
    d->titleEdit = findRequiredChild<UITextEditControlEx>(this, QStringLiteral("gameIntroTextEdit"));
    d->gameCombo = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("gameNameComboBox"));
    d->errTipLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("errTipLabel"));
    if (d->titleEdit) {
        d->titleEdit->setMaxLength(screengrab::tuning::kLiveTitleMaxLength);
        connect(d->titleEdit, &UITextEditControl::textChanged, this, &StartLiveSettingsWindow::onTitleChanged);
    }
    if (auto* ok = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton")))
        connect(ok, &UIButtonControl::clicked, this, &StartLiveSettingsWindow::on_okButton_clicked);
    if (auto* cancel = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton")))
        connect(cancel, &UIButtonControl::clicked, this, &StartLiveSettingsWindow::on_cancelButton_clicked);
    if (d->regionSelBtn)
        connect(d->regionSelBtn, &UICheckBoxControl::stateChanged, this,
                &StartLiveSettingsWindow::on_regionSelBtn_stateChanged);
    if (d->windowSelBtn)
        connect(d->windowSelBtn, &UICheckBoxControl::stateChanged, this,
                &StartLiveSettingsWindow::on_windowSelBtn_stateChanged);
}

void StartLiveSettingsWindow::init(DEngineMgr* manager)
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    d->manager = manager;
    // Matches the initial RegionMode, so page and mode agree before any button is used.
    if (d->contentArea)
        d->contentArea->setCurrentIndex(kRegionPage);
    // The second test keeps a repeated init() from building another list. The list is a real
    // widget lying over the graphics view, so it starts hidden and is placed by hand.
    if (d->listPlaceholder && !d->windowList) {
        d->windowList = new QListWidget(this);
        d->windowList->setStyleSheet(kListStyle);
        d->windowList->setGeometry(kListFallback);
        connect(d->windowList, &QListWidget::currentItemChanged, this,
                &StartLiveSettingsWindow::on_currentItemChanged);
        d->windowList->hide();
        d->listPlaceholder->hide();
    }
    if (d->titleEdit && manager)
        d->titleEdit->setPlainText(manager->readSavedTitle());
    if (d->gameCombo && manager) {
        // The unique connection keeps a repeated init() from connecting the slot twice.
        connect(d->gameCombo, &UIComboBoxControl::currentIndexChanged, this,
                &StartLiveSettingsWindow::on_gameNameComboBox_currentIndexChanged, Qt::UniqueConnection);
        // The remembered game, or the first when it is no longer offered.
        const int saved = manager->readSavedGameId();
        // Rows are appended in the order of games(), and currentGameId() uses the row as key, so
        // the keys must run 0, 1, 2 and so on. With ids 7 and 9 at positions 0 and 1, a saved 9
        // selects row 1; a saved 5 leaves -1 and falls back to row 0. Of two equal ids the first
        // wins.
        int selected = -1;
        auto* model = new QStandardItemModel;
        for (const auto& [position, game] : manager->games()) {
            if (selected < 0 && game.gameId == saved)
                selected = position;
            model->appendRow(new QStandardItem(game.name));
        }
        d->gameCombo->setModel(model);
        d->gameCombo->setCurrentIndex(selected < 0 ? 0 : selected);
    }
    // Comes after the list is built, because without a list no search is started.
    restartWindowSearch();
    windowsystem::setWindowHint(this, Qt::WindowStaysOnTopHint, true);
}

void StartLiveSettingsWindow::restartWindowSearch()
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    if (!d->windowList)
        return;
    // A search that ended by itself left its list: the new one starts afresh.
    d->search->stop(screengrab::tuning::kWindowSearchJoinMs);
    d->windowList->clear();
    d->search->start();
}

void StartLiveSettingsWindow::onWindowFound(quint64 window, const QString& text)
{
    if (!m_d->windowList)
        return;
    // Complete before it joins the list: a focused list makes its first item
    // current at once, and the window is read from it then.
    auto* item = new QListWidgetItem(text);
    item->setToolTip(text);
    // Stored as a 64-bit number, the type on_currentItemChanged() reads back.
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(window));
    m_d->windowList->addItem(item);
}

void StartLiveSettingsWindow::on_currentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    // Null means the list has no current item any more, for instance after clear().
    if (!current)
        return;
    d->selectedWindow = static_cast<WId>(current->data(Qt::UserRole).toULongLong());
    // The choice is already stored, so it counts even when there is no manager or no X11Windows to
    // bring the window forward.
    if (X11Windows* windows = d->manager ? d->manager->x11Windows() : nullptr)
        windows->activate(static_cast<Window>(d->selectedWindow));
}

// The two radio handlers switch each other off. Choosing the region sets the mode first and then
// unchecks windowSelBtn, whose handler gets false and returns, so the calls do not go round in
// circles. A repeated signal for the current mode is ignored too.
void StartLiveSettingsWindow::on_regionSelBtn_stateChanged(bool isSelected)
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    if (!isSelected || d->mode == RegionMode)
        return;
    d->mode = RegionMode;
    d->selectedWindow = 0;
    if (d->windowList)
        d->windowList->hide();
    if (d->contentArea)
        d->contentArea->setCurrentIndex(kRegionPage);
    if (d->windowSelBtn)
        d->windowSelBtn->setCheckState(Qt::Unchecked);
}

void StartLiveSettingsWindow::on_windowSelBtn_stateChanged(bool isSelected)
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    if (!isSelected || d->mode == WindowMode)
        return;
    d->mode = WindowMode;
    if (d->contentArea)
        d->contentArea->setCurrentIndex(kWindowPage);
    // The list is a child of this window and not of the stacked page, so turning the page does not
    // show it: it has to be placed, shown and raised here, and hidden again on the way back.
    if (d->windowList) {
        placeWindowList();
        d->windowList->show();
        d->windowList->raise();
    }
    if (d->regionSelBtn)
        d->regionSelBtn->setCheckState(Qt::Unchecked);
}

// Nothing to update: currentGameId() reads the combo box when the id is needed.
void StartLiveSettingsWindow::on_gameNameComboBox_currentIndexChanged(int) {}

unsigned int StartLiveSettingsWindow::currentGameId() const
{
    const StartLiveSettingsWindowPrivate* d = m_d.get();
    if (!d->manager || !d->gameCombo)
        return 0;
    const auto& games = d->manager->games();
    // An index without a game, such as -1 for no selection, finds nothing and gives id 0.
    const auto it = games.find(d->gameCombo->currentIndex());
    return it == games.end() ? 0 : static_cast<unsigned int>(it->second.gameId);
}

void StartLiveSettingsWindow::on_okButton_clicked()
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    QString error;
    if (d->mode == WindowMode && d->selectedWindow == 0)
        error = tr("Select a window!");
    const QString title = d->titleEdit ? d->titleEdit->plainText().trimmed() : QString();
    // Checked last, so it replaces the window error: in window mode with no window and a title of
    // blanks only, the user sees the title error first.
    if (title.isEmpty())
        error = tr("please input live title is empty");
    if (!error.isEmpty()) {
        showError(error);
        // Must follow showError(), which clears this flag for every error.
        d->emptyTitleShown = title.isEmpty();
        return;
    }
    // The window stays open until the platform answers.
    Q_EMIT sigRequestSetLiveInfo(title, currentGameId());
}

void StartLiveSettingsWindow::onTitleChanged()
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    // The other errors are about the choice or the platform's answer: they
    // wait for the next OK.
    if (!d->emptyTitleShown || !d->titleEdit || d->titleEdit->plainText().trimmed().isEmpty())
        return;
    d->emptyTitleShown = false;
    if (d->errTipLabel)
        d->errTipLabel->hide();
}

void StartLiveSettingsWindow::onSetLiveInfoResult(int code)
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    switch (code) {
    case KxVelvane::LiveInfoAccepted:
        if (d->errTipLabel)
            d->errTipLabel->hide();
        if (d->manager) {
            d->manager->saveTitle(d->titleEdit ? d->titleEdit->plainText().trimmed() : QString());
            d->manager->saveGameId(static_cast<int>(currentGameId()));
        }
        // Hidden, not closed: closeEvent() would reset mode and window, which the timer's slot
        // still has to read, and could emit the cancel signal.
        hide();
        // With this window as the timer's context, the call is dropped if the window is destroyed
        // first.
        QTimer::singleShot(screengrab::tuning::kPrepareAfterAcceptMs, this,
                           &StartLiveSettingsWindow::on_prepareStartDesktopLive);
        break;
    case KxVelvane::LiveInfoIllegalWord:
        showError(tr("live title have illegality word"));
        break;
    case KxVelvane::LiveInfoFailed:
        showError(tr("set live info fail, please set the info again"));
        break;
    default:
        break;
    }
}

// Reads mode and window when the timer fires, so both must stay untouched between acceptance and
// this call.
void StartLiveSettingsWindow::on_prepareStartDesktopLive()
{
    if (m_d->manager)
        m_d->manager->prepareStartDesktopLive(m_d->mode, m_d->selectedWindow);
}

void StartLiveSettingsWindow::on_cancelButton_clicked()
{
    close();
}

void StartLiveSettingsWindow::setNotifyOnClose(bool notify)
{
    m_d->notifyOnClose = notify;
}

void StartLiveSettingsWindow::showError(const QString& text)
{
    m_d->emptyTitleShown = false;
    if (!m_d->errTipLabel)
        return;
    m_d->errTipLabel->setText(text);
    m_d->errTipLabel->show();
}

void StartLiveSettingsWindow::resetChoice()
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    // Set before the buttons change, so that both handlers return at once: region finds its mode
    // already set, window receives false. The list and the page are therefore reset by hand below.
    d->mode = RegionMode;
    d->selectedWindow = 0;
    if (d->regionSelBtn)
        d->regionSelBtn->setCheckState(Qt::Checked);
    if (d->windowSelBtn)
        d->windowSelBtn->setCheckState(Qt::Unchecked);
    // Before the list is cleared, so that no late result lands in it. Nothing restarts the search
    // here; a new list needs restartWindowSearch().
    d->search->stop(screengrab::tuning::kWindowSearchJoinMs);
    if (d->windowList) {
        d->windowList->hide();
        d->windowList->clear();
    }
    if (d->contentArea)
        d->contentArea->setCurrentIndex(kRegionPage);
}

void StartLiveSettingsWindow::closeEvent(QCloseEvent* event)
{
    BaseThemeWindow::closeEvent(event);
    // Emitted before the reset, so a directly connected receiver can still read the mode and the
    // chosen window.
    if (m_d->notifyOnClose)
        Q_EMIT sigSetLiveInfoCancel();
    resetChoice();
}

void StartLiveSettingsWindow::placeWindowList()
{
    StartLiveSettingsWindowPrivate* d = m_d.get();
    if (!d->windowList || !d->listPlaceholder)
        return;
    // Over the placeholder's place in the layout, wherever that lies.
    const QRectF area = d->listPlaceholder->sceneBoundingRect();
    // No usable place yet: the list keeps its last geometry, at first kListFallback.
    if (area.isEmpty())
        return;
    // QPolygon's bounding rectangle includes its last corner points and so comes out one pixel too
    // large. Unscaled and unscrolled, an area of 362 x 70 at (18, 127) has corners up to (380,
    // 197), which gives 363 x 71; the adjustment restores 362 x 70.
    d->windowList->setGeometry(mapFromScene(area).boundingRect().adjusted(0, 0, -1, -1));
}

void StartLiveSettingsWindow::showEvent(QShowEvent* event)
{
    BaseThemeWindow::showEvent(event);
    // The list is outside the scene's layout, so it must follow the placeholder by hand on each
    // show and resize.
    placeWindowList();
}

void StartLiveSettingsWindow::resizeEvent(QResizeEvent* event)
{
    BaseThemeWindow::resizeEvent(event);
    placeWindowList();
}

int StartLiveSettingsWindow::mode() const
{
    return m_d->mode;
}

WId StartLiveSettingsWindow::selectedWindow() const
{
    return m_d->selectedWindow;
}

QListWidget* StartLiveSettingsWindow::windowList() const
{
    return m_d->windowList;
}

WindowSearch* StartLiveSettingsWindow::windowSearch() const
{
    return m_d->search;
}

// Hiding the label leaves its text in place, so a non-empty result does not mean that an error is
// showing; isErrorShown() tells that.
QString StartLiveSettingsWindow::errorText() const
{
    return m_d->errTipLabel ? m_d->errTipLabel->text() : QString();
}

bool StartLiveSettingsWindow::isErrorShown() const
{
    return m_d->errTipLabel && m_d->errTipLabel->isVisible();
}
