/*
 * Owns the scene's layers and keeps them in paint order, shared between the GUI thread and the
 * composing thread under the lock of m_layers. The add methods set up a new layer first and then
 * append it; loadUI() later has the view create an item for each layer and binds the two. Deleting
 * takes three steps: a layer is marked, purgeDeleted() moves it to the purged list and posts an
 * event, and event() destroys it in the document's own thread. changeCount() sums the document's
 * and the layers' counters, so a different total tells that something changed.
 */
#include "scenedocument.h"

#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "crossthreadevent.h"
#include "iscenemix.h"
#include "layeritembinding.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "previewcontainerbinding.h"
#include "purgedlayersevent.h"
#include "scenemixtuning.h"

#include <QCoreApplication>
#include <QGraphicsTextItem>

namespace {

// Every layer is a CMBasicLayer: the one kind that binds an item.
LayerItemBinding* itemOf(const CMLayer& layer)
{
    // An unchecked cast: a layer class that does not derive from CMBasicLayer must not enter the
    // list.
    return static_cast<const CMBasicLayer&>(layer).item();
}

// The index of the layer with `handle`, or -1.
int indexOfHandle(const SceneDocument::LayerList& layers, LayerHandle handle)
{
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i]->handle() == handle)
            return static_cast<int>(i);
    }
    return -1;
}

// `to` is the entry's final index, counted after its removal. In A B C D, moving 1 to 3 gives A C
// D B, and moving 3 to 1 gives A D B C. Both indices must lie within the list.
void moveEntry(SceneDocument::LayerList& layers, int from, int to)
{
    // The pointer is moved out first, because erasing an entry that still owns its layer would
    // destroy the layer.
    auto entry = std::move(layers[static_cast<size_t>(from)]);
    layers.erase(layers.begin() + from);
    layers.insert(layers.begin() + to, std::move(entry));
}

} // namespace

SceneDocument::SceneDocument(KxVelvane::IScenemix* engine, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_center(new PreviewCenterData(this)),
      m_relayout(new RelayoutLogic(this, this))
{
}

SceneDocument::~SceneDocument() = default;

// Takes ownership and puts the layer at the end of the list, the front of the picture. It takes
// the lock itself, so whatever the caller needs from locking methods such as maxLayerNumber() is
// fetched beforehand.
void SceneDocument::appendLayer(std::unique_ptr<CMLayer> layer)
{
    auto layers = m_layers.lock();
    layer->setZOrder(static_cast<int>(layers->live.size()) - 1);
    layers->live.push_back(std::move(layer));
    noteChange();
}

CMPicLayer* SceneDocument::addImageLayer(const QString& path, bool canEditSize, const QPoint& pos, bool visible,
                                         const QSize& size, int alpha, const QString& name)
{
    logInfo("PreviewCombineLogic::addImageLayer Path=%s, pos.x=%d, pos.y=%d, size.width=%d, size.height=%d",
            qUtf8Printable(path), pos.x(), pos.y(), size.width(), size.height());
    // The layer is filled in while nobody else can reach it, so the composing thread never meets
    // one without its path or geometry.
    auto layer = std::make_unique<CMPicLayer>(*m_center->pictures());
    layer->setPath(path);
    layer->setGeometry(QRectF(pos, size));
    layer->setAlpha(alpha);
    layer->setVisible(visible);
    layer->setCanEditSize(canEditSize);
    // The made-up names keep the context the program's translation files them under.
    layer->setName(name.isEmpty() ? QCoreApplication::translate("PreviewCombineLogic", "pic %1")
                                        .arg(maxLayerNumber(CMLayer::TypePicture) + 1)
                                  : name);
    CMPicLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

// Returns the scene's single camera layer, created or updated. For an existing one the alpha,
// parameters, geometry, visibility and name are overwritten, while its handle and its place in the
// list remain.
CMCameraLayer* SceneDocument::addCameraLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                             const QString& device, const QSize& captureSize, const QString& name,
                                             bool flag, unsigned keyColor, float sensitivity, float blend)
{
    logInfo("PreviewCombineLogic::addCameraLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", pos.x(),
            pos.y(), size.width(), size.height());
    // One camera layer at most: an existing one keeps its place.
    CMCameraLayer* camera = cameraLayer();
    std::unique_ptr<CMCameraLayer> created;
    if (!camera) {
        created = std::make_unique<CMCameraLayer>(this, alpha);
        camera = created.get();
    }
    camera->setAlpha(alpha);
    camera->setCameraParam(cameraParamOf(device, captureSize, keyColor, sensitivity, blend, flag));
    camera->setGeometry(QRectF(pos, size));
    camera->setVisible(visible);
    camera->setName(name);
    // appendLayer() notes the change itself, so only the update of an existing layer has to do it
    // here.
    if (created)
        appendLayer(std::move(created));
    else
        noteChange();
    return camera;
}

CMTextLayer* SceneDocument::addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                                         bool visible, const QString& name)
{
    logInfo("PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pos.y=%d", qUtf8Printable(text), pos.x(),
            pos.y());
    auto layer = std::make_unique<CMTextLayer>();
    layer->setFontInfo(config);
    layer->setText(text);
    // The caller gives no size, so it is measured with a text item that is never put into a scene.
    // The layer becomes the measured bounds plus the tuning margins, which leaves the text some
    // room in its box.
    QGraphicsTextItem measure;
    measure.setFont(config.font());
    measure.setPlainText(text);
    const QRectF bounds = measure.boundingRect();
    layer->setGeometry(QRectF(pos.x(), pos.y(), bounds.width() + scenemix::tuning::kTextMarginWidth,
                              bounds.height() + scenemix::tuning::kTextMarginHeight));
    layer->setVisible(visible);
    layer->setName(name.isEmpty() ? QCoreApplication::translate("PreviewCombineLogic", "text %1")
                                        .arg(maxLayerNumber(CMLayer::TypeText) + 1)
                                  : name);
    CMTextLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

CMTextLayer* SceneDocument::addTextLayer(const QFont& font, const QColor& color, const QString& text,
                                         const QPoint& pos, bool visible, const QString& name)
{
    logInfo("PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pox.y=%d", qUtf8Printable(text), pos.x(),
            pos.y());
    return addTextLayer(FontInfoConfig(font, color), text, pos, visible, name);
}

// Unlike the camera, a game layer is added on every call, without a look for an existing one. Its
// default name carries no number.
CMGamepicLayer* SceneDocument::addGameVideoLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                                 const QString& name)
{
    logInfo("PreviewCombineLogic::addGameVideoLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", pos.x(),
            pos.y(), size.width(), size.height());
    auto layer = std::make_unique<CMGamepicLayer>(this);
    layer->setGeometry(QRectF(pos, size));
    layer->setAlpha(alpha);
    layer->setVisible(visible);
    layer->setName(name.isEmpty() ? QCoreApplication::translate("PreviewCombineLogic", "gamepic") : name);
    CMGamepicLayer* created = layer.get();
    appendLayer(std::move(layer));
    return created;
}

// A snapshot of the pointers, in paint order, including layers that are marked deleted but not yet
// purged. The document keeps ownership, and the lock is released on return, so the pointers last
// only as long as the layers do.
std::vector<CMLayer*> SceneDocument::layers() const
{
    std::vector<CMLayer*> all;
    const auto layers = m_layers.lock();
    all.reserve(layers->live.size());
    for (const auto& layer : layers->live)
        all.push_back(layer.get());
    return all;
}

CMCameraLayer* SceneDocument::cameraLayer() const
{
    const auto layers = m_layers.lock();
    // Searched from the front of the picture backward. A camera marked deleted is passed over, so
    // addCameraLayer() creates a fresh one instead of reviving it.
    for (auto it = layers->live.rbegin(); it != layers->live.rend(); ++it) {
        if (!(*it)->isDeleted() && (*it)->layerType() == CMLayer::TypeCamera)
            return static_cast<CMCameraLayer*>(it->get());
    }
    return nullptr;
}

// The highest number among the names of one layer type, or 0; the add methods use the result plus
// one. With "pic 1", "pic 4" and "pic 07" it is 4, so the next picture becomes "pic 5". Gaps are
// not filled again.
int SceneDocument::maxLayerNumber(int type) const
{
    const auto layers = m_layers.lock();
    int largest = 0;
    for (const auto& layer : layers->live) {
        if (layer->isDeleted() || layer->layerType() != type)
            continue;
        // The second word of the name, or nothing when there is just one word; toInt() then fails
        // and the layer does not count.
        const QString number = layer->name().section(QLatin1Char(' '), 1, 1);
        bool ok = false;
        const int value = number.toInt(&ok, 10);
        // "07" reads as 7 but does not render back as itself: not a number of ours.
        if (ok && QString::number(value) == number && value > largest)
            largest = value;
    }
    return largest;
}

// Also finds a layer that is marked deleted but still in the list, which itemOfLayer() does not.
CMLayer* SceneDocument::findLayer(LayerHandle handle) const
{
    const auto layers = m_layers.lock();
    const int index = indexOfHandle(layers->live, handle);
    return index < 0 ? nullptr : layers->live[static_cast<size_t>(index)].get();
}

// A null result has two meanings, which `inScene` tells apart: false means there is no such layer,
// true means the layer exists but has no item bound.
QObject* SceneDocument::itemOfLayer(LayerHandle handle, bool* inScene) const
{
    if (inScene)
        *inScene = false;
    if (handle == kNoLayerHandle)
        return nullptr;
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live) {
        if (layer->handle() != handle || layer->isDeleted())
            continue;
        if (inScene)
            *inScene = true;
        LayerItemBinding* item = itemOf(*layer);
        return item ? item->itemObject() : nullptr;
    }
    return nullptr;
}

QList<LayerRowData> SceneDocument::layerRows() const
{
    QList<LayerRowData> rows;
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live) {
        if (layer->isDeleted())
            continue;
        LayerRowData row;
        row.type = layer->layerType();
        row.handle = layer->handle();
        row.combine = layer->isVisible() ? 1 : 0;
        row.name = layer->name();
        rows.append(row);
    }
    return rows;
}

// Returns true only if the list changed. A layer already at the end it is sent to gives target -1,
// so the caller has nothing to renumber. With three layers, index 1 goes to 0 for RL_UP and to 2
// for RL_DOWN, while index 2 refuses RL_DOWN and RL_TO_FIRST.
bool SceneDocument::moveLayer(LayerHandle layer, RelayoutLogic::RL_LAYER_MOVE move)
{
    auto layers = m_layers.lock();
    LayerList& list = layers->live;
    const int i = indexOfHandle(list, layer);
    if (i < 0)
        return false;
    const int n = static_cast<int>(list.size());
    int target = -1;
    switch (move) {
    case RelayoutLogic::RL_TO_FIRST: target = i >= n - 1 ? -1 : n - 1; break;
    case RelayoutLogic::RL_TO_LAST: target = i < 1 ? -1 : 0; break;
    case RelayoutLogic::RL_UP: target = i < 1 ? -1 : i - 1; break;
    case RelayoutLogic::RL_DOWN: target = i >= n - 1 ? -1 : i + 1; break;
    }
    if (target < 0)
        return false;
    moveEntry(list, i, target);
    noteChange();
    return true;
}

// The moved layer takes the target's index. In A B C, A onto C gives B C A, and C onto A gives C A
// B, so the target shifts toward the place that was left. An unknown handle on either side changes
// nothing.
bool SceneDocument::moveLayerOnto(LayerHandle layer, LayerHandle target)
{
    auto layers = m_layers.lock();
    LayerList& list = layers->live;
    const int i = indexOfHandle(list, layer);
    const int j = indexOfHandle(list, target);
    if (i < 0 || j < 0)
        return false;
    // j counts in the list without the moved entry.
    moveEntry(list, i, j);
    noteChange();
    return true;
}

void SceneDocument::setLayerVisible(LayerHandle layer, bool visible)
{
    const auto layers = m_layers.lock();
    const int i = indexOfHandle(layers->live, layer);
    if (i >= 0)
        layers->live[static_cast<size_t>(i)]->setVisible(visible);
}

void SceneDocument::renumberZOrder()
{
    const auto layers = m_layers.lock();
    // The index counts every entry, also those marked deleted, so z order and list position agree
    // until the next purge. Orders 2, 0, 1 become 0, 1, 2; a layer that already has the right
    // value is not written.
    for (int i = static_cast<int>(layers->live.size()) - 1; i >= 0; --i) {
        CMLayer* entry = layers->live[static_cast<size_t>(i)].get();
        if (entry->zOrder() != i)
            entry->setZOrder(i);
    }
}

// Only marks the layer bound to this item. It stays in the list, skipped by the lookups that check
// the mark, until purgeDeleted() takes it out. An item bound to no layer is ignored.
void SceneDocument::deleteCMLayerByUILayer(QObject* item)
{
    if (!item)
        return;
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live) {
        if (layer->isDeleted())
            continue;
        LayerItemBinding* bound = itemOf(*layer);
        if (!bound || bound->itemObject() != item)
            continue;
        logInfo("BasicPreviewCombine::deleteCMLayerByUILayer Type=%d", bound->layerType());
        layer->markDeleted();
        noteChange();
        return;
    }
}

// Works on the locked data it is handed, so the caller must hold the lock. Nothing is destroyed
// here; the layers wait in the purged list for the posted event.
void SceneDocument::purgeDeleted(Layers& layers)
{
    bool purged = false;
    for (auto it = layers.live.begin(); it != layers.live.end();) {
        if (!(*it)->isDeleted()) {
            ++it;
            continue;
        }
        // The layer's own count leaves the sum in changeCount() with it, so it is carried over,
        // plus one for the removal. With 10 here and 5 in the layer, the total goes from 15 to 16
        // instead of falling to 10.
        m_changes.fetch_add((*it)->changeCount() + 1, std::memory_order_relaxed);
        layers.purged.push_back(std::move(*it));
        // erase() returns the next entry, so the iterator must not be advanced in this branch.
        it = layers.live.erase(it);
        purged = true;
    }
    // The layers are QObjects of the GUI thread: deleted there.
    if (purged)
        crossthreadevent::post(this, new PurgedLayersEvent);
}

void SceneDocument::deletePurgedLayers()
{
    LayerList doomed;
    // The lock lasts only for this statement, just long enough to swap the pointers out.
    m_layers.lock()->purged.swap(doomed);
    // Deleted outside the lock: a layer's destructor waits for a capture
    // thread that may be inside it.
    doomed.clear();
}

// Hands the caller every layer, live ones first and then those waiting to be destroyed, and leaves
// both lists empty. The caller now owns them and decides where they are destroyed.
SceneDocument::LayerList SceneDocument::takeAllLayers()
{
    LayerList all;
    auto layers = m_layers.lock();
    all.swap(layers->live);
    for (auto& layer : layers->purged)
        all.push_back(std::move(layer));
    layers->purged.clear();
    for (const auto& layer : all)
        m_changes.fetch_add(layer->changeCount(), std::memory_order_relaxed);
    return all;
}

void SceneDocument::startPreview()
{
    logInfo("BasicPreviewCombine::startPreview");
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live)
        layer->setPreviewing(true);
}

void SceneDocument::stopPreview()
{
    logInfo("BasicPreviewCombine::stopPreview");
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live)
        layer->setPreviewing(false);
}

// Remembers the view and has it create the items of all layers not marked deleted, back to front.
// The result tells whether there was any such layer, not whether each item could be created: a
// failed one is logged and its layer stays without an item.
bool SceneDocument::loadUI(PreviewContainerBinding* view)
{
    logInfo("PreviewCombineLogic::loadUI");
    if (!view) {
        logError("PreviewCombineLogic::loadUI Container is null.");
        return false;
    }
    m_view = view;
    std::vector<CMBasicLayer*> live;
    {
        // The lock covers only the copying of the pointers. The view's code runs after it is
        // released, so the composing thread does not wait while items are built.
        const auto layers = m_layers.lock();
        for (const auto& layer : layers->live) {
            if (!layer->isDeleted())
                live.push_back(static_cast<CMBasicLayer*>(layer.get()));
        }
    }
    for (CMBasicLayer* layer : live) {
        switch (layer->layerType()) {
        case CMLayer::TypePicture: genPicLayer(view, static_cast<CMPicLayer*>(layer)); break;
        case CMLayer::TypeText: genTextLayer(view, static_cast<CMTextLayer*>(layer)); break;
        case CMLayer::TypeCamera: genCameraLayer(view, static_cast<CMCameraLayer*>(layer)); break;
        case CMLayer::TypeGame: genGamePicLayer(view, static_cast<CMGamepicLayer*>(layer)); break;
        default: break;
        }
    }
    Q_EMIT sigRelayoutAll();
    return !live.empty();
}

// Each kind's item, bound to its layer; the log texts are the ones a reader
// of the engine's log knows these steps by.
void SceneDocument::genPicLayer(PreviewContainerBinding* view, CMPicLayer* layer)
{
    logInfo("PreviewCombineLogic::_genPicLayer");
    if (!view || !layer) {
        logError("PreviewCombineLogic::_genPicLayer Container or cmLayer is NULL!");
        return;
    }
    // The layer stores its geometry in floating point, while the view takes whole pixels, so
    // position and size are rounded separately. The last argument is isNew: false, because the
    // layer already exists in the scene.
    const QRectF geometry = layer->geometry();
    LayerItemBinding* item = view->addPicLayer(layer->path(), layer->canEditSize(), geometry.topLeft().toPoint(),
                                               geometry.size().toSize(), layer->alpha(), false);
    if (!item) {
        logError("PreviewCombineLogic::_genPicLayer Create ui layer failed!");
        return;
    }
    layer->bindItem(item);
}

void SceneDocument::genTextLayer(PreviewContainerBinding* view, CMTextLayer* layer)
{
    logInfo("PreviewCombineLogic::_genTextLayer");
    if (!view || !layer) {
        logError("PreviewCombineLogic::_genTextLayer Container or cmLayer is NULL!");
        return;
    }
    LayerItemBinding* item =
        view->addTextLayer(layer->fontInfo(), layer->text(), layer->geometry().topLeft().toPoint(), false);
    if (!item) {
        logError("PreviewCombineLogic::_genTextLayer Create ui layer failed!");
        return;
    }
    layer->bindItem(item);
}

void SceneDocument::genCameraLayer(PreviewContainerBinding* view, CMCameraLayer* layer)
{
    logInfo("PreviewCombineLogic::_genCameraLayer");
    if (!view || !layer) {
        logError("PreviewCombineLogic::_genCameraLayer Container or cmLayer is NULL!");
        return;
    }
    const QRectF geometry = layer->geometry();
    // The item gets the device and key settings stored in the layer, so both start from the same
    // values. The wide device name is converted for the view.
    const CameraParam& param = layer->cameraParam();
    LayerItemBinding* item = view->addCameraLayer(
        layer->name(), geometry.topLeft().toPoint(), geometry.size().toSize(), layer->alpha(),
        QString::fromStdWString(param.device), QSize(param.deviceWidth, param.deviceHeight), false, true, param.flag,
        param.keyColor, param.sensitivity, param.blend);
    if (!item) {
        logError("PreviewCombineLogic::_genCameraLayer Create ui layer failed!");
        return;
    }
    layer->bindItem(item);
}

void SceneDocument::genGamePicLayer(PreviewContainerBinding* view, CMGamepicLayer* layer)
{
    logInfo("PreviewCombineLogic::_genGamePicLayer");
    if (!view || !layer) {
        logError("PreviewCombineLogic::_genGamePicLayer Container or cmLayer is NULL!");
        return;
    }
    const QRectF geometry = layer->geometry();
    LayerItemBinding* item =
        view->addGameVideoLayer(geometry.topLeft().toPoint(), geometry.size().toSize(), layer->alpha());
    if (!item) {
        logError("PreviewCombineLogic::_genGamePicLayer Create ui layer failed!");
        return;
    }
    layer->bindItem(item);
}

void SceneDocument::detachItems()
{
    // Without a view, hasLayerItem() answers false for every item until the next loadUI().
    m_view = nullptr;
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live)
        layer->detachItem();
}

bool SceneDocument::hasLayerItem(QObject* item) const
{
    return item && m_view && m_view->hasLayerItem(item);
}

QSizeF SceneDocument::previewSize() const
{
    return m_layers.lock()->previewSize;
}

void SceneDocument::setPreviewSize(const QSizeF& size)
{
    m_layers.lock()->previewSize = size;
}

// Canvas and composition preview size change under one lock, and only while m_open is set; the
// preview size in m_center changes either way. The engine is told of the canvas only if it
// differs, and that call is made with the lock held.
void SceneDocument::setOutputSize(const QSize& canvas, const QSize& preview)
{
    auto layers = m_layers.lock();
    if (m_open && m_center->canvasSize() != canvas) {
        m_center->setCanvasSize(canvas);
        if (m_engine)
            m_engine->sigCanvasSizeChanged(static_cast<unsigned>(canvas.width()),
                                           static_cast<unsigned>(canvas.height()));
    }
    if (m_open)
        layers->previewSize = QSizeF(preview);
    m_center->setPreviewSize(preview);
    // 0 x 0 records that the game layer has been fitted to no desktop frame since this change.
    m_center->setFrameSize(QSize(0, 0));
}

// Only a difference between two results means something, not their size: the unsigned sum may wrap
// around to small values.
uint32_t SceneDocument::changeCount() const
{
    uint32_t total = m_changes.load(std::memory_order_relaxed);
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live)
        total += layer->changeCount();
    return total;
}

void SceneDocument::requestStartCamera(const CameraParam& param, int sourceWidth, int sourceHeight,
                                       int displayWidth, int displayHeight, bool manual)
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

void SceneDocument::requestStopCamera()
{
    if (m_engine)
        m_engine->sigStopCamera();
}

// The reverse of itemOfLayer(): from an item to its layer, or null if no layer outside those
// marked deleted is bound to it.
CMLayer* SceneDocument::layerOfItem(QObject* item) const
{
    const auto layers = m_layers.lock();
    for (const auto& layer : layers->live) {
        if (layer->isDeleted())
            continue;
        LayerItemBinding* bound = itemOf(*layer);
        if (bound && bound->itemObject() == item)
            return layer.get();
    }
    return nullptr;
}

void SceneDocument::moveLayerOfItem(QObject* item, RelayoutLogic::RL_LAYER_MOVE move)
{
    // The lookup has released the lock by now, and the move takes it again. It passes the handle
    // rather than the pointer, so a layer purged in between is simply not found.
    if (CMLayer* layer = layerOfItem(item))
        m_relayout->on_layoutsMove(layer->handle(), move);
}

void SceneDocument::on_toLayerFirst(QObject* item)
{
    moveLayerOfItem(item, RelayoutLogic::RL_TO_FIRST);
}

void SceneDocument::on_toLayerLast(QObject* item)
{
    moveLayerOfItem(item, RelayoutLogic::RL_TO_LAST);
}

bool SceneDocument::event(QEvent* event)
{
    crossthreadevent::received(event);
    // Posted by purgeDeleted(), perhaps from the composing thread. Events are delivered in the
    // thread the document belongs to, where its layers may be destroyed. Several purges before
    // delivery are handled by the first event; the later ones find an empty list.
    if (event->type() == PurgedLayersEvent::eventType()) {
        deletePurgedLayers();
        return true;
    }
    return QObject::event(event);
}
