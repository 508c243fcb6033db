/*
 * Edits a picture layer's path and opacity with a live preview, and lets OK through only for a
 * picture that has decoded. Changes in the controls become picChanged and alphaChanged, which
 * setData connects to the layer. Two pointers track decodes: m_decoding drives the delayed working
 * sign, m_checking holds the picture a pressed OK waits for. The scene's decoded notice ends
 * either one through onPictureDecoded. The record's path is written only in finishOk, just before
 * it is confirmed.
 */
#include "imagesettingwindow.h"

#include "basiclayerdata.h"
#include "cmlayer.h"
#include "piclayer.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "scenedocument.h"
#include "scenemixtuning.h"
#include "scenepictures.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uiclock.h"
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
    // Gives m_workingDelay its timer from the start; watchDecode and endWatch use it without a
    // null check.
    setClock(qtClock());
}

void ImageSettingWindow::setClock(UIClock& clock)
{
    // Read before the old timer is replaced, so that a delay under way is started again on the new
    // clock, at its full length.
    const bool running = m_workingDelay && m_workingDelay->isActive();
    m_workingDelay =
        clock.makeTimer(this, scenemix::tuning::kPictureWorkingSignDelayMs, false, [this] { showWorking(); });
    if (running)
        m_workingDelay->start();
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
    m_okButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton"));
    m_workingSign = findRequiredChild<UIControl>(this, QStringLiteral("decodingSign"));
    auto* slider = findRequiredChild<UISliderControl>(this, QStringLiteral("transparenceSlider"));
    // Kept as the base's control; setData casts it back to a slider, so nothing else may be stored
    // here.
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
    // The cast relies on takeRecord having accepted the record as a picture.
    auto* given = static_cast<PictureLayerData*>(data);
    if (auto* slider = static_cast<UISliderControl*>(m_control))
        slider->setValue(given->alpha);
    // Set directly as well, so that the path is right even when there is no path box to report it.
    m_path = given->path;
    if (m_folderPath)
        m_folderPath->setText(given->path);
    auto* layer = static_cast<PicLayer*>(given->layer);
    // Connected after the controls are filled, so that showing the record's own values does not
    // send them back to the layer through these signals.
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
    // A new path withdraws an OK that was waiting for the old one; the user has to press it again.
    setWaiting(nullptr);
    endWatch();
    // A half-typed path stops here, so the layer is not sent a name that cannot be loaded.
    if (!isLoadablePicture(text))
        return;
    Q_EMIT picChanged(text);
    // The layer has asked for it: the scene's one decode of it.
    if (ScenePictures* pictures = sceneDocument() ? sceneDocument()->center()->pictures() : nullptr)
        watchDecode(pictures->picture(text));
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
    // Goes through the path box, so a chosen file takes the same way as a typed one. Of several
    // selected files only the first is used.
    if (!files.isEmpty() && m_folderPath)
        m_folderPath->setText(files.first());
}

void ImageSettingWindow::on_okButton_clicked()
{
    // Pressed again while it waits (Return does not see the button greyed).
    if (m_checking)
        return;
    // The header is checked first, so an oversized picture is refused with its dimensions without
    // waiting for a decode.
    const PictureHeader header = readPictureHeader(m_path);
    if (header.verdict == PictureHeader::Verdict::TooLarge) {
        refuse(tr("picture too large (%1×%2), choose a smaller picture")
                   .arg(header.size.width())
                   .arg(header.size.height()));
        return;
    }
    ScenePictures* pictures = sceneDocument() ? sceneDocument()->center()->pictures() : nullptr;
    // Stays null when the record, the window's validity, the header or the scene's pictures fail
    // the test; all of these give the same refusal.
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
    if (picture->isDecoded()) {
        // Set without setWaiting because finishOk runs at once and clears it; the button need not
        // be disabled in between.
        m_checking = std::move(picture);
        finishOk();
        return;
    }
    // A decode already watched is left alone, since watching it again would restart the sign's
    // delay.
    if (picture != m_decoding)
        watchDecode(picture);
    setWaiting(std::move(picture));
}

void ImageSettingWindow::onPictureDecoded(const ScenePicture* picture)
{
    // The scene reports other pictures too, so the notice is matched by pointer. The sign is taken
    // down before finishOk answers, as both pointers may name the same picture.
    if (m_decoding && picture == m_decoding.get())
        endWatch();
    if (m_checking && picture == m_checking.get())
        finishOk();
}

// Taken by value, so the picture stays alive when endWatch drops the previous one. An already
// decoded picture starts no delay.
void ImageSettingWindow::watchDecode(std::shared_ptr<const ScenePicture> picture)
{
    endWatch();
    if (!picture || picture->isDecoded())
        return;
    m_decoding = std::move(picture);
    m_workingDelay->start();
}

void ImageSettingWindow::endWatch()
{
    m_decoding.reset();
    m_workingDelay->stop();
    if (m_workingSign)
        m_workingSign->hide();
}

void ImageSettingWindow::showWorking()
{
    // Checked again when the delay runs out, so that no sign appears for a decode that has ended.
    if (m_workingSign && m_decoding && !m_decoding->isDecoded())
        m_workingSign->show();
}

void ImageSettingWindow::setWaiting(std::shared_ptr<const ScenePicture> picture)
{
    m_checking = std::move(picture);
    // The button is enabled exactly while no picture is awaited; passing null therefore frees it.
    if (m_okButton)
        m_okButton->setEnabled(!m_checking);
}

void ImageSettingWindow::finishOk()
{
    // The local copy keeps the picture alive once setWaiting clears the member, which also makes
    // OK available again after a refusal.
    const std::shared_ptr<const ScenePicture> picture = m_checking;
    setWaiting(nullptr);
    auto* given = static_cast<PictureLayerData*>(record());
    // Closed meanwhile: the record has been answered.
    if (!picture || !given || isAnswered())
        return;
    // A decode that has ended with a null image has failed; the record keeps its old path and the
    // window stays open.
    if (picture->image().isNull()) {
        refuse(tr("the picture cannot be read (damaged or incomplete), choose another picture"));
        return;
    }
    given->path = m_path;
    confirm();
}

void ImageSettingWindow::refuse(const QString& reason)
{
    // One tip window is reused for later refusals; the guarded pointer turns null if it is
    // destroyed, and a new one is made then.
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
