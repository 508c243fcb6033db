/*
 * Shows the facade's settings in two tabs of controls and writes them back. Data goes round
 * through storedSettings and storeSettings: loadSettings spreads a stored record over the
 * controls, and shownSettings gathers one from them. Radio groups are tied to value tables by
 * position, devices to combo rows by an id held in the row. m_opened keeps the record read in
 * init, and closeEvent restores it unless m_confirmed was set. The noise slider and a finished
 * speed test store in between, each changing one field of the record read at that moment.
 */
#include "videosettingwindow.h"

#include "companionresources.h"
#include "companionstuning.h"
#include "elidedpathfield.h"

#include "layoutwindow.h"

#include "castkitproxy.h"
#include "livelogic.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"

#include "isoundgrab.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uislidercontrol.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"
#include "windowplacement.h"

#include "pubfunc.h"

#include "logger.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <array>
#include <vector>

namespace {

const QString kLayout = QStringLiteral(":/layout/videosettingwindow.xml");
// Each device row shows the name and carries the device id under this role; lookups go by the id.
constexpr int kDeviceIdRole = Qt::UserRole + 1;
const QColor kSelectedTabColor(255, 141, 77);
const QColor kTabColor(0, 0, 0, 255);
constexpr int kTabFontSize = 16;

// The position in each table is the number in the radio's layout name: rateRadionButtonControl0
// stands for 500, rateRadionButtonControl4 for 2000. Adding or moving a value needs the same
// change in the layout, and the table's size decides how many radios are looked up.
const std::array<int, 5> kBitrates{500, 800, 1000, 1600, 2000};
const std::array<int, 4> kFrameRates{16, 20, 25, 30};
const std::array<int, 4> kRatios{0, 1, 2, 3};
// What an unselected group stores.
constexpr int kDefaultBitrate = 1000;
// Used when no radio of the group is checked, for instance after loading a stored rate that the
// table does not hold.
constexpr int kDefaultFrameRate = 25;
constexpr int kDefaultRatio = 2;

// Compares the same seven fields that shownSettings fills. closeEvent restores only when this
// reports a difference, so a setting added to the window must be added here too, or a change in it
// alone would not be undone.
bool sameSettings(const KxVelvane::LiveSettings& a, const KxVelvane::LiveSettings& b)
{
    return a.videoBitrate == b.videoBitrate && a.videoFps == b.videoFps && a.videoRatio == b.videoRatio
        && a.recordSaveFolder == b.recordSaveFolder && a.systemDeviceId == b.systemDeviceId
        && a.micDeviceId == b.micDeviceId && a.noiseThreshold == b.noiseThreshold;
}

using RadioList = std::vector<UIRadioButtonControl*>;

// A radio missing from the layout counts as unchecked.
bool isChecked(const UIRadioButtonControl* radio)
{
    return radio && radio->checkState() == Qt::Checked;
}

// The value of the first checked radio, or the fallback when none is.
template <size_t N>
int checkedValue(const RadioList& radios, const std::array<int, N>& values, int fallback)
{
    // Both sizes bound the loop, so a list and a table of different lengths are never read past
    // their ends. With the bitrates, a check on the second radio gives 800.
    for (size_t i = 0; i < radios.size() && i < N; ++i) {
        if (isChecked(radios[i]))
            return values[i];
    }
    return fallback;
}

// Checks the radio of index and unchecks the others (none for -1).
void checkOnly(const RadioList& radios, int index)
{
    for (size_t i = 0; i < radios.size(); ++i) {
        if (radios[i])
            radios[i]->setCheckState(int(i) == index ? Qt::Checked : Qt::Unchecked);
    }
}

// The reverse of checkedValue: 1600 among the bitrates gives 3, while 1200 gives -1, which makes
// checkOnly clear the whole group.
template <size_t N>
int indexOfValue(const std::array<int, N>& values, int value)
{
    for (size_t i = 0; i < N; ++i) {
        if (values[i] == value)
            return int(i);
    }
    return -1;
}

// The row of the device id, searched from the last row; -1 when absent.
int deviceRow(const UIComboBoxControl* combo, const std::wstring& id)
{
    const QStandardItemModel* model = combo ? combo->model() : nullptr;
    if (!model)
        return -1;
    const QString wanted = QString::fromStdWString(id);
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        // If two rows hold the same id, the lower one in the list wins because the search runs
        // upwards from the end.
        if (model->item(row) && model->item(row)->data(kDeviceIdRole).toString() == wanted)
            return row;
    }
    return -1;
}

// Gives an empty id when there is no combo, no model or no selected row, so the caller needs no
// check of its own.
std::wstring currentDeviceId(const UIComboBoxControl* combo)
{
    const QStandardItemModel* model = combo ? combo->model() : nullptr;
    const int row = combo ? combo->currentIndex() : -1;
    if (!model || row < 0 || !model->item(row))
        return std::wstring();
    return model->item(row)->data(kDeviceIdRole).toString().toStdWString();
}

// A stored device that is no longer in the list falls back to the first row. deviceRow still
// answers -1 for it, which is how checkDeviceTip notices the replacement.
void selectDevice(UIComboBoxControl* combo, const std::wstring& id)
{
    if (!combo || !combo->model() || combo->model()->rowCount() == 0)
        return;
    const int row = deviceRow(combo, id);
    combo->setCurrentIndex(row >= 0 ? row : 0);
}

// The result has exactly count entries, null ones included. Dropping a null would shift the later
// radios onto the wrong values in the tables.
RadioList findRadios(const QObject* window, const char* pattern, int count)
{
    RadioList radios;
    for (int i = 0; i < count; ++i)
        radios.push_back(findRequiredChild<UIRadioButtonControl>(window, QString::fromLatin1(pattern).arg(i)));
    return radios;
}

} // namespace

VideoSettingWindow::VideoSettingWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
}

VideoSettingWindow::~VideoSettingWindow() = default;

UIBaseWindow* VideoSettingWindow::creatorOfVideoSettingWindow(UIBaseWindow* parent)
{
    return new VideoSettingWindow(parent);
}

VideoSettingWindow* VideoSettingWindow::create()
{
    companions::registerCompanionClasses();
    return chat::buildLayoutWindow<VideoSettingWindow>(kLayout, nullptr);
}

QString VideoSettingWindow::speedTestAddress()
{
    // The same setting is read twice with the same fallback; the last argument picks the part,
    // first the one before the colon of the address, then the one after it.
    const std::wstring fallback = QString::fromLatin1(companions::tuning::kDefaultSpeedTestEndpoint).toStdWString();
    return QStringLiteral("http://%1:%2")
        .arg(getServerAddressPart(L"Url", L"url_speedtest", fallback, false),
             getServerAddressPart(L"Url", L"url_speedtest", fallback, true));
}

void VideoSettingWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    m_settingTab = findRequiredChild<UITabControl>(this, QStringLiteral("settingTab"));
    m_settingStackedControl = findRequiredChild<UIStackedControl>(this, QStringLiteral("settingStackedControl"));
    m_rateRadios = findRadios(this, "rateRadionButtonControl%1", int(kBitrates.size()));
    m_frameRadios = findRadios(this, "frameRadionButtonControl%1", int(kFrameRates.size()));
    m_resolutionRadios = findRadios(this, "resolutionRadionButtonControl%1", int(kRatios.size()));
    m_dirLineEdit = findRequiredChild<UILineEditControl>(this, QStringLiteral("dirLineEdit"));
    // The line edit may show a shortened path, so the folder is read and set through this object
    // and not through the line edit's text.
    m_recordFolder = new ElidedPathField(m_dirLineEdit, this);
    m_selectDirButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("selectDirButton"));
    m_noiseThresholdSlider = findRequiredChild<UISliderControl>(this, QStringLiteral("noiseThresholdSlider"));
    m_micDeviceCombobox = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("micDeviceCombobox"));
    m_systemDeviceCombobox = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("systemDeviceCombobox"));
    m_settingTipLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("settingTipLabel"));
    m_testNetButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("testNetButton"));
    // The speed test's description may be left out; the tip that says why
    // it is off while live may not.
    m_testNetDescriptionLabel = findOptionalChild<UILabelControl>(this, QStringLiteral("testNetDescriptionLabel"));
    m_testNetTipLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("testNetTipLabel"));

    // The tabs are filled and the first one selected before the signal is connected, so the slot
    // does not run for this setup. That is why the first tab's color and the first page are set by
    // hand here.
    if (m_settingTab) {
        m_settingTab->insertItem(0, tr("video setting"), QString(), QString());
        m_settingTab->insertItem(1, tr("audio setting"), QString(), QString());
        m_settingTab->setFontSize(kTabFontSize);
        m_settingTab->setCurrentIndex(0);
        m_settingTab->setItemTextColor(0, kSelectedTabColor);
        connect(m_settingTab, &UITabControl::selectChanged, this, &VideoSettingWindow::on_settingTab_selectChanged);
    }
    if (m_settingStackedControl)
        m_settingStackedControl->setCurrentIndex(0);
    if (m_testNetButton)
        connect(m_testNetButton, &UIButtonControl::clicked, this, &VideoSettingWindow::on_testNetButton_clicked);
    if (m_selectDirButton)
        connect(m_selectDirButton, &UIButtonControl::clicked, this, &VideoSettingWindow::on_selectDirButton_clicked);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &VideoSettingWindow::on_cancelButton_clicked);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &VideoSettingWindow::on_okButton_clicked);
    // The range is set before connecting, so a value adjusted to fit it is not taken for a move by
    // the user.
    if (m_noiseThresholdSlider) {
        m_noiseThresholdSlider->setMinimum(0);
        m_noiseThresholdSlider->setMaximum(companions::tuning::kNoiseThresholdMaximum);
        connect(m_noiseThresholdSlider, &UISliderControl::valueChanged, this,
                &VideoSettingWindow::on_settingSlider_valueChanged);
    }
    if (m_micDeviceCombobox)
        connect(m_micDeviceCombobox, &UIComboBoxControl::currentIndexChanged, this,
                &VideoSettingWindow::on_micDeviceCombobox_currentIndexChanged);
    if (m_systemDeviceCombobox)
        connect(m_systemDeviceCombobox, &UIComboBoxControl::currentIndexChanged, this,
                &VideoSettingWindow::on_systemDeviceCombobox_currentIndexChanged);
}

// Expects the widgets from ui_setup, and a data center and facade bridge that are not null, since
// both are used here without a check. The device lists must be filled before loadSettings, which
// looks for the stored ids among their rows.
void VideoSettingWindow::init(DataCenter* dataCenter, ServerCommu* serverCommu, CastkitProxy* castkitProxy,
                              LiveLogic* liveLogic)
{
    m_dataCenter = dataCenter;
    m_serverCommu = serverCommu;
    m_castkitProxy = castkitProxy;
    m_liveLogic = liveLogic;
    connect(m_dataCenter, &DataCenter::sigLiveStateChanged, this, &VideoSettingWindow::on_sigLiveStateChanged);
    m_dataCenter->setWindowShowStatus(Data::VideoSettingsWindow, true);
    connect(m_castkitProxy, &CastkitProxy::sigOnUploadSpeedTestStatus, this,
            &VideoSettingWindow::on_sigOnUploadSpeedTestStatus);
    fillDeviceLists();
    // Taken before the user can change anything; this is the record that closing without "ok" goes
    // back to.
    m_opened = storedSettings();
    loadSettings();
    showNetTestAvailability();
}

// Example: the threshold was 10 at opening and a slider move stored 30. "cancel" finds the two
// records different and writes the opening one back, with 10. After "ok" the flag skips this, and
// when nothing differs the facade is not written to.
void VideoSettingWindow::closeEvent(QCloseEvent* event)
{
    // Whatever was stored on the way (a slider move) goes back unless "ok".
    if (!m_confirmed && !sameSettings(storedSettings(), m_opened))
        storeSettings(m_opened);
    BaseThemeWindow::closeEvent(event);
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::VideoSettingsWindow, false);
}

KxVelvane::LiveSettings VideoSettingWindow::storedSettings() const
{
    // A record of zeros and empty texts while the facade is missing.
    KxVelvane::LiveSettings settings;
    if (m_castkitProxy)
        m_castkitProxy->getConfig(settings);
    return settings;
}

void VideoSettingWindow::storeSettings(const KxVelvane::LiveSettings& settings)
{
    if (m_castkitProxy)
        m_castkitProxy->setConfig(settings);
}

// --- Devices --------------------------------------------------------------------

void VideoSettingWindow::fillDeviceLists()
{
    // The number is the flow passed to getAudioDevices: 0 fills the system-sound list, 1 the
    // microphone list.
    const std::pair<int, UIComboBoxControl*> lists[] = {{0, m_systemDeviceCombobox}, {1, m_micDeviceCombobox}};
    for (const auto& [flow, combo] : lists) {
        if (!combo)
            continue;
        KxVelvane::AudioDeviceList devices;
        m_castkitProxy->getAudioDevices(devices, flow, true, false);
        auto* model = new QStandardItemModel;
        for (unsigned i = 0; i < devices.count; ++i) {
            auto* item = new QStandardItem(QString::fromStdWString(devices.items[i].name));
            item->setData(QString::fromStdWString(devices.items[i].id), kDeviceIdRole);
            model->appendRow(item);
        }
        // The names and ids were copied into the model's items above, so the list can be released
        // here. It has to be released once per combo, as each pass asks for its own.
        KxVelvane::freeAudioDeviceList(devices);
        combo->setModel(model);
        // A provisional choice; loadSettings then selects the stored device if it is in the list.
        if (model->rowCount() > 0)
            combo->setCurrentIndex(0);
    }
}

// Shows the tip while either combo stands on another row than the stored device. With the stored
// id in row 2, choosing row 0 shows the tip and going back to row 2 hides it. A stored id that is
// not listed gives row -1, so the tip shows as soon as some row is selected.
void VideoSettingWindow::checkDeviceTip()
{
    if (!m_settingTipLabel)
        return;
    const KxVelvane::LiveSettings stored = storedSettings();
    const auto differs = [](const UIComboBoxControl* combo, const std::wstring& id) {
        return combo && combo->currentIndex() != deviceRow(combo, id);
    };
    m_settingTipLabel->setVisible(differs(m_micDeviceCombobox, stored.micDeviceId)
                                   || differs(m_systemDeviceCombobox, stored.systemDeviceId));
}

void VideoSettingWindow::on_micDeviceCombobox_currentIndexChanged(int)
{
    checkDeviceTip();
}

void VideoSettingWindow::on_systemDeviceCombobox_currentIndexChanged(int)
{
    checkDeviceTip();
}

// --- Showing and storing ------------------------------------------------------

void VideoSettingWindow::showBitrate(int bitrate)
{
    // A bitrate outside the table leaves every radio unchecked, and "ok" would then store
    // kDefaultBitrate.
    checkOnly(m_rateRadios, indexOfValue(kBitrates, bitrate));
}

// Only shows: the facade's settings are read once and nothing is written. Edits in the controls
// that were not stored are overwritten.
void VideoSettingWindow::loadSettings()
{
    const KxVelvane::LiveSettings settings = storedSettings();
    m_recordFolder->setPath(QString::fromStdWString(settings.recordSaveFolder));
    showBitrate(settings.videoBitrate);
    checkOnly(m_frameRadios, indexOfValue(kFrameRates, settings.videoFps));
    // Zero and negative ratios both check the first radio. A ratio above 3 checks none, and "ok"
    // then stores kDefaultRatio.
    checkOnly(m_resolutionRadios, settings.videoRatio <= 0 ? 0 : indexOfValue(kRatios, settings.videoRatio));
    selectDevice(m_systemDeviceCombobox, settings.systemDeviceId);
    selectDevice(m_micDeviceCombobox, settings.micDeviceId);
    if (m_noiseThresholdSlider) {
        // setValue can report the change while it runs, which would enter
        // on_settingSlider_valueChanged. The flag makes that slot ignore the report, so loading
        // does not store.
        m_loading = true;
        m_noiseThresholdSlider->setValue(settings.noiseThreshold);
        m_loading = false;
    }
}

// Built from the controls alone, without a look at the stored record. A stored frame rate of 15,
// for example, matches no radio and comes out of here as 25.
KxVelvane::LiveSettings VideoSettingWindow::shownSettings() const
{
    KxVelvane::LiveSettings settings;
    settings.videoBitrate = checkedValue(m_rateRadios, kBitrates, kDefaultBitrate);
    settings.videoFps = checkedValue(m_frameRadios, kFrameRates, kDefaultFrameRate);
    settings.videoRatio = checkedValue(m_resolutionRadios, kRatios, kDefaultRatio);
    settings.recordSaveFolder = m_recordFolder ? m_recordFolder->path().toStdWString() : std::wstring();
    settings.systemDeviceId = currentDeviceId(m_systemDeviceCombobox);
    settings.micDeviceId = currentDeviceId(m_micDeviceCombobox);
    settings.noiseThreshold = m_noiseThresholdSlider ? m_noiseThresholdSlider->value() : 0;
    return settings;
}

void VideoSettingWindow::on_okButton_clicked()
{
    // Must be set before close(), or closeEvent would put the opening settings back over the ones
    // just stored.
    m_confirmed = true;
    storeSettings(shownSettings());
    close();
}

// Nothing is undone here; closeEvent does it, so closing the window in another way has the same
// effect.
void VideoSettingWindow::on_cancelButton_clicked()
{
    close();
}

void VideoSettingWindow::on_sigLiveStateChanged()
{
    // Unsaved edits give way to the stored settings.
    loadSettings();
    showNetTestAvailability();
}

void VideoSettingWindow::on_settingSlider_valueChanged(int value)
{
    if (m_loading)
        return;
    // Heard at once: the new threshold alone joins the stored settings.
    KxVelvane::LiveSettings settings = storedSettings();
    // A report of the value already stored causes no write.
    if (settings.noiseThreshold == value)
        return;
    settings.noiseThreshold = value;
    storeSettings(settings);
}

// The tab's index is also the page's index in the stacked control: 0 for video, 1 for audio. All
// tabs are recolored, so the slot need not know which one was selected before.
void VideoSettingWindow::on_settingTab_selectChanged(int index)
{
    if (m_settingTab) {
        for (int i = 0; i < m_settingTab->tabCount(); ++i)
            m_settingTab->setItemTextColor(i, i == index ? kSelectedTabColor : kTabColor);
    }
    if (m_settingStackedControl)
        m_settingStackedControl->setCurrentIndex(index);
}

namespace {

// Where the folder dialog opens: the recording folder, or, before the first
// recording made it, the nearest folder above it; the home folder when the
// setting names no folder at all. Never the folder the program was started
// from, which Qt takes otherwise.
QString dialogStartFolder(const QString& recordFolder)
{
    // A relative path would be resolved against the program's current folder, so it is treated
    // like an empty one.
    if (recordFolder.isEmpty() || QDir::isRelativePath(recordFolder))
        return QDir::homePath();
    // Cleaning drops a trailing slash, so each step of the loop really goes up one level. With
    // D:/live/a/b set and only D:/live present, the loop passes D:/live/a and stops at D:/live. If
    // the drive itself is missing it stops at the root, which is no folder then, and the home
    // folder is used.
    QFileInfo folder(QDir::cleanPath(recordFolder));
    while (!folder.isDir() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QDir::homePath();
}

} // namespace

void VideoSettingWindow::on_selectDirButton_clicked()
{
    QFileDialog dialog(this);
    dialog.setDirectory(dialogStartFolder(m_recordFolder->path()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Not under the bars a desktop live keeps on top.
    windowplacement::openFileDialogClear(&dialog, this);
    // Leaving the dialog without a choice keeps the folder shown before.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Stored only with "ok".
    m_recordFolder->setPath(dialog.selectedFiles().front());
}

// --- Speed test ----------------------------------------------------------------

bool VideoSettingWindow::liveIsOn() const
{
    // Relies on the order of the state values: kLiveStartAsked and those above it count as live.
    // Before init there is no data center and the answer is no.
    return m_dataCenter && m_dataCenter->liveState() >= DataCenter::kLiveStartAsked;
}

// The description and the tip take turns in being visible, so the user sees either what the test
// does or why it is off.
void VideoSettingWindow::showNetTestAvailability()
{
    const bool available = !liveIsOn();
    if (m_testNetButton)
        m_testNetButton->setEnabled(available);
    if (m_testNetDescriptionLabel)
        m_testNetDescriptionLabel->setVisible(available);
    if (m_testNetTipLabel)
        m_testNetTipLabel->setVisible(!available);
}

void VideoSettingWindow::on_testNetButton_clicked()
{
    if (!m_liveLogic)
        return;
    // Asked again at the click, because this slot is public and can be called without the button,
    // whose disabled state would not stop it.
    if (liveIsOn()) {
        logInfo("VideoSettingWindow::on_testNetButton_clicked no speed test while live");
        return;
    }
    // The progress window is opened before the test starts, so that it is there for the test's
    // first report.
    m_liveLogic->showNetTestWindow(true);
    m_castkitProxy->startUploadSpeedTest(speedTestAddress().toStdWString());
    // A fresh push address as well.
    m_serverCommu->reqStreamInfo(m_dataCenter->userInfo().uid);
}

void VideoSettingWindow::on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed)
{
    // Reports of other states change no setting.
    if (status != KxVelvane::UPLOAD_SPEED_TEST_FINISHED)
        return;
    // The shift divides by 1024, dropping the remainder: a speed of 2048000 is passed on as 2000.
    const int recommended = int(pubfunc::getRecommendBitrate(nSpeed >> 10));
    logInfo("VideoSettingWindow::on_sigOnUploadSpeedTestStatus nSpeed = %u, recommended = %d", nSpeed, recommended);
    // The current stored record is taken and only its bitrate replaced, so edits that are shown
    // but not confirmed are not stored by the test.
    KxVelvane::LiveSettings settings = storedSettings();
    if (settings.videoBitrate != recommended) {
        settings.videoBitrate = recommended;
        storeSettings(settings);
    }
    // The test's choice stands, also when the window is cancelled.
    m_opened.videoBitrate = recommended;
    // Only the bitrate group is updated; a full loadSettings would discard the user's other
    // unsaved edits. The value is read back from the facade, so the radio follows what is stored
    // there.
    if (checkedValue(m_rateRadios, kBitrates, kDefaultBitrate) != recommended)
        showBitrate(storedSettings().videoBitrate);
}
