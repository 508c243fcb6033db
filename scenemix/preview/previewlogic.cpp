#include "previewlogic.h"

#include "iscenemix.h"
#include "kxcsautolocker.h"
#include "layerdialogs.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "previewcombinelogic.h"
#include "previewsetting.h"
#include "relayoutlogic.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <QFontDatabase>

#include <unistd.h>
#include <utility>

PreviewLogic::PreviewLogic(KxVelvane::IScenemix* engine, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_center(new PreviewCenterData(this)),
      m_setting(new PreviewSetting(this)),
      m_relayout(new RelayoutLogic(this, this))
{
    logInfo("PreviewLogic::PreviewLogic idThread=%d", static_cast<int>(gettid()));
}

PreviewLogic::~PreviewLogic()
{
    uninit();
}

void PreviewLogic::setLayerDialogs(std::unique_ptr<LayerDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

void PreviewLogic::init(int fps)
{
    logInfo("PreviewLogic::init fps=%d", fps);
    if (m_combine)
        return;
    const double initial = scenemixtuning::kInitialCombinePreviewSize;
    m_combine = new PreviewCombineLogic(this, QSizeF(initial, initial));
    m_center->init();
    m_center->setFullScene(true);
    m_center->setLayersEditable(true);
    m_center->setUserPicturesAllowed(true);
    m_center->setFps(fps);
    m_setting->init();
    connect(m_setting, &PreviewSetting::sigLoadFromConfigFinished, this, &PreviewLogic::onLoadFromConfigFinished,
            Qt::UniqueConnection);
    m_combine->init();
    m_combine->startPreview();
    m_setting->buildLayersFromFile();
}

void PreviewLogic::uninit()
{
    m_pendingLoad = false;
    m_setting->saveLayersToFile();
    if (m_combine) {
        m_combine->unInit();
        m_combine->stopPreview();
    }
    disconnect(m_setting, &PreviewSetting::sigLoadFromConfigFinished, this, &PreviewLogic::onLoadFromConfigFinished);
    // Forgotten before it goes: its closing signal then finds no current container.
    if (m_combine)
        m_combine->detachItems();
    delete std::exchange(m_container, nullptr);
    m_center->resetSizes();
    delete m_combine;
    m_combine = nullptr;
}

void PreviewLogic::showPreview(QGraphicsWidget* parent)
{
    if (parent != m_parent)
        m_parent = parent;
    if (m_parent)
        m_parent->setVisible(true);
    if (!m_combine)
        return;
    if (m_container) {
        m_container->show();
    } else if (m_containerFactory) {
        const QSize preview = m_center->previewSize();
        m_container = m_containerFactory(parent, preview.width(), preview.height());
        if (m_container) {
            m_container->show();
            if (!m_combine->loadUI(m_container))
                m_pendingLoad = true;
            if (QObject* object = m_container->containerObject())
                connect(object, SIGNAL(sigAboutToClose()), this, SLOT(onContainerClosed()));
            connect(m_combine, &BasicPreviewCombine::sigRelayoutAll, m_relayout, &RelayoutLogic::on_relayoutAll,
                    Qt::UniqueConnection);
        }
    }
    m_combine->startPreview();
}

void PreviewLogic::hidePreview()
{
    m_setting->saveLayersToFile();
    if (m_parent)
        m_parent->setVisible(false);
    if (m_container)
        m_container->hide();
    if (m_combine)
        m_combine->stopPreview();
}

bool PreviewLogic::setOutputSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        logWarning("PreviewLogic::setOutputSize refused width=%d, height=%d", width, height);
        return false;
    }
    const QSize preview = scenegeometry::previewSizeFor(width, height);
    // The new preview box, and a frame size of none so that the next frame
    // refits the game layer into it.
    const auto storePreviewSize = [&] {
        m_center->setPreviewSize(preview);
        m_center->setFrameSize(QSize(0, 0));
    };
    if (m_combine) {
        // One lock around all of it: a frame between the reset and the new
        // box would fit the game layer into the old box and never refit it.
        KxCSAutoLocker guard(&m_combine->compositionLock());
        m_combine->setCanvasSize(width, height);
        m_combine->setPreviewSize(QSizeF(preview));
        storePreviewSize();
    } else {
        storePreviewSize();
    }
    if (m_container)
        m_container->setPreviewGeometry(QRect(QPoint(0, 0), preview));
    return true;
}

void PreviewLogic::setLayersEditable(bool editable)
{
    m_center->setLayersEditable(editable);
    if (m_container)
        m_container->setLayersEditable(editable);
}

void PreviewLogic::addCameraLayer(const QString& name)
{
    if (!m_container)
        return;
    const QSize canvas = m_center->canvasSize();
    const CameraParam defaults;
    m_container->addCameraLayer(name, QPoint(canvas.width() - 620, canvas.height() - 240), QSize(320, 240), 100,
                                QString(), QSize(640, 480), true, true, defaults.flag, defaults.keyColor,
                                defaults.sensitivity, defaults.blend);
}

void PreviewLogic::addPictureLayer(bool canEditSize)
{
    if (m_container)
        m_container->addPicLayer(QString(), canEditSize, QPoint(10, 10),
                                 QSize(scenemixtuning::kNewPictureWidth, scenemixtuning::kNewPictureHeight), 100, true);
}

void PreviewLogic::addTextLayer()
{
    if (!m_container)
        return;
    const QString preferred = QStringLiteral("微软雅黑");
    QFont font(QFontDatabase::families().contains(preferred) ? preferred : QStringLiteral("华文细黑"));
    font.setPointSize(28);
    m_container->addTextLayer(FontInfoConfig(font, QColor(255, 0, 0, 255)), QString(), QPoint(10, 10), true);
}

void PreviewLogic::removeCameraLayers()
{
    if (m_container)
        m_container->removeCameraLayers();
}

void PreviewLogic::requestStartCamera(const CameraParam& param, int sourceWidth, int sourceHeight, int displayWidth,
                                      int displayHeight, bool manual)
{
    if (!m_engine)
        return;
    tagSIZE source;
    source.cx = sourceWidth;
    source.cy = sourceHeight;
    tagSIZE display;
    display.cx = displayWidth;
    display.cy = displayHeight;
    m_engine->sigStartCamera(param.device, source, display, m_center->fps(), manual);
}

void PreviewLogic::requestStopCamera()
{
    if (m_engine)
        m_engine->sigStopCamera();
}

bool PreviewLogic::hasLayerItem(QObject* item) const
{
    return m_container && m_container->hasLayerItem(item);
}

void PreviewLogic::showLayerManager()
{
    if (m_container)
        m_container->showLayerManager();
}

QSize PreviewLogic::previewSize() const
{
    return m_center->previewSize();
}

QSize PreviewLogic::canvasSize() const
{
    return m_center->canvasSize();
}

void PreviewLogic::onContainerClosed()
{
    // Only the current container's closing: an old one that goes later
    // (its deletion deferred past a new show) must not take the new one.
    if (!m_container || sender() != m_container->containerObject())
        return;
    m_container = nullptr;
    if (m_combine)
        m_combine->detachItems();
}

void PreviewLogic::onLoadFromConfigFinished()
{
    logInfo("PreviewLogic::onLoadFromConfigFinished");
    if (m_pendingLoad && m_combine && m_container) {
        m_combine->loadUI(m_container);
        m_pendingLoad = false;
    }
}
