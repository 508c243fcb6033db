/*
 * Runs the preview's life cycle over a scene document that exists as long as this object. The
 * composition lives from init() to uninit(), while the container is made by the first
 * showPreview() after init() and may close on its own earlier. Calls that add or remove layers go
 * to the container and do nothing without one. Layer items are loaded when the container is made
 * or, if the scene is not ready, once the settings report that loading has finished.
 */
#include "previewlogic.h"

#include "logger.h"
#include "previewcenterdata.h"
#include "previewcombinelogic.h"
#include "previewsetting.h"
#include "relayoutlogic.h"
#include "scenedocument.h"
#include "scenefontfamilies.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <unistd.h>
#include <utility>

namespace tuning = scenemix::tuning;

PreviewLogic::PreviewLogic(KxVelvane::IScenemix* engine, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_scene(new SceneDocument(engine, this)),
      m_setting(new PreviewSetting(m_scene, this))
{
    logInfo("PreviewLogic::PreviewLogic idThread=%d", static_cast<int>(gettid()));
}

PreviewLogic::~PreviewLogic()
{
    // Runs while the members and the child objects still exist. uninit() checks for the
    // composition itself, so an earlier uninit() or a missing init() does no harm here.
    uninit();
}

void PreviewLogic::setLayerDialogs(std::unique_ptr<LayerDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

PreviewCenterData* PreviewLogic::centerData() const
{
    return m_scene->center();
}

RelayoutLogic* PreviewLogic::relayout() const
{
    return m_scene->relayout();
}

void PreviewLogic::init(int fps)
{
    logInfo("PreviewLogic::init fps=%d", fps);
    // A second init() before uninit() changes nothing, not even the frame rate.
    if (m_combine)
        return;
    const double initial = tuning::kInitialCombinePreviewSize;
    m_combine = std::make_unique<PreviewCombineLogic>(m_scene, QSizeF(initial, initial));
    m_scene->setOpen(true);
    PreviewCenterData* center = m_scene->center();
    center->init();
    center->setFullScene(true);
    center->setLayersEditable(true);
    center->setUserPicturesAllowed(true);
    center->setFps(fps);
    m_setting->init();
    // Connected before buildLayersFromFile() starts, so a finish signalled during that call is not
    // missed.
    connect(m_setting, &PreviewSetting::sigLoadFromConfigFinished, this, &PreviewLogic::onLoadFromConfigFinished,
            Qt::UniqueConnection);
    m_combine->init();
    m_scene->startPreview();
    m_setting->buildLayersFromFile();
}

void PreviewLogic::uninit()
{
    m_pendingLoad = false;
    // Saved first, before the items are detached and the container goes.
    m_setting->saveLayersToFile();
    if (m_combine) {
        m_combine->unInit();
        m_scene->stopPreview();
    }
    disconnect(m_setting, &PreviewSetting::sigLoadFromConfigFinished, this, &PreviewLogic::onLoadFromConfigFinished);
    // Forgotten before it goes: its closing signal then finds no current container.
    if (m_combine)
        m_scene->detachItems();
    // reset() clears the pointer before it deletes the container, which is why onContainerClosed()
    // returns early if the signal arrives during the deletion.
    m_container.reset();
    m_scene->center()->resetSizes();
    m_combine.reset();
    m_scene->setOpen(false);
}

// Before init() only the host control is made visible. Afterwards the first call makes the
// container at the current preview size, and later calls just show it again.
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
        const QSize preview = m_scene->center()->previewSize();
        m_container.reset(m_containerFactory(parent, preview.width(), preview.height()));
        if (m_container) {
            m_container->show();
            // A false result leaves the items to onLoadFromConfigFinished(), which repeats the
            // call for this container.
            if (!m_scene->loadUI(m_container.get()))
                m_pendingLoad = true;
            if (QObject* object = m_container->containerObject())
                connect(object, SIGNAL(sigAboutToClose()), this, SLOT(onContainerClosed()));
            // Both ends outlive the container, so a container made after an earlier one closed
            // would connect them again without the unique flag.
            connect(m_scene, &SceneDocument::sigRelayoutAll, m_scene->relayout(), &RelayoutLogic::on_relayoutAll,
                    Qt::UniqueConnection);
        }
    }
    m_scene->startPreview();
}

// The container is only hidden and keeps its items; showPreview() restarts what is stopped here.
void PreviewLogic::hidePreview()
{
    m_setting->saveLayersToFile();
    if (m_parent)
        m_parent->setVisible(false);
    if (m_container)
        m_container->hide();
    if (m_combine)
        m_scene->stopPreview();
}

bool PreviewLogic::setOutputSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        logWarning("PreviewLogic::setOutputSize refused width=%d, height=%d", width, height);
        return false;
    }
    // The scene gets both sizes, the container only the preview size. This also works before a
    // container exists, since showPreview() reads the stored size when it makes one.
    const QSize preview = scenegeometry::previewSizeFor(width, height);
    m_scene->setOutputSize(QSize(width, height), preview);
    if (m_container)
        m_container->setPreviewGeometry(QRect(QPoint(0, 0), preview));
    return true;
}

void PreviewLogic::setLayersEditable(bool editable)
{
    // Kept in the centre data even without a container, but init() sets it back to true.
    m_scene->center()->setLayersEditable(editable);
    if (m_container)
        m_container->setLayersEditable(editable);
}

void PreviewLogic::addCameraLayer(const QString& name)
{
    if (!m_container)
        return;
    const QSize canvas = m_scene->center()->canvasSize();
    const QSize size(tuning::kNewCameraWidthPx, tuning::kNewCameraHeightPx);
    // Places the camera at the bottom edge, inset from the right, in canvas pixels. For example, a
    // 320 x 240 camera with an inset of 20 on a 1920 x 1080 canvas would go to (1580, 840).
    const QPoint pos(canvas.width() - tuning::kNewCameraRightInsetPx - size.width(), canvas.height() - size.height());
    const CameraParam defaults;
    m_container->addCameraLayer(name, pos, size, tuning::kOpaqueAlphaPercent, QString(),
                                QSize(tuning::kNewCameraCaptureWidth, tuning::kNewCameraCaptureHeight), true, true,
                                defaults.flag, defaults.keyColor, defaults.sensitivity, defaults.blend);
}

void PreviewLogic::addPictureLayer(bool canEditSize)
{
    if (m_container)
        m_container->addPicLayer(QString(), canEditSize, QPoint(tuning::kNewLayerLeftPx, tuning::kNewLayerTopPx),
                                 QSize(tuning::kNewPictureWidth, tuning::kNewPictureHeight),
                                 tuning::kOpaqueAlphaPercent, true);
}

void PreviewLogic::addTextLayer()
{
    if (!m_container)
        return;
    QFont font(SceneFontFamilies::system().defaultFamily());
    font.setPointSize(tuning::kNewTextPointSize);
    // The font carries the family's scene name; FontInfoConfig adds the face it is drawn in.
    // fromRgba() keeps the alpha of the colour, which the plain QColor constructor would ignore.
    m_container->addTextLayer(FontInfoConfig(font, QColor::fromRgba(tuning::kNewTextColorArgb)), QString(),
                              QPoint(tuning::kNewLayerLeftPx, tuning::kNewLayerTopPx), true);
}

void PreviewLogic::removeCameraLayers()
{
    if (m_container)
        m_container->removeCameraLayers();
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
    return m_scene->center()->previewSize();
}

QSize PreviewLogic::canvasSize() const
{
    return m_scene->center()->canvasSize();
}

void PreviewLogic::onContainerClosed()
{
    // Only the current container's closing: an old one that goes later
    // (its deletion deferred past a new show) must not take the new one.
    if (!m_container || sender() != m_container->containerObject())
        return;
    // It deletes itself, or goes with its parent: not ours to delete.
    (void)m_container.release();
    // The scene must drop its items here, as they go with the closing container.
    m_scene->detachItems();
}

void PreviewLogic::onLoadFromConfigFinished()
{
    logInfo("PreviewLogic::onLoadFromConfigFinished");
    // If loading ends before a container exists, nothing is pending and showPreview() loads the
    // items itself.
    if (m_pendingLoad && m_combine && m_container) {
        m_scene->loadUI(m_container.get());
        m_pendingLoad = false;
    }
}
