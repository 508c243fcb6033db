#include "previewcombinelogic.h"

#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "crossthreadevent.h"
#include "iscenemix.h"
#include "kxcsautolocker.h"
#include "layeritembinding.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "previewcontainerbinding.h"
#include "previewlogic.h"
#include "purgedlayersevent.h"
#include "relayoutlogic.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"
#include "updategamelayeruirectevent.h"

#include <QCoreApplication>
#include <QGraphicsTextItem>

PreviewCombineLogic::PreviewCombineLogic(PreviewLogic* logic, const QSizeF& previewSize)
    : BasicPreviewCombine(logic, previewSize),
      m_worker(m_compositionLock, *logic->centerData(), logic->engine())
{
    setParent(logic);
}

PreviewCombineLogic::~PreviewCombineLogic()
{
    unInit();
}

void PreviewCombineLogic::init()
{
    logInfo("PreviewCombineLogic::init");
    if (m_logic)
        m_logic->sigDesktopFrame.connect(this, &PreviewCombineLogic::onVideoData);
    m_worker.init();
}

void PreviewCombineLogic::unInit()
{
    logInfo("PreviewCombineLogic::unInit");
    // Not under the composition lock: this waits for a composition in progress.
    disconnect_all();
    LayerList doomed = takeAllLayers();
    m_worker.stop();
    // The layers go after the lock is released (see deletePurgedLayers).
    doomed.clear();
}

void PreviewCombineLogic::detachItems()
{
    m_container = nullptr;
    BasicPreviewCombine::detachItems();
}

void PreviewCombineLogic::appendLayer(std::unique_ptr<CMLayer> layer)
{
    KxCSAutoLocker guard(&m_compositionLock);
    layer->setZOrder(static_cast<int>(m_layers.size()) - 1);
    m_layers.push_back(std::move(layer));
    noteChange();
}

CMPicLayer* PreviewCombineLogic::addImageLayer(const QString& path, bool canEditSize, const QPoint& pos,
                                               bool visible, const QSize& size, int alpha, const QString& name)
{
    logInfo("PreviewCombineLogic::addImageLayer Path=%s, pos.x=%d, pos.y=%d, size.width=%d, size.height=%d",
            qUtf8Printable(path), pos.x(), pos.y(), size.width(), size.height());
    auto layer = std::make_unique<CMPicLayer>();
    layer->setPath(path);
    layer->setGeometry(QRectF(pos, size));
    layer->setAlpha(alpha);
    layer->setVisible(visible);
    layer->setCanEditSize(canEditSize);
    layer->setName(name.isEmpty() ? tr("pic %1").arg(maxLayerNumber(CMLayer::TypePicture) + 1) : name);
    CMPicLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

CMCameraLayer* PreviewCombineLogic::addCameraLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                                   const QString& device, const QSize& captureSize,
                                                   const QString& name, bool flag, unsigned keyColor,
                                                   float sensitivity, float blend)
{
    logInfo("PreviewCombineLogic::addCameraLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", pos.x(),
            pos.y(), size.width(), size.height());
    // One camera layer at most: an existing one keeps its place.
    CMCameraLayer* camera = cameraLayer();
    std::unique_ptr<CMCameraLayer> created;
    if (!camera) {
        created = std::make_unique<CMCameraLayer>(m_logic, alpha);
        camera = created.get();
    }
    camera->setAlpha(alpha);
    camera->setCameraParam(cameraParamOf(device, captureSize, keyColor, sensitivity, blend, flag));
    camera->setGeometry(QRectF(pos, size));
    camera->setVisible(visible);
    camera->setName(name);
    if (created)
        appendLayer(std::move(created));
    else
        noteChange();
    return camera;
}

CMTextLayer* PreviewCombineLogic::addTextLayer(const FontInfoConfig& config, const QString& text,
                                               const QPoint& pos, bool visible, const QString& name)
{
    logInfo("PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pos.y=%d", qUtf8Printable(text), pos.x(),
            pos.y());
    auto layer = std::make_unique<CMTextLayer>();
    layer->setFontInfo(config);
    layer->setText(text);
    QGraphicsTextItem measure;
    measure.setFont(config.font());
    measure.setPlainText(text);
    const QRectF bounds = measure.boundingRect();
    layer->setGeometry(QRectF(pos.x(), pos.y(), bounds.width() + scenemixtuning::kTextMarginWidth,
                              bounds.height() + scenemixtuning::kTextMarginHeight));
    layer->setVisible(visible);
    layer->setName(name.isEmpty() ? tr("text %1").arg(maxLayerNumber(CMLayer::TypeText) + 1) : name);
    CMTextLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

CMTextLayer* PreviewCombineLogic::addTextLayer(const QFont& font, const QColor& color, const QString& text,
                                               const QPoint& pos, bool visible, const QString& name)
{
    logInfo("PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pox.y=%d", qUtf8Printable(text), pos.x(),
            pos.y());
    return addTextLayer(FontInfoConfig(font, color), text, pos, visible, name);
}

CMGamepicLayer* PreviewCombineLogic::addGameVideoLayer(const QPoint& pos, bool visible, const QSize& size,
                                                       int alpha, const QString& name)
{
    logInfo("PreviewCombineLogic::addGameVideoLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", pos.x(),
            pos.y(), size.width(), size.height());
    auto layer = std::make_unique<CMGamepicLayer>(m_logic);
    layer->setGeometry(QRectF(pos, size));
    layer->setAlpha(alpha);
    layer->setVisible(visible);
    layer->setName(name.isEmpty() ? tr("gamepic") : name);
    CMGamepicLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

void PreviewCombineLogic::setCameraBand(bool shown)
{
    if (CMCameraLayer* camera = cameraLayer())
        camera->setBand(shown);
}

void PreviewCombineLogic::setCameraDevice(const std::wstring& device, const tagSIZE& captureSize)
{
    CMCameraLayer* camera = cameraLayer();
    if (!camera)
        return;
    CameraParam param;
    param.device = device;
    param.deviceWidth = captureSize.cx;
    param.deviceHeight = captureSize.cy;
    camera->setCameraParam(param);
}

void PreviewCombineLogic::setCanvasSize(int width, int height)
{
    PreviewCenterData* center = m_logic ? m_logic->centerData() : nullptr;
    if (!center)
        return;
    const QSize size(width, height);
    {
        KxCSAutoLocker guard(&m_compositionLock);
        if (center->canvasSize() == size)
            return;
        center->setCanvasSize(size);
    }
    if (KxVelvane::IScenemix* engine = m_logic->engine())
        engine->sigCanvasSizeChanged(static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void PreviewCombineLogic::restartWorker()
{
    m_worker.stop();
    m_worker.init();
}

void PreviewCombineLogic::fitGameLayer(int frameWidth, int frameHeight)
{
    PreviewCenterData* center = m_logic ? m_logic->centerData() : nullptr;
    if (!center || center->frameSize() == QSize(frameWidth, frameHeight))
        return;
    KxCSAutoLocker guard(&m_compositionLock);
    CMLayer* game = nullptr;
    for (const auto& layer : m_layers) {
        if (layer->layerType() == CMLayer::TypeGame) {
            game = layer.get();
            break;
        }
    }
    if (!game)
        return;
    const QSizeF box(center->previewSize());
    const QSizeF fitted = scenegeometry::fitSize(frameWidth, frameHeight, box);
    if (fitted.isEmpty())
        return;
    const QRectF rect((box.width() - fitted.width()) * 0.5, (box.height() - fitted.height()) * 0.5, fitted.width(),
                      fitted.height());
    game->setGeometry(rect);
    crossthreadevent::post(this, new UpdateGameLayerUIRectEvent(game->handle(), rect));
}

void PreviewCombineLogic::onVideoData(const char* data, unsigned size, int width, int height,
                                      unsigned long timestampMs)
{
    KxCSAutoLocker guard(&m_compositionLock);
    fitGameLayer(width, height);
    setFrameSize(width, height);
    if (m_previewSize.width() == 0.0 || m_previewSize.height() == 0.0) {
        logError("PreviewCombineLogic::_combinePreviewData Constainer's width or height equals zero.");
        return;
    }
    bool anyDeleted = false;
    m_worker.compose(m_layers, m_previewSize, reinterpret_cast<const uint8_t*>(data), size, width, height,
                     timestampMs, &anyDeleted);
    purgeDeleted(anyDeleted);
}

CMLayer* PreviewCombineLogic::layerOfItem(QObject* item) const
{
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers) {
        if (layer->isDeleted())
            continue;
        LayerItemBinding* bound = static_cast<CMBasicLayer*>(layer.get())->item();
        if (bound && bound->itemObject() == item)
            return layer.get();
    }
    return nullptr;
}

void PreviewCombineLogic::on_toLayerFirst(QObject* item)
{
    if (CMLayer* layer = layerOfItem(item))
        Q_EMIT sigLayoutsMove(layer->handle(), RelayoutLogic::RL_TO_FIRST);
}

void PreviewCombineLogic::on_toLayerLast(QObject* item)
{
    if (CMLayer* layer = layerOfItem(item))
        Q_EMIT sigLayoutsMove(layer->handle(), RelayoutLogic::RL_TO_LAST);
}

void PreviewCombineLogic::bindNewItem(CMBasicLayer* layer, LayerItemBinding* item, const char* creator)
{
    if (!item) {
        logError("PreviewCombineLogic::%s Create ui layer failed!", creator);
        return;
    }
    layer->bindItem(item);
}

bool PreviewCombineLogic::loadUI(PreviewContainerBinding* container)
{
    logInfo("PreviewCombineLogic::loadUI");
    if (!container) {
        logError("PreviewCombineLogic::loadUI Container is null.");
        return false;
    }
    m_container = container;
    std::vector<CMBasicLayer*> live;
    {
        KxCSAutoLocker guard(&m_compositionLock);
        for (const auto& layer : m_layers) {
            if (!layer->isDeleted())
                live.push_back(static_cast<CMBasicLayer*>(layer.get()));
        }
    }
    for (CMBasicLayer* layer : live) {
        const QRectF geometry = layer->geometry();
        const QPoint pos = geometry.topLeft().toPoint();
        const QSize size = geometry.size().toSize();
        switch (layer->layerType()) {
        case CMLayer::TypePicture: {
            logInfo("PreviewCombineLogic::_genPicLayer");
            auto* picture = static_cast<CMPicLayer*>(layer);
            bindNewItem(picture,
                        container->addPicLayer(picture->path(), picture->canEditSize(), pos, size, picture->alpha(),
                                               false),
                        "_genPicLayer");
            break;
        }
        case CMLayer::TypeText: {
            logInfo("PreviewCombineLogic::_genTextLayer");
            auto* text = static_cast<CMTextLayer*>(layer);
            bindNewItem(text, container->addTextLayer(text->fontInfo(), text->text(), pos, false), "_genTextLayer");
            break;
        }
        case CMLayer::TypeCamera: {
            logInfo("PreviewCombineLogic::_genCameraLayer");
            auto* camera = static_cast<CMCameraLayer*>(layer);
            const CameraParam& param = camera->cameraParam();
            bindNewItem(camera,
                        container->addCameraLayer(camera->name(), pos, size, camera->alpha(),
                                                  QString::fromStdWString(param.device),
                                                  QSize(param.deviceWidth, param.deviceHeight), false, true,
                                                  param.flag, param.keyColor, param.sensitivity, param.blend),
                        "_genCameraLayer");
            break;
        }
        case CMLayer::TypeGame: {
            logInfo("PreviewCombineLogic::_genGamePicLayer");
            auto* game = static_cast<CMGamepicLayer*>(layer);
            bindNewItem(game, container->addGameVideoLayer(pos, size, game->alpha()), "_genGamePicLayer");
            break;
        }
        default: break;
        }
    }
    Q_EMIT sigRelayoutAll();
    return !live.empty();
}

bool PreviewCombineLogic::event(QEvent* event)
{
    crossthreadevent::received(event);
    if (event->type() == PurgedLayersEvent::eventType()) {
        deletePurgedLayers();
        return true;
    }
    if (event->type() == UpdateGameLayerUIRectEvent::eventType()) {
        const auto* update = static_cast<const UpdateGameLayerUIRectEvent*>(event);
        LayerItemBinding* bound = nullptr;
        {
            KxCSAutoLocker guard(&m_compositionLock);
            if (CMLayer* layer = layerByHandle(update->layer()))
                bound = static_cast<CMBasicLayer*>(layer)->item();
        }
        const QRectF& rect = update->rect();
        if (bound && rect.height() != 0.0) {
            bound->setLayerGeometry(rect);
            bound->setAspectRatio(rect.width() / rect.height());
        }
    }
    return BasicPreviewCombine::event(event);
}
