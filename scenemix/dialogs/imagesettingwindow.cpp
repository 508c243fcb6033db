#include "imagesettingwindow.h"

#include "basiclayerdata.h"
#include "cmlayer.h"
#include "piclayer.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "scenedocument.h"
#include "scenepictures.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilineeditcontrol.h"
#include "uislidercontrol.h"
#include "windowplacement.h"
#include "xmluibuilder.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <utility>

namespace {

const QString kLayout = QStringLiteral(":/layout/imagesettingwindow.xml");

} // namespace

ImageSettingWindow::ImageSettingWindow(QWidget* parent)
    : LayerSettingWindow(parent)
{
}

ImageSettingWindow::~ImageSettingWindow() = default;

UIBaseWindow* ImageSettingWindow::creatorOfImageSettingWindow(UIBaseWindow* parent)
{
    return new ImageSettingWindow(parent);
}

ImageSettingWindow* ImageSettingWindow::create(UIBaseWindow* parent)
{
    return XmlUIBuilder::createWindowFromFile<ImageSettingWindow>(kLayout, parent);
}

void ImageSettingWindow::ui_setup()
{
    LayerSettingWindow::ui_setup();
    m_folderPath = findRequiredChild<UILineEditControl>(this, QStringLiteral("folderPath"));
    auto* slider = findRequiredChild<UISliderControl>(this, QStringLiteral("transparenceSlider"));
    m_control = slider;
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("openFolderBtn")))
        connect(button, &UIButtonControl::clicked, this, &ImageSettingWindow::on_openFolderBtn_clicked);
    if (slider)
        connect(slider, &UISliderControl::valueChanged, this, &ImageSettingWindow::on_transparenceSlider_valueChanged);
    if (m_folderPath)
        connect(m_folderPath, &UILineEditControl::textChanged, this, &ImageSettingWindow::on_folderPath_textChanged);
}

bool ImageSettingWindow::setData(BasicLayerData* data, SceneDocument* scene)
{
    if (!takeRecord(data, CMLayer::TypePicture, scene))
        return false;
    auto* given = static_cast<PictureLayerData*>(data);
    if (auto* slider = static_cast<UISliderControl*>(m_control))
        slider->setValue(given->alpha);
    m_path = given->path;
    if (m_folderPath)
        m_folderPath->setText(given->path);
    auto* layer = static_cast<PicLayer*>(given->layer);
    connect(this, &ImageSettingWindow::alphaChanged, layer, &PicLayer::on_alphaChanged);
    connect(this, &ImageSettingWindow::picChanged, layer, &PicLayer::on_picChanged);
    if (ScenePictures* pictures = scene->center()->pictures())
        connect(pictures, &ScenePictures::decoded, this, &ImageSettingWindow::onPictureDecoded);
    return true;
}

QString ImageSettingWindow::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString ImageSettingWindow::fileFilter()
{
    // Every name of the kinds the layers read: a .rle is a run-length BMP,
    // a .jps a JPEG and a .pns a PNG (stereo pairs). JPEG 2000 is left out:
    // nothing here reads it.
    return tr("Images (*.bmp *.rle *.dib *.jpeg *.jpe *.jps *.pns *.png *.gif *.jpg)");
}

void ImageSettingWindow::on_transparenceSlider_valueChanged(int value)
{
    // The record keeps the opacity to restore.
    Q_EMIT alphaChanged(value);
}

void ImageSettingWindow::on_folderPath_textChanged(QString text)
{
    // The record keeps the path to restore until OK.
    m_path = text;
    m_checking.reset();
    if (isLoadablePicture(text))
        Q_EMIT picChanged(text);
}

void ImageSettingWindow::on_openFolderBtn_clicked()
{
    QFileDialog dialog(this, tr("Select one file to open"), startFolder(), fileFilter());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Not under the bars a desktop live keeps on top.
    windowplacement::openFileDialogClear(&dialog, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty() && m_folderPath)
        m_folderPath->setText(files.first());
}

void ImageSettingWindow::on_okButton_clicked()
{
    m_checking.reset();
    const PictureHeader header = readPictureHeader(m_path);
    if (header.verdict == PictureHeader::Verdict::TooLarge) {
        refuse(tr("picture too large (%1×%2), choose a smaller picture")
                   .arg(header.size.width())
                   .arg(header.size.height()));
        return;
    }
    ScenePictures* pictures = sceneDocument() ? sceneDocument()->center()->pictures() : nullptr;
    std::shared_ptr<const ScenePicture> picture =
        record() && isValid() && header.verdict == PictureHeader::Verdict::Taken && pictures
            ? pictures->picture(m_path)
            : nullptr;
    if (!picture) {
        refuse(tr("path is no valid"));
        return;
    }
    // The layer's own decode, when the path has reached it: the decoded
    // notice answers this OK once it has ended.
    m_checking = std::move(picture);
    if (m_checking->isDecoded())
        finishOk();
}

void ImageSettingWindow::onPictureDecoded(const ScenePicture* picture)
{
    if (m_checking && picture == m_checking.get())
        finishOk();
}

void ImageSettingWindow::finishOk()
{
    const std::shared_ptr<const ScenePicture> picture = std::exchange(m_checking, nullptr);
    auto* given = static_cast<PictureLayerData*>(record());
    if (!picture || !given)
        return;
    if (picture->image().isNull()) {
        refuse(tr("the picture cannot be read (damaged or incomplete), choose another picture"));
        return;
    }
    given->path = m_path;
    confirm();
}

void ImageSettingWindow::refuse(const QString& reason)
{
    if (!m_tipWindow) {
        m_tipWindow = TipMessageWindow::createWindow(this);
        if (!m_tipWindow)
            return;
    }
    m_tipWindow->setContent(reason, QString(), false, tr("live tip"));
    // Over the window it speaks of, not wherever the screen puts a new window.
    m_tipWindow->centerWindow();
    m_tipWindow->showActive();
}

void ImageSettingWindow::on_cancelButton_clicked()
{
    close();
}
