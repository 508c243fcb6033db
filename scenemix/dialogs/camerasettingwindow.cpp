/*
 * Lets the user pick a camera and one of its sizes from two linked combo boxes, both filled by
 * asking the scene's engine. Each selection change emits the complete parameters, so the layer
 * being edited follows at once, before OK is pressed. The parameters found in the record are kept
 * aside and written back into it on closing. The combo boxes must be found first, then the camera
 * list filled, then the record set, because setting the record only selects among rows already
 * there.
 */
#include "camerasettingwindow.h"

#include "basiclayerdata.h"
#include "cameralayer.h"
#include "cmlayer.h"
#include "iscenemix.h"
#include "layerroles.h"
#include "logger.h"
#include "uichildlookup.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"
#include "xmluibuilder.h"

#include <QStandardItemModel>

#include <vector>

namespace {

const QString kLayout = QStringLiteral(":/layout/camerasettingwindow.xml");

// Preselected when offered; the last of them in list order wins.
bool isPreferredSize(int width, int height)
{
    return (width == 640 && height == 480) || (width == 640 && height == 360) || (width == 320 && height == 240);
}

// Null without a combo box, a model or a selected row; selectedParam() then leaves the matching
// fields at their defaults.
QStandardItem* currentItem(UIComboBoxControl* combo)
{
    QStandardItemModel* model = combo ? combo->model() : nullptr;
    const int row = combo ? combo->currentIndex() : -1;
    return model && row >= 0 ? model->item(row) : nullptr;
}

// The first row of `model` whose item `matches`, or -1.
template <typename Match>
int findRow(const QStandardItemModel& model, Match matches)
{
    // Each row's item is dereferenced unchecked, so a model searched here must hold an item in
    // every row.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (matches(*model.item(row)))
            return row;
    }
    return -1;
}

// Compares the numbers stored under the roles, not the displayed text.
bool holdsSize(const QStandardItem& item, int width, int height)
{
    return item.data(layerroles::kCameraWidth).toInt() == width &&
           item.data(layerroles::kCameraHeight).toInt() == height;
}

// Selects the first row that `matches`; the selection stays when none does.
template <typename Match>
void selectRow(UIComboBoxControl* combo, Match matches)
{
    if (!combo || !combo->model())
        return;
    if (const int row = findRow(*combo->model(), matches); row >= 0)
        combo->setCurrentIndex(row);
}

} // namespace

CameraSettingWindow::CameraSettingWindow(QWidget* parent)
    : LayerSettingWindow(parent)
{
}

CameraSettingWindow::~CameraSettingWindow() = default;

UIBaseWindow* CameraSettingWindow::creatorOfCameraSettingWindow(UIBaseWindow* parent)
{
    // Makes the bare window; the camera list is filled by create().
    return new CameraSettingWindow(parent);
}

CameraSettingWindow* CameraSettingWindow::create(UIBaseWindow* parent, SceneDocument* scene)
{
    auto* built = XmlUIBuilder::createWindowFromFile<CameraSettingWindow>(kLayout, parent);
    if (!built)
        return nullptr;
    built->fillCameraList(scene);
    return built;
}

void CameraSettingWindow::ui_setup()
{
    LayerSettingWindow::ui_setup();
    m_cameras = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("cameraCombobox"));
    m_sizes = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("cameraSizeCombobox"));
    m_noCamera = findRequiredChild<UILabelControl>(this, QStringLiteral("noCameraLabel"));
    // The "no camera" state holds until fillCameraList() has an answer, and stays if there is no
    // engine to ask.
    showCameraFound(false);
    if (m_cameras)
        connect(m_cameras, &UIComboBoxControl::currentIndexChanged, this,
                &CameraSettingWindow::on_cameraCombobox_currentIndexChanged);
    if (m_sizes)
        connect(m_sizes, &UIComboBoxControl::currentIndexChanged, this,
                &CameraSettingWindow::on_cameraSizeCombobox_currentIndexChanged);
}

void CameraSettingWindow::fillCameraList(SceneDocument* scene)
{
    // Kept before the early return because fillSizeList() asks the same scene again whenever the
    // camera changes.
    m_engineScene = scene;
    if (!m_cameras || !scene || !scene->engine())
        return;
    std::vector<std::wstring> names;
    // The engine's handler fills the vector by reference and must do so before emit returns, as
    // the names are read right after.
    scene->engine()->sigGetCameraDevices.emit(names);
    auto* model = new QStandardItemModel;
    for (const std::wstring& name : names)
        model->appendRow(new QStandardItem(QString::fromStdWString(name)));
    m_cameras->setModel(model);
    if (model->rowCount() > 0)
        m_cameras->setCurrentIndex(0);
    else
        logInfo("CameraSettingWindow::fillCameraList no camera found");
    showCameraFound(model->rowCount() > 0);
    fillSizeList();
}

bool CameraSettingWindow::hasCamera() const
{
    return m_cameras && m_cameras->listDataCount() > 0;
}

void CameraSettingWindow::showCameraFound(bool found)
{
    if (m_cameras)
        m_cameras->setVisible(found);
    if (m_noCamera)
        m_noCamera->setVisible(!found);
    if (m_sizes)
        m_sizes->setEnabled(found);
}

void CameraSettingWindow::fillSizeList()
{
    if (!m_cameras || !m_sizes || !m_engineScene || !m_engineScene->engine())
        return;
    // Sizes offered twice get one row. The preselected row is the row count before appending:
    // 1280x720, 640x480, 640x480, 320x240 give rows 0 to 2 and preselect row 2; without a
    // preferred size row 0 is taken.
    std::vector<tagSIZE> offered;
    m_engineScene->engine()->sigGetCameraSizes.emit(m_cameras->currentText().toStdWString(), offered);
    auto* model = new QStandardItemModel;
    int preselected = -1;
    for (const tagSIZE& size : offered) {
        const auto sameSize = [&size](const QStandardItem& item) { return holdsSize(item, size.cx, size.cy); };
        if (findRow(*model, sameSize) >= 0)
            continue;
        auto* item = new QStandardItem(QStringLiteral("%1X%2").arg(size.cx).arg(size.cy));
        item->setData(int(size.cx), layerroles::kCameraWidth);
        item->setData(int(size.cy), layerroles::kCameraHeight);
        if (isPreferredSize(size.cx, size.cy))
            preselected = model->rowCount();
        model->appendRow(item);
    }
    m_sizes->setModel(model);
    if (model->rowCount() > 0)
        m_sizes->setCurrentIndex(preselected >= 0 ? preselected : 0);
}

CameraParam CameraSettingWindow::selectedParam() const
{
    CameraParam param;
    if (const QStandardItem* camera = currentItem(m_cameras))
        param.device = camera->text().toStdWString();
    if (const QStandardItem* size = currentItem(m_sizes)) {
        param.deviceWidth = size->data(layerroles::kCameraWidth).toInt();
        param.deviceHeight = size->data(layerroles::kCameraHeight).toInt();
    }
    return param;
}

void CameraSettingWindow::applySelection()
{
    Q_EMIT cameraChanged(selectedParam());
}

// The record's type is checked first because the casts below depend on it. The camera is selected
// before the sizes are filled, since they belong to that device. The layer is connected last, so
// it receives one complete set instead of the steps in between. If the saved device is not listed,
// the current selection stays and is what the layer gets.
bool CameraSettingWindow::setData(BasicLayerData* data, SceneDocument* scene)
{
    if (!takeRecord(data, CMLayer::TypeCamera, scene))
        return false;
    auto* given = static_cast<CameraLayerData*>(data);
    m_saved = given->param;
    selectRow(m_cameras, [this](const QStandardItem& item) { return item.text().toStdWString() == m_saved.device; });
    fillSizeList();
    selectRow(m_sizes, [this](const QStandardItem& item) {
        return holdsSize(item, m_saved.deviceWidth, m_saved.deviceHeight);
    });
    connect(this, &CameraSettingWindow::cameraChanged, static_cast<CameraLayer*>(given->layer),
            &CameraLayer::on_CameraParamChanged);
    applySelection();
    return true;
}

void CameraSettingWindow::on_cameraCombobox_currentIndexChanged(int)
{
    // The sizes are refilled before applying, so the new device is not paired with a size of the
    // previous one.
    fillSizeList();
    applySelection();
}

void CameraSettingWindow::on_cameraSizeCombobox_currentIndexChanged(int)
{
    applySelection();
}

void CameraSettingWindow::on_okButton_clicked()
{
    // Without a camera there is nothing to keep: closing discards the record.
    if (!hasCamera()) {
        close();
        return;
    }
    confirm();
}

void CameraSettingWindow::on_cancelButton_clicked()
{
    // Closing hands the saved parameters back.
    close();
}

// Only the record is restored here; no cameraChanged is emitted. Without a record there is nothing
// to do.
void CameraSettingWindow::on_windowClose_cliceked()
{
    // Cancel and every other close: the record carries what the layer had.
    if (auto* given = static_cast<CameraLayerData*>(record()))
        given->param = m_saved;
}
