#include "videosettingwindow.h"

#include "companionresources.h"
#include "companionstuning.h"

#include "layoutwindow.h"

#include "castkitproxy.h"
#include "livelogic.h"
#include "sdk.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"

#include "isoundgrab.h"

#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uislidercontrol.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"

#include "pubfunc.h"

#include "logger.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <array>
#include <vector>

namespace {

const QString kLayout = QStringLiteral(":/layout/videosettingwindow.xml");
constexpr int kDeviceIdRole = Qt::UserRole + 1;
const QColor kSelectedTabColor(255, 141, 77);
const QColor kTabColor(0, 0, 0, 255);
constexpr int kTabFontSize = 16;

const std::array<int, 5> kBitrates{500, 800, 1000, 1600, 2000};
const std::array<int, 4> kFrameRates{16, 20, 25, 30};
const std::array<int, 4> kRatios{0, 1, 2, 3};
// What an unselected group stores.
constexpr int kDefaultBitrate = 1000;
constexpr int kDefaultFrameRate = 25;
constexpr int kDefaultRatio = 2;

CastkitProxy* castkitProxy()
{
    return Sdk::instance() ? Sdk::instance()->castkitProxy() : nullptr;
}

DataCenter* dataCenter()
{
    return Sdk::instance() ? Sdk::instance()->dataCenter() : nullptr;
}

KxVelvane::LiveSettings storedSettings()
{
    // A record of zeros and empty texts while the facade is missing.
    KxVelvane::LiveSettings settings;
    if (CastkitProxy* proxy = castkitProxy())
        proxy->getConfig(settings);
    return settings;
}

void storeSettings(const KxVelvane::LiveSettings& settings)
{
    if (CastkitProxy* proxy = castkitProxy())
        proxy->setConfig(settings);
}

bool sameSettings(const KxVelvane::LiveSettings& a, const KxVelvane::LiveSettings& b)
{
    return a.videoBitrate == b.videoBitrate && a.videoFps == b.videoFps && a.videoRatio == b.videoRatio
        && a.recordSaveFolder == b.recordSaveFolder && a.systemDeviceId == b.systemDeviceId
        && a.micDeviceId == b.micDeviceId && a.noiseThreshold == b.noiseThreshold;
}

using RadioList = std::vector<UIRadioButtonControl*>;

bool isChecked(const UIRadioButtonControl* radio)
{
    return radio && radio->checkState() == Qt::Checked;
}

// The value of the first checked radio, or the fallback when none is.
template <size_t N>
int checkedValue(const RadioList& radios, const std::array<int, N>& values, int fallback)
{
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
        if (model->item(row) && model->item(row)->data(kDeviceIdRole).toString() == wanted)
            return row;
    }
    return -1;
}

std::wstring currentDeviceId(const UIComboBoxControl* combo)
{
    const QStandardItemModel* model = combo ? combo->model() : nullptr;
    const int row = combo ? combo->currentIndex() : -1;
    if (!model || row < 0 || !model->item(row))
        return std::wstring();
    return model->item(row)->data(kDeviceIdRole).toString().toStdWString();
}

void selectDevice(UIComboBoxControl* combo, const std::wstring& id)
{
    if (!combo || !combo->model() || combo->model()->rowCount() == 0)
        return;
    const int row = deviceRow(combo, id);
    combo->setCurrentIndex(row >= 0 ? row : 0);
}

RadioList findRadios(const QObject* window, const char* pattern, int count)
{
    RadioList radios;
    for (int i = 0; i < count; ++i)
        radios.push_back(window->findChild<UIRadioButtonControl*>(QString::fromLatin1(pattern).arg(i)));
    return radios;
}

} // namespace

class VideoSettingWindowPrivate {
public:
    UITabControl* settingTab = nullptr;
    UIStackedControl* settingStackedControl = nullptr;
    RadioList rateRadios;
    RadioList frameRadios;
    RadioList resolutionRadios;
    UILineEditControl* dirLineEdit = nullptr;
    UIButtonControl* selectDirButton = nullptr;
    UISliderControl* noiseThresholdSlider = nullptr;
    UIComboBoxControl* micDeviceCombobox = nullptr;
    UIComboBoxControl* systemDeviceCombobox = nullptr;
    UILabelControl* settingTipLabel = nullptr;
    UIButtonControl* testNetButton = nullptr;
    UILabelControl* testNetDescriptionLabel = nullptr;
    UILabelControl* testNetTipLabel = nullptr;

    // What was stored when the window opened: put back unless "ok".
    KxVelvane::LiveSettings opened;
    bool confirmed = false;
    // Showing the stored settings: the slider's reports are not the user's.
    bool loading = false;
};

VideoSettingWindow::VideoSettingWindow(QWidget* parent)
    : BaseThemeWindow(parent)
    , m_d(std::make_unique<VideoSettingWindowPrivate>())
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
    const std::wstring fallback = QString::fromLatin1(companions::tuning::kDefaultSpeedTestEndpoint).toStdWString();
    return QStringLiteral("http://%1:%2")
        .arg(getServerAddressPart(L"Url", L"url_speedtest", fallback, false),
             getServerAddressPart(L"Url", L"url_speedtest", fallback, true));
}

void VideoSettingWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    VideoSettingWindowPrivate* d = m_d.get();
    d->settingTab = findChild<UITabControl*>(QStringLiteral("settingTab"));
    d->settingStackedControl = findChild<UIStackedControl*>(QStringLiteral("settingStackedControl"));
    d->rateRadios = findRadios(this, "rateRadionButtonControl%1", int(kBitrates.size()));
    d->frameRadios = findRadios(this, "frameRadionButtonControl%1", int(kFrameRates.size()));
    d->resolutionRadios = findRadios(this, "resolutionRadionButtonControl%1", int(kRatios.size()));
    d->dirLineEdit = findChild<UILineEditControl*>(QStringLiteral("dirLineEdit"));
    d->selectDirButton = findChild<UIButtonControl*>(QStringLiteral("selectDirButton"));
    d->noiseThresholdSlider = findChild<UISliderControl*>(QStringLiteral("noiseThresholdSlider"));
    d->micDeviceCombobox = findChild<UIComboBoxControl*>(QStringLiteral("micDeviceCombobox"));
    d->systemDeviceCombobox = findChild<UIComboBoxControl*>(QStringLiteral("systemDeviceCombobox"));
    d->settingTipLabel = findChild<UILabelControl*>(QStringLiteral("settingTipLabel"));
    d->testNetButton = findChild<UIButtonControl*>(QStringLiteral("testNetButton"));
    d->testNetDescriptionLabel = findChild<UILabelControl*>(QStringLiteral("testNetDescriptionLabel"));
    d->testNetTipLabel = findChild<UILabelControl*>(QStringLiteral("testNetTipLabel"));

    if (d->settingTab) {
        d->settingTab->insertItem(0, tr("video setting"), QString(), QString());
        d->settingTab->insertItem(1, tr("audio setting"), QString(), QString());
        d->settingTab->setFontSize(kTabFontSize);
        d->settingTab->setCurrentIndex(0);
        d->settingTab->setItemTextColor(0, kSelectedTabColor);
        connect(d->settingTab, &UITabControl::selectChanged, this, &VideoSettingWindow::on_settingTab_selectChanged);
    }
    if (d->settingStackedControl)
        d->settingStackedControl->setCurrentIndex(0);
    if (d->testNetButton)
        connect(d->testNetButton, &UIButtonControl::clicked, this, &VideoSettingWindow::on_testNetButton_clicked);
    if (d->selectDirButton)
        connect(d->selectDirButton, &UIButtonControl::clicked, this, &VideoSettingWindow::on_selectDirButton_clicked);
    if (auto* button = findChild<UIButtonControl*>(QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &VideoSettingWindow::on_cancelButton_clicked);
    if (auto* button = findChild<UIButtonControl*>(QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &VideoSettingWindow::on_okButton_clicked);
    if (d->noiseThresholdSlider) {
        d->noiseThresholdSlider->setMinimum(0);
        d->noiseThresholdSlider->setMaximum(companions::tuning::kNoiseThresholdMaximum);
        connect(d->noiseThresholdSlider, &UISliderControl::valueChanged, this,
                &VideoSettingWindow::on_settingSlider_valueChanged);
    }
    if (d->micDeviceCombobox)
        connect(d->micDeviceCombobox, &UIComboBoxControl::currentIndexChanged, this,
                &VideoSettingWindow::on_micDeviceCombobox_currentIndexChanged);
    if (d->systemDeviceCombobox)
        connect(d->systemDeviceCombobox, &UIComboBoxControl::currentIndexChanged, this,
                &VideoSettingWindow::on_systemDeviceCombobox_currentIndexChanged);
    fillDeviceLists();
}

void VideoSettingWindow::init()
{
    VideoSettingWindowPrivate* d = m_d.get();
    if (DataCenter* store = dataCenter()) {
        connect(store, &DataCenter::sigLiveStateChanged, this, &VideoSettingWindow::on_sigLiveStateChanged);
        store->setWindowShowStatus(Data::VideoSettingsWindow, true);
    }
    if (CastkitProxy* proxy = castkitProxy())
        connect(proxy, &CastkitProxy::sigOnUploadSpeedTestStatus, this,
                &VideoSettingWindow::on_sigOnUploadSpeedTestStatus);
    d->opened = storedSettings();
    loadSettings();
    showNetTestAvailability();
}

void VideoSettingWindow::closeEvent(QCloseEvent* event)
{
    VideoSettingWindowPrivate* d = m_d.get();
    // Whatever was stored on the way (a slider move) goes back unless "ok".
    if (!d->confirmed && !sameSettings(storedSettings(), d->opened))
        storeSettings(d->opened);
    BaseThemeWindow::closeEvent(event);
    if (DataCenter* store = dataCenter())
        store->setWindowShowStatus(Data::VideoSettingsWindow, false);
}

// --- Devices --------------------------------------------------------------------

void VideoSettingWindow::fillDeviceLists()
{
    VideoSettingWindowPrivate* d = m_d.get();
    CastkitProxy* proxy = castkitProxy();
    const std::pair<int, UIComboBoxControl*> lists[] = {{0, d->systemDeviceCombobox}, {1, d->micDeviceCombobox}};
    for (const auto& [flow, combo] : lists) {
        if (!combo)
            continue;
        KxVelvane::AudioDeviceList devices;
        if (proxy)
            proxy->getAudioDevices(devices, flow, true, false);
        auto* model = new QStandardItemModel;
        for (unsigned i = 0; i < devices.count; ++i) {
            auto* item = new QStandardItem(QString::fromStdWString(devices.items[i].name));
            item->setData(QString::fromStdWString(devices.items[i].id), kDeviceIdRole);
            model->appendRow(item);
        }
        KxVelvane::freeAudioDeviceList(devices);
        combo->setModel(model);
        if (model->rowCount() > 0)
            combo->setCurrentIndex(0);
    }
}

void VideoSettingWindow::checkDeviceTip()
{
    VideoSettingWindowPrivate* d = m_d.get();
    if (!d->settingTipLabel)
        return;
    const KxVelvane::LiveSettings stored = storedSettings();
    const auto differs = [](const UIComboBoxControl* combo, const std::wstring& id) {
        return combo && combo->currentIndex() != deviceRow(combo, id);
    };
    d->settingTipLabel->setVisible(differs(d->micDeviceCombobox, stored.micDeviceId)
                                   || differs(d->systemDeviceCombobox, stored.systemDeviceId));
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
    checkOnly(m_d->rateRadios, indexOfValue(kBitrates, bitrate));
}

void VideoSettingWindow::loadSettings()
{
    VideoSettingWindowPrivate* d = m_d.get();
    const KxVelvane::LiveSettings settings = storedSettings();
    if (d->dirLineEdit)
        d->dirLineEdit->setText(QString::fromStdWString(settings.recordSaveFolder));
    showBitrate(settings.videoBitrate);
    checkOnly(d->frameRadios, indexOfValue(kFrameRates, settings.videoFps));
    checkOnly(d->resolutionRadios, settings.videoRatio <= 0 ? 0 : indexOfValue(kRatios, settings.videoRatio));
    selectDevice(d->systemDeviceCombobox, settings.systemDeviceId);
    selectDevice(d->micDeviceCombobox, settings.micDeviceId);
    if (d->noiseThresholdSlider) {
        d->loading = true;
        d->noiseThresholdSlider->setValue(settings.noiseThreshold);
        d->loading = false;
    }
}

KxVelvane::LiveSettings VideoSettingWindow::shownSettings() const
{
    const VideoSettingWindowPrivate* d = m_d.get();
    KxVelvane::LiveSettings settings;
    settings.videoBitrate = checkedValue(d->rateRadios, kBitrates, kDefaultBitrate);
    settings.videoFps = checkedValue(d->frameRadios, kFrameRates, kDefaultFrameRate);
    settings.videoRatio = checkedValue(d->resolutionRadios, kRatios, kDefaultRatio);
    settings.recordSaveFolder = d->dirLineEdit ? d->dirLineEdit->text().toStdWString() : std::wstring();
    settings.systemDeviceId = currentDeviceId(d->systemDeviceCombobox);
    settings.micDeviceId = currentDeviceId(d->micDeviceCombobox);
    settings.noiseThreshold = d->noiseThresholdSlider ? d->noiseThresholdSlider->value() : 0;
    return settings;
}

void VideoSettingWindow::on_okButton_clicked()
{
    m_d->confirmed = true;
    storeSettings(shownSettings());
    close();
}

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
    VideoSettingWindowPrivate* d = m_d.get();
    if (d->loading)
        return;
    // Heard at once: the new threshold alone joins the stored settings.
    KxVelvane::LiveSettings settings = storedSettings();
    if (settings.noiseThreshold == value)
        return;
    settings.noiseThreshold = value;
    storeSettings(settings);
}

void VideoSettingWindow::on_settingTab_selectChanged(int index)
{
    VideoSettingWindowPrivate* d = m_d.get();
    if (d->settingTab) {
        for (int i = 0; i < d->settingTab->tabCount(); ++i)
            d->settingTab->setItemTextColor(i, i == index ? kSelectedTabColor : kTabColor);
    }
    if (d->settingStackedControl)
        d->settingStackedControl->setCurrentIndex(index);
}

void VideoSettingWindow::on_selectDirButton_clicked()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Stored only with "ok".
    if (m_d->dirLineEdit)
        m_d->dirLineEdit->setText(dialog.selectedFiles().front());
}

// --- Speed test ----------------------------------------------------------------

bool VideoSettingWindow::liveIsOn()
{
    const DataCenter* store = dataCenter();
    return store && store->liveState() >= DataCenter::kLiveStartAsked;
}

void VideoSettingWindow::showNetTestAvailability()
{
    VideoSettingWindowPrivate* d = m_d.get();
    const bool available = !liveIsOn();
    if (d->testNetButton)
        d->testNetButton->setEnabled(available);
    if (d->testNetDescriptionLabel)
        d->testNetDescriptionLabel->setVisible(available);
    if (d->testNetTipLabel)
        d->testNetTipLabel->setVisible(!available);
}

void VideoSettingWindow::on_testNetButton_clicked()
{
    Sdk* sdk = Sdk::instance();
    if (!sdk)
        return;
    if (liveIsOn()) {
        logInfo("VideoSettingWindow::on_testNetButton_clicked no speed test while live");
        return;
    }
    sdk->liveLogic()->showNetTestWindow(true);
    sdk->castkitProxy()->startUploadSpeedTest(speedTestAddress().toStdWString());
    // A fresh push address as well.
    sdk->serverCommu()->reqStreamInfo(sdk->dataCenter()->userInfo().uid);
}

void VideoSettingWindow::on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed)
{
    if (status != KxVelvane::UPLOAD_SPEED_TEST_FINISHED)
        return;
    VideoSettingWindowPrivate* d = m_d.get();
    const int recommended = int(pubfunc::getRecommendBitrate(nSpeed >> 10));
    logInfo("VideoSettingWindow::on_sigOnUploadSpeedTestStatus nSpeed = %u, recommended = %d", nSpeed, recommended);
    KxVelvane::LiveSettings settings = storedSettings();
    if (settings.videoBitrate != recommended) {
        settings.videoBitrate = recommended;
        storeSettings(settings);
    }
    // The test's choice stands, also when the window is cancelled.
    d->opened.videoBitrate = recommended;
    if (checkedValue(d->rateRadios, kBitrates, kDefaultBitrate) != recommended)
        showBitrate(storedSettings().videoBitrate);
}
