/*
 * Runs the preview composition between init() and uninit(), and turns requests from the preview
 * into calls on the composition, the engine and the sizes kept in m_center. init() builds a
 * composition with one game layer that fills the preview; showing and hiding afterwards only start
 * and stop it, so the layers survive a hide. Outside that span m_combine is null, which the show,
 * hide and resize calls check for.
 */
#include "previewlogic.h"

#include "iscenemix.h"
#include "kxcsautolocker.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "previewcombinelogic.h"
#include "relayoutlogic.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"

#include <unistd.h>

PreviewLogic::PreviewLogic(KxVelvane::IScenemix* engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_center(new PreviewCenterData(this)), m_relayout(new RelayoutLogic(this, this))
{
    logInfo("PreviewLogic::PreviewLogic idThread=%d", static_cast<int>(gettid()));
}

PreviewLogic::~PreviewLogic()
{
    // m_center is still alive here, as QObject deletes its children only after this body; uninit()
    // writes to it.
    uninit();
}

void PreviewLogic::init(int fps)
{
    logInfo("PreviewLogic::init fps=%d", fps);
    // A second init() keeps the running composition and the frame rate it was given; uninit() has
    // to come before a new start.
    if (m_combine)
        return;
    // Only a starting size: buildDefaultScene() replaces it with one derived from the canvas
    // before init() returns.
    const double initial = scenemixtuning::kInitialCombinePreviewSize;
    m_combine = new PreviewCombineLogic(this, QSizeF(initial, initial));
    m_center->init();
    m_center->setFullScene(true);
    m_center->setLayersEditable(true);
    m_center->setUserPicturesAllowed(true);
    m_center->setFps(fps);
    m_combine->init();
    m_combine->startPreview();
    buildDefaultScene();
}

// Needs m_combine. Layer geometry is in preview coordinates, so a layer at 0,0 with the preview's
// own size covers the composed frame, whatever the canvas measures.
void PreviewLogic::buildDefaultScene()
{
    const QSize canvas = m_center->canvasSize();
    const QSize preview = scenegeometry::previewSizeFor(canvas.width(), canvas.height());
    m_combine->setPreviewSize(QSizeF(preview));
    m_combine->addGameVideoLayer(QPoint(0, 0), true, preview, 100, QString());
}

void PreviewLogic::uninit()
{
    m_pendingLoad = false;
    if (m_combine) {
        m_combine->unInit();
        m_combine->stopPreview();
    }
    m_container = nullptr;
    m_center->resetSizes();
    delete m_combine;
    // Null again, so that a repeated call, such as the destructor's after an explicit uninit(),
    // skips the composition, and a later init() builds a new one.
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
    // The preview container is created by the GUI toolkit's preview; without
    // one the layers still send their pictures once previewing.
    m_combine->startPreview();
}

void PreviewLogic::hidePreview()
{
    if (m_parent)
        m_parent->setVisible(false);
    if (m_combine)
        m_combine->stopPreview();
}

// A width or height of zero or less is refused before anything changes. Without a composition only
// the preview and frame sizes in m_center are updated.
bool PreviewLogic::setOutputSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        logWarning("PreviewLogic::setOutputSize refused width=%d, height=%d", width, height);
        return false;
    }
    const QSize preview = scenegeometry::previewSizeFor(width, height);
    if (m_combine) {
        // One lock around both, so that no frame sees the new canvas with the old preview.
        KxCSAutoLocker guard(&m_combine->compositionLock());
        m_combine->setCanvasSize(width, height);
        m_combine->setPreviewSize(QSizeF(preview));
    }
    m_center->setFrameSize(QSize(0, 0));
    m_center->setPreviewSize(preview);
    return true;
}

void PreviewLogic::setLayersEditable(bool editable)
{
    m_center->setLayersEditable(editable);
}

void PreviewLogic::addCameraLayer(const QString& name)
{
    if (!m_container)
        logInfo("PreviewLogic::addCameraLayer no preview container name=%s", qUtf8Printable(name));
}

void PreviewLogic::addPictureLayer(bool canEditSize)
{
    if (!m_container)
        logInfo("PreviewLogic::addPictureLayer no preview container canEditSize=%d", canEditSize);
}

void PreviewLogic::addTextLayer()
{
    if (!m_container)
        logInfo("PreviewLogic::addTextLayer no preview container");
}

void PreviewLogic::removeCameraLayers()
{
    if (!m_container)
        logInfo("PreviewLogic::removeCameraLayers no preview container");
}

// The frame rate is not a parameter: it is read from m_center at the time of the request. Without
// an engine the request is dropped.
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

bool PreviewLogic::hasLayerItem(QObject*) const
{
    return false;
}

void PreviewLogic::showLayerManager() {}

QSize PreviewLogic::previewSize() const
{
    return m_center->previewSize();
}

QSize PreviewLogic::canvasSize() const
{
    return m_center->canvasSize();
}

// The items go away with their container, so the pointer and the layers' links to the items are
// both dropped; the layers themselves stay.
void PreviewLogic::onContainerClosed()
{
    m_container = nullptr;
    if (m_combine)
        m_combine->detachItems();
}

void PreviewLogic::onLoadFromConfigFinished()
{
    logInfo("PreviewLogic::onLoadFromConfigFinished");
    // The flag is cleared only after the items were requested, so a load that finishes before
    // there is a container stays pending.
    if (m_pendingLoad && m_combine && m_container) {
        m_combine->loadUI(m_container);
        m_pendingLoad = false;
    }
}
