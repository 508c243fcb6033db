/*
 * Drives the composition of desktop frames. Each frame enters onVideoData, which runs inside the
 * scene's compose: it fits the game layer, records the frame size and hands layers and frame to
 * the worker. The fitted rectangle is then posted as an event, so that the game layer's item is
 * changed in event() and not on the capture's thread. Frames flow between init and unInit, and the
 * worker is started and stopped only inside betweenFrames.
 */
#include "previewcombinelogic.h"

#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "crossthreadevent.h"
#include "layeritembinding.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "scenedocument.h"
#include "scenegeometry.h"
#include "updategamelayeruirectevent.h"

PreviewCombineLogic::PreviewCombineLogic(SceneDocument* scene, const QSizeF& previewSize)
    : m_scene(scene), m_worker(*scene->center(), scene->engine(), scene->canvasDrops())
{
    m_scene->setPreviewSize(previewSize);
}

PreviewCombineLogic::~PreviewCombineLogic()
{
    // The body runs before m_worker is destroyed, so the frame signal is cut and the output thread
    // ended while the worker still exists.
    unInit();
}

void PreviewCombineLogic::init()
{
    logInfo("PreviewCombineLogic::init");
    m_scene->sigComposeDesktopFrame.connect(this, &PreviewCombineLogic::onVideoData);
    m_scene->betweenFrames([this] { m_worker.init(); });
}

void PreviewCombineLogic::unInit()
{
    logInfo("PreviewCombineLogic::unInit");
    // Not between frames: this waits for a composition in progress.
    disconnect_all();
    SceneDocument::LayerList doomed = m_scene->takeAllLayers();
    m_scene->betweenFrames([this] { m_worker.stop(); });
    // The layers go after the lock is released: a layer's destructor waits
    // for a capture thread that may be inside it.
    doomed.clear();
}

void PreviewCombineLogic::setCameraBand(bool shown)
{
    if (CMCameraLayer* camera = m_scene->cameraLayer())
        camera->setBand(shown);
}

void PreviewCombineLogic::setCameraDevice(const std::wstring& device, const tagSIZE& captureSize)
{
    CMCameraLayer* camera = m_scene->cameraLayer();
    if (!camera)
        return;
    CameraParam param;
    param.device = device;
    param.deviceWidth = captureSize.cx;
    param.deviceHeight = captureSize.cy;
    camera->setCameraParam(param);
}

void PreviewCombineLogic::restartWorker()
{
    // Stop and init share one betweenFrames call, so no frame is composed between the two.
    m_scene->betweenFrames([this] {
        m_worker.stop();
        m_worker.init();
    });
}

void PreviewCombineLogic::fitGameLayer(const LayerList& layers, int frameWidth, int frameHeight)
{
    const PreviewCenterData& center = *m_scene->center();
    // The game layer is fitted only when the frame size changes; between changes its geometry is
    // left alone.
    if (center.frameSize() == QSize(frameWidth, frameHeight))
        return;
    CMLayer* game = nullptr;
    for (const auto& layer : layers) {
        if (layer->layerType() == CMLayer::TypeGame) {
            game = layer.get();
            break;
        }
    }
    if (!game)
        return;
    // Fitted in canvas pixels: a frame of the canvas's aspect fills the canvas
    // exactly, and the composition copies it rather than resamples it.
    const QRectF rect =
        scenegeometry::fittedGeometry(frameWidth, frameHeight, center.canvasSize(), QSizeF(center.previewSize()));
    if (rect.isEmpty())
        return;
    game->setGeometry(rect);
    // The event carries the layer's handle, not its pointer: the layer may be deleted before the
    // event arrives, and the lookup in event() then finds nothing.
    crossthreadevent::post(this, new UpdateGameLayerUIRectEvent(game->handle(), rect));
}

void PreviewCombineLogic::setFrameSize(const LayerList& layers, int width, int height)
{
    PreviewCenterData& center = *m_scene->center();
    const QSize size(width, height);
    if (center.frameSize() != size && !layers.empty())
        center.setFrameSize(size);
}

void PreviewCombineLogic::onVideoData(const SceneDocument::DesktopFrame& frame)
{
    m_scene->compose([&](const LayerList& layers, const QSizeF& previewSize) {
        // This must run before setFrameSize: it compares the frame with the size recorded last,
        // and once the new size is stored it would see no change and never refit.
        fitGameLayer(layers, frame.width, frame.height);
        setFrameSize(layers, frame.width, frame.height);
        if (previewSize.width() == 0.0 || previewSize.height() == 0.0) {
            logError("PreviewCombineLogic::_combinePreviewData Constainer's width or height equals zero.");
            return false;
        }
        bool anyDeleted = false;
        m_worker.compose(layers, previewSize, frame, &anyDeleted);
        return anyDeleted;
    });
}

bool PreviewCombineLogic::event(QEvent* event)
{
    crossthreadevent::received(event);
    if (event->type() == UpdateGameLayerUIRectEvent::eventType()) {
        const auto* update = static_cast<const UpdateGameLayerUIRectEvent*>(event);
        CMLayer* layer = m_scene->findLayer(update->layer());
        LayerItemBinding* bound = layer ? static_cast<CMBasicLayer*>(layer)->item() : nullptr;
        const QRectF& rect = update->rect();
        // The height is the divisor of the aspect ratio, so a flat rectangle is ignored. A
        // rectangle of 800 x 450 gives a ratio of about 1.78.
        if (bound && rect.height() != 0.0) {
            bound->setLayerGeometry(rect);
            bound->setAspectRatio(rect.width() / rect.height());
        }
    }
    return QObject::event(event);
}
