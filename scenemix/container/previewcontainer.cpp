/*
 * Holds the preview's layer items: it creates and deletes them, selects and moves them by mouse
 * and keys, and opens their settings windows. A new item is EditPending while its window is open;
 * confirming gives a picture or text its partner in the scene document, discarding deletes the
 * item. A camera gets its partner as soon as it is added to an open scene. The one edit record
 * ties a window's answer to its layer, and answers that carry another record are ignored. Stacking
 * order belongs to the scene document, which is asked to renumber after additions.
 */
#include "previewcontainer.h"

#include "basiclayerdata.h"
#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "logger.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "relayoutlogic.h"
#include "scenedocument.h"
#include "scenemixtuning.h"
#include "tipmessagewindow.h"
#include "uicontrol_p.h"

#include <QCloseEvent>
#include <QGraphicsLinearLayout>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <memory>

class PreviewContainerPrivate : public UIControlPrivate {
public:
    SceneDocument* scene = nullptr;
    LayerDialogsSource dialogs;
    QList<BasicLayer*> layers;  // in the order they were added; children of the container
    // The window pointers are QPointers, which turn null when a window is destroyed, so a window
    // that deletes itself leaves nothing dangling here.
    QPointer<UIBaseWindow> cameraWindow;
    QPointer<TipMessageWindow> tipWindow;
    QPointer<UIBaseWindow> textWindow;
    QPointer<UIBaseWindow> imageWindow;
    QPointer<UIBaseWindow> layerManager;
    // Owned here while the settings window works with a plain pointer to it. Replacing or
    // resetting it ends that pointer's life, so a record must not be read after endEdit.
    std::unique_ptr<BasicLayerData> editRecord;  // the open settings window's
    QSizeF creationSize;
    // sigAboutToClose went out (at the close, or else at destruction).
    bool closingAnnounced = false;
};

namespace {

int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// A layer's own visibility, whether or not the preview is shown now.
bool ownVisibility(const BasicLayer* layer)
{
    return layer->isVisibleTo(layer->parentItem());
}

void closeWindow(QWidget* window)
{
    if (window)
        window->close();
}

} // namespace

PreviewContainer::PreviewContainer(SceneDocument* scene, LayerDialogsSource dialogs, QGraphicsWidget* parent,
                                   const QSizeF& size)
    : UIControl(*new PreviewContainerPrivate, nullptr)
{
    PreviewContainerPrivate* d = d_func();
    d->scene = scene;
    d->dialogs = std::move(dialogs);
    d->creationSize = size;
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
    setDragFlag(UIControl::NotDrag);
    setAttribute(Qt::WA_DeleteOnClose);
    // A click anywhere in the preview gives it the keys (arrows, Delete).
    setFocusPolicy(Qt::ClickFocus);
    // A UIControl parent takes the container into its own box layout; another parent gets a new
    // linear layout without margins or spacing, so that the container fills it.
    if (parent) {
        setParent(parent);
        if (auto* control = qobject_cast<UIControl*>(parent)) {
            control->setLayout(UIControl::HBox);
            control->addItem(this);
        } else {
            auto* layout = new QGraphicsLinearLayout(Qt::Horizontal);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            parent->setLayout(layout);
            layout->addItem(this);
        }
    }
    setObjectName(QStringLiteral("rootItem"));
    setBackgroundColor(QColor(0, 0, 0, 255));
    // The layer list is still empty here, so this sets the size without refitting anything.
    setContainerGeometry(0, 0, truncated(size.width()), truncated(size.height()));
    connect(this, &PreviewContainer::sigToFirstLayer, scene, &SceneDocument::on_toLayerFirst);
    connect(this, &PreviewContainer::sigToLastLayer, scene, &SceneDocument::on_toLayerLast);
    connect(scene, &SceneDocument::sigDeleteLayerItem, this, &PreviewContainer::onDeleteLayerByFrame);
    connect(scene, &SceneDocument::sigEditLayerItem, this, &PreviewContainer::onEditLayerByFrame);
    connect(scene, &SceneDocument::sigActivateLayerItem, this, &PreviewContainer::onActiveChangedByFrame);
}

PreviewContainer::~PreviewContainer()
{
    PreviewContainerPrivate* d = d_func();
    // Windows closed now answer no one: the container is going.
    QWidget* const windows[] = {d->cameraWindow, d->textWindow, d->imageWindow, d->tipWindow, d->layerManager};
    for (QWidget* window : windows) {
        if (window) {
            window->disconnect(this);
            window->close();
        }
    }
    announceClosing();
}

void PreviewContainer::announceClosing()
{
    // Once: a closed container lives on until its deferred deletion, by
    // which time a new one may be the scene logic's.
    PreviewContainerPrivate* d = d_func();
    if (d->closingAnnounced)
        return;
    d->closingAnnounced = true;
    Q_EMIT sigAboutToClose();
}

PreviewContainer* PreviewContainer::createPreviewContainer(SceneDocument* scene, LayerDialogsSource dialogs,
                                                           QGraphicsWidget* parent, const QSize& size)
{
    logInfo("PreviewContainer::createPreviewContainer");
    return new PreviewContainer(scene, std::move(dialogs), parent, QSizeF(size));
}

// The returned factory keeps the scene's pointer and its own copy of the dialogs source, so it can
// make several containers, and the scene must outlive it.
PreviewContainerBinding::Factory PreviewContainer::factory(SceneDocument* scene, LayerDialogsSource dialogs)
{
    return [scene, dialogs](QGraphicsWidget* parent, int width, int height) -> PreviewContainerBinding* {
        return createPreviewContainer(scene, dialogs, parent, QSize(width, height));
    };
}

// The source is asked on each call and its answer is not kept. An unset source and one that
// returns null look the same to callers, which must check for null.
LayerDialogs* PreviewContainer::dialogs() const
{
    const PreviewContainerPrivate* d = d_func();
    return d->dialogs ? d->dialogs() : nullptr;
}

const QList<BasicLayer*>& PreviewContainer::layers() const
{
    return d_func()->layers;
}

BasicLayerData* PreviewContainer::editRecord() const
{
    return d_func()->editRecord.get();
}

int PreviewContainer::countLayersOfType(int type) const
{
    int count = 0;
    for (const BasicLayer* layer : d_func()->layers) {
        if (layer->layerType() == type)
            ++count;
    }
    return count;
}

BasicLayer* PreviewContainer::layerOfType(int type) const
{
    for (BasicLayer* layer : d_func()->layers) {
        if (layer->layerType() == type)
            return layer;
    }
    return nullptr;
}

// Compares addresses only and never reads through `item`, so a pointer to an item that is already
// gone is simply not found. The cast matters because a class with several bases may have its
// QObject part at another address.
BasicLayer* PreviewContainer::findLayer(QObject* item) const
{
    for (BasicLayer* layer : d_func()->layers) {
        if (static_cast<QObject*>(layer) == item)
            return layer;
    }
    return nullptr;
}

bool PreviewContainer::hasLayerItem(QObject* item) const
{
    return item && findLayer(item);
}

void PreviewContainer::show()
{
    setVisible(true);
}

void PreviewContainer::hide()
{
    setVisible(false);
}

void PreviewContainer::setPreviewGeometry(const QRect& rect)
{
    setContainerGeometry(rect.x(), rect.y(), rect.width(), rect.height());
}

void PreviewContainer::setContainerGeometry(int x, int y, int width, int height)
{
    const QRectF old = geometry();
    // The fixed size first: the one before would bound the new geometry.
    setFixSize(QSizeF(width, height));
    setGeometry(QRectF(x, y, width, height));
    // A mere move leaves the layers alone, as their geometry is relative to the container. Sizes
    // are compared in whole units, so an old width of 800.6 counts as 800.
    if (truncated(old.width()) == width && truncated(old.height()) == height)
        return;
    for (BasicLayer* layer : d_func()->layers)
        layer->fitToCanvas(QSize(width, height));
}

void PreviewContainer::setLayersEditable(bool editable)
{
    for (BasicLayer* layer : d_func()->layers)
        layer->setEditable(editable);
}

// Sets every layer idle first, a pending one included, and then marks the given one active; null
// just clears the selection. Code that needs a layer to stay EditPending must set that state again
// after calling this, directly or through openDialog.
void PreviewContainer::setActiveLayer(BasicLayer* active)
{
    for (BasicLayer* layer : d_func()->layers) {
        layer->setEditState(BasicLayer::EditIdle);
        layer->update();
    }
    if (active) {
        active->setEditState(BasicLayer::EditActive);
        active->update();
    }
}

// The game layer can be selected by a click but is never returned here, so the arrow keys don't
// move it.
BasicLayer* PreviewContainer::activeLayer() const
{
    for (BasicLayer* layer : d_func()->layers) {
        if (layer->layerType() != CMLayer::TypeGame && layer->editState() == BasicLayer::EditActive)
            return layer;
    }
    return nullptr;
}

// Puts a finished item under the container's care: parent, list and signals. It must come before a
// settings window is opened for the layer, since openDialog refuses a layer that is not in the
// list.
void PreviewContainer::adopt(BasicLayer* layer)
{
    PreviewContainerPrivate* d = d_func();
    addItem(layer);
    layer->setParent(this);
    d->layers.append(layer);
    connect(layer, &BasicLayer::needToBeDelete, this, &PreviewContainer::onDeleteLayer);
    connect(layer, &BasicLayer::editLayer, this, &PreviewContainer::on_editLayer);
    connect(layer, &BasicLayer::activeChanged, this, &PreviewContainer::on_activeChanged);
    connect(layer, &BasicLayer::sigToFirstLayer, this, &PreviewContainer::on_toFirstLayer);
    connect(layer, &BasicLayer::sigToLastLayer, this, &PreviewContainer::on_toLastLayer);
    connect(layer, &BasicLayer::sigLayermgr, this, &PreviewContainer::on_layermgr);
    // On top of the items added before it: the third one gets 2. This is a first value;
    // relayoutAll has the scene renumber its layers afterwards.
    layer->setZValue(d->layers.size() - 1);
}

void PreviewContainer::keepInside(BasicLayer* layer)
{
    if (layer->fitInsideParent())
        layer->fitToCanvas(QSize(width(), height()));
}

void PreviewContainer::relayoutAll()
{
    d_func()->scene->relayout()->on_relayoutAll();
}

// Makes the item only. A new picture gets its layer in the scene document when on_Frames_confirmed
// runs for it, so until then it exists in the preview alone.
PicLayer* PreviewContainer::addPicLayer(const QString& path, bool canEditSize, const QPoint& pos, const QSize& size,
                                        int alpha, bool isNew)
{
    logInfo("PreviewContainer::addPicLayer");
    PreviewContainerPrivate* d = d_func();
    // The windows close before the selection is cleared, because closing may confirm an earlier
    // dropped picture, and confirming makes that picture active.
    closeOpenWindows();
    setActiveLayer(nullptr);
    auto* layer = new PicLayer(this, d->scene->center());
    layer->setEditState(isNew ? BasicLayer::EditPending : BasicLayer::EditIdle);
    layer->setCanEditSize(canEditSize);
    QPoint place = pos;
    QSize extent = size;
    QSize fitted;
    // In a container 800 wide, a picture 200 wide dropped at x 700 would end at 900, so it moves
    // left by 100 to x 600. One wider than the container gets a negative x. When no fitted size
    // can be had, the size passed in stays.
    if (isNew && layer->fittedSize(path, fitted)) {
        extent = fitted;
        // Pulled back so that the new picture ends at the container's edges.
        if (place.x() + extent.width() > width())
            place.rx() -= place.x() + extent.width() - width();
        if (place.y() + extent.height() > height())
            place.ry() -= place.y() + extent.height() - height();
    }
    layer->setGeometry(QRectF(place, extent));
    layer->setPicture(path, isNew);
    if (extent.height() > 0)
        layer->setAspectRatio(static_cast<double>(extent.width()) / extent.height());
    layer->setEditable(d->scene->center()->layersEditable());
    adopt(layer);
    layer->setAlpha(alpha);
    relayoutAll();
    keepInside(layer);
    if (isNew) {
        openPictureDialog(layer);
        // Opening the window made the layer EditActive. Without this line, confirming would take
        // it for a layer that already has its partner and would create none.
        layer->setEditState(BasicLayer::EditPending);
    }
    return layer;
}

TextLayer* PreviewContainer::addTextLayer(const QFont& font, const QColor& color, const QString& text,
                                          const QPoint& pos, bool isNew)
{
    logInfo("PreviewContainer::addTextLayer");
    closeOpenWindows();
    return addTextLayer(FontInfoConfig(font, color), text, pos, isNew);
}

TextLayer* PreviewContainer::addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                                          bool isNew)
{
    logInfo("PreviewContainer::addTextLayer");
    PreviewContainerPrivate* d = d_func();
    // Checked before anything is created or deselected, so a refused text changes nothing. Callers
    // must expect null.
    if (countLayersOfType(CMLayer::TypeText) >= scenemix::tuning::kMaxTextLayers) {
        showTip(tr("You can add five words at most!"));
        return nullptr;
    }
    setActiveLayer(nullptr);
    auto* layer = new TextLayer(this, d->scene->center());
    layer->setEditState(isNew ? BasicLayer::EditPending : BasicLayer::EditIdle);
    QSize measured;
    // The text is measured first because the item's size comes from it: the measured extent plus
    // the fixed margins, with the given position as its top-left corner.
    layer->measureText(config.font(), text, measured);
    layer->setContent(text, config.font(), config.color(), Qt::AlignCenter);
    layer->setGeometry(QRectF(pos.x(), pos.y(), measured.width() + scenemix::tuning::kTextMarginWidth,
                              measured.height() + scenemix::tuning::kTextMarginHeight));
    layer->setEditable(d->scene->center()->layersEditable());
    adopt(layer);
    relayoutAll();
    if (isNew) {
        openTextDialog(layer);
        layer->setEditState(BasicLayer::EditPending);
    }
    return layer;
}

CameraLayer* PreviewContainer::addCameraLayer(const QString& name, const QPoint& pos, const QSize& size, int alpha,
                                              const QString& device, const QSize& deviceSize, bool isNew,
                                              bool showTip, bool flag, unsigned keyColor, float sensitivity,
                                              float blend)
{
    logInfo("PreviewContainer::addCameraLayer");
    PreviewContainerPrivate* d = d_func();
    closeOpenWindows();
    // There is one camera at most. A second request changes the name of the existing one, if a
    // name is given, and ignores the position, the device and the key settings.
    if (auto* existing = static_cast<CameraLayer*>(layerOfType(CMLayer::TypeCamera))) {
        logWarning("PreviewContainer::addCameraLayer Can not add camera again.");
        if (isNew && showTip)
            this->showTip(tr("camera has add."));
        if (!name.isEmpty())
            existing->setName(name);
        return existing;
    }
    setActiveLayer(nullptr);
    auto* layer = new CameraLayer(this, d->scene->center());
    layer->setEditState(isNew ? BasicLayer::EditPending : BasicLayer::EditIdle);
    if (isNew) {
        // Asked for in canvas pixels: scaled to the preview as it is now.
        const int canvasWidth = d->scene->center()->canvasSize().width();
        // On a canvas 1920 wide shown in a preview 960 wide, s is 0.5: a request for 400 x 300 at
        // (100, 40) becomes 200 x 150 at (50, 20). One factor from the widths serves both
        // directions, which keeps the shape. An unknown canvas width leaves the numbers as they
        // are.
        const double s = canvasWidth > 0 ? QGraphicsWidget::size().width() / canvasWidth : 1.0;
        const int w = truncated(size.width() * s);
        const int h = truncated(size.height() * s);
        layer->setGeometry(QRectF(pos.x() * s, pos.y() * s, w, h));
        if (h > 0)
            layer->setAspectRatio(static_cast<double>(w) / h);
    } else {
        layer->setGeometry(QRectF(pos, size));
        if (size.height() > 0)
            layer->setAspectRatio(static_cast<double>(size.width()) / size.height());
    }
    const CameraParam param = cameraParamOf(device, deviceSize, keyColor, sensitivity, blend, flag);
    layer->setCameraParam(param);
    layer->setEditable(d->scene->center()->layersEditable());
    adopt(layer);
    layer->setAlpha(alpha);
    layer->setName(name);
    // Unlike a picture or a text, a camera does not wait for its window to be confirmed. A camera
    // layer that the scene already has is bound to the new item instead of being made twice.
    if (SceneDocument* scene = d->scene; scene->isOpen()) {
        CMCameraLayer* partner = scene->cameraLayer();
        if (!partner) {
            const QRectF g = layer->geometry();
            partner = scene->addCameraLayer(g.topLeft().toPoint(), ownVisibility(layer), g.size().toSize(),
                                              layer->alpha(), device, deviceSize, QString(), flag, keyColor,
                                              sensitivity, blend);
        }
        partner->bindItem(layer);
        partner->setName(name);
    }
    if (isNew) {
        openCameraDialog(layer);
        layer->setEditState(BasicLayer::EditPending);
    } else {
        layer->setCameraParam(param);
        layer->setEditable(d->scene->center()->layersEditable());
    }
    relayoutAll();
    keepInside(layer);
    return layer;
}

GamePicLayer* PreviewContainer::addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha)
{
    logInfo("PreviewContainer::addGameVideoLayer");
    PreviewContainerPrivate* d = d_func();
    if (auto* existing = static_cast<GamePicLayer*>(layerOfType(CMLayer::TypeGame))) {
        logWarning("PreviewContainer::addGameVideoLayer Can not add game layer again.");
        return existing;
    }
    auto* layer = new GamePicLayer(this, d->scene->center());
    layer->setGeometry(QRectF(pos, size));
    layer->setEditable(d->scene->center()->layersEditable());
    if (size.height() > 0)
        layer->setAspectRatio(static_cast<double>(size.width()) / size.height());
    adopt(layer);
    layer->setAlpha(alpha);
    relayoutAll();
    keepInside(layer);
    return layer;
}

void PreviewContainer::removeCameraLayers()
{
    // A copy, because onDeleteLayer takes entries out of the container's list while this loop
    // runs.
    const QList<BasicLayer*> layers = d_func()->layers;
    for (BasicLayer* layer : layers) {
        if (layer->layerType() == CMLayer::TypeCamera)
            onDeleteLayer(layer);
    }
}

// The one way by which a single layer leaves the preview, for keys, signals and discarded windows
// alike. Null, layers that are not in the list and the game layer are refused, so a repeated
// request for the same layer does nothing.
void PreviewContainer::onDeleteLayer(BasicLayer* layer)
{
    logInfo("PreviewContainer::onDeleteLayer");
    PreviewContainerPrivate* d = d_func();
    if (!layer || !d->layers.contains(layer) || layer->layerType() == CMLayer::TypeGame)
        return;
    if (layer->layerType() == CMLayer::TypeCamera)
        d->scene->requestStopCamera();
    // The layer leaves the list first. A request that comes back while the scene deletes its
    // partner, or a later answer from the layer's window, then no longer finds it.
    d->layers.removeAll(layer);
    d->scene->deleteCMLayerByUILayer(layer);
    removeItem(layer);
    // Later: this may run inside one of the layer's own signals.
    layer->setVisible(false);
    layer->deleteLater();
    refreshLayerManager();
}

void PreviewContainer::onDeleteLayerByFrame(QObject* layer)
{
    onDeleteLayer(findLayer(layer));
}

void PreviewContainer::onEditLayerByFrame(QObject* layer)
{
    on_editLayer(findLayer(layer));
}

// An item that is not in the list becomes null, which clears the selection; the edit and delete
// counterparts do nothing in that case.
void PreviewContainer::onActiveChangedByFrame(QObject* layer)
{
    on_activeChanged(findLayer(layer));
}

void PreviewContainer::on_activeChanged(BasicLayer* layer)
{
    setActiveLayer(layer);
    update();
}

// The game layer has no settings window, so an edit request for it falls through to the default.
void PreviewContainer::on_editLayer(BasicLayer* layer)
{
    if (!layer)
        return;
    switch (layer->layerType()) {
    case CMLayer::TypePicture: openPictureDialog(static_cast<PicLayer*>(layer)); break;
    case CMLayer::TypeText: openTextDialog(static_cast<TextLayer*>(layer)); break;
    case CMLayer::TypeCamera: openCameraDialog(static_cast<CameraLayer*>(layer)); break;
    default: break;
    }
}

QWidget* PreviewContainer::dialogParent() const
{
    return graphicsView();
}

bool PreviewContainer::showSettingsWindow(UIBaseWindow* window)
{
    if (!window)
        return false;
    // Connections by signature text are resolved at run time against the window's actual class.
    // The texts must match the signals exactly: a mistake is not caught when compiling, and the
    // window's answers would then be lost.
    connect(window, SIGNAL(discarded(BasicLayerData*)), this, SLOT(on_Frames_discarded(BasicLayerData*)));
    connect(window, SIGNAL(confirmed(BasicLayerData*)), this, SLOT(on_Frames_confirmed(BasicLayerData*)));
    window->showModalAsync(true, true);
    return true;
}

// Shared by the picture, text and camera windows: the caller fills the type's own part of the
// record, and this adds the common part, stores it, creates the window through `make` and shows
// it. When it returns early the record is dropped and no window opens. On success the layer ends
// up EditActive, so callers with a new layer set EditPending again.
void PreviewContainer::openDialog(BasicLayer* layer, int alpha, std::unique_ptr<BasicLayerData> record,
                                  QPointer<UIBaseWindow>& window, SettingsWindowMaker make)
{
    PreviewContainerPrivate* d = d_func();
    // This must come before the new record is stored, because closing the old windows can still
    // need the old record to find its layer.
    closeSettingsWindows();
    LayerDialogs* dialogs = this->dialogs();
    if (!dialogs) {
        logWarning("PreviewContainer::on_editLayer no settings window type=%d", layer->layerType());
        return;
    }
    // Closing the windows may have answered for this very layer.
    if (!d->layers.contains(layer))
        return;
    // The record holds the layer as it was before the edit; on_Frames_discarded reads the old
    // values back from it.
    record->type = layer->layerType();
    record->layer = layer;
    record->geometry = layer->geometry();
    record->alpha = alpha;
    // Stored before the window is made, since the window receives the pointer and its answer is
    // accepted only if it matches this member.
    d->editRecord = std::move(record);
    window = (dialogs->*make)(dialogParent(), d->editRecord.get());
    setActiveLayer(layer);
    showSettingsWindow(window);
    update();
}

void PreviewContainer::openPictureDialog(PicLayer* layer)
{
    auto record = std::make_unique<PictureLayerData>();
    record->path = layer->path();
    openDialog(layer, layer->alpha(), std::move(record), d_func()->imageWindow,
               &LayerDialogs::createImageSettingWindow);
}

void PreviewContainer::openCameraDialog(CameraLayer* layer)
{
    auto record = std::make_unique<CameraLayerData>();
    record->param = layer->cameraParam();
    openDialog(layer, layer->alpha(), std::move(record), d_func()->cameraWindow,
               &LayerDialogs::createCameraSettingWindow);
}

void PreviewContainer::openTextDialog(TextLayer* layer)
{
    auto record = std::make_unique<TextLayerData>();
    const FontInfoConfig config = layer->fontInfo();
    record->font = config.font();
    record->color = config.color();
    record->text = layer->text();
    record->canvas = boundingRect();
    // A text has no opacity: its record carries full opacity.
    openDialog(layer, 255, std::move(record), d_func()->textWindow, &LayerDialogs::createTextEditWindow);
}

// Closes whichever settings window is open. Its layer may be confirmed or deleted on the way, so
// callers must check afterwards that a layer they hold is still in the list.
void PreviewContainer::closeSettingsWindows()
{
    PreviewContainerPrivate* d = d_func();
    BasicLayerData* record = d->editRecord.get();
    // The list is asked before the layer is read, because the record may still point to a layer
    // that was deleted while its window was open.
    if (record && d->layers.contains(record->layer) && record->layer->editState() == BasicLayer::EditPending &&
        record->type == CMLayer::TypePicture) {
        auto* picture = static_cast<PicLayer*>(record->layer);
        // A picture that already shows its file (a dropped one) is kept,
        // as if confirmed, when the next layer closes its window.
        if (picture->hasPictureFile()) {
            // The record may have been filled before the picture had its file. With an empty path,
            // confirming would reopen the window instead of finishing.
            static_cast<PictureLayerData*>(record)->path = picture->path();
            // Cut off before the close below, so that the window cannot answer a second time for a
            // picture that is already confirmed.
            if (d->imageWindow)
                d->imageWindow->disconnect(this);
            on_Frames_confirmed(record);
        }
    }
    closeWindow(d->cameraWindow);
    closeWindow(d->textWindow);
    closeWindow(d->imageWindow);
}

void PreviewContainer::closeOpenWindows()
{
    PreviewContainerPrivate* d = d_func();
    closeSettingsWindows();
    closeWindow(d->tipWindow);
    closeWindow(d->layerManager);
}

// Turns a window's answer into its layer, or null when the answer no longer counts. The record is
// compared by address before it is read, so a pointer to a deleted record does no harm, and the
// list check covers a layer deleted during the edit.
BasicLayer* PreviewContainer::layerAnswered(BasicLayerData* record) const
{
    const PreviewContainerPrivate* d = d_func();
    // Only the record handed out last is ours: an older one is gone.
    if (!record || record != d->editRecord.get() || !d->layers.contains(record->layer))
        return nullptr;
    return record->layer;
}

// Deletes the record, so callers do this last, after their final use of it. The focus returns to
// the container, so that the arrow and Delete keys work on the layer again.
void PreviewContainer::endEdit()
{
    d_func()->editRecord.reset();
    setFocus(Qt::OtherFocusReason);
}

// For a pending layer this creates the partner in the scene document from the item's present
// state. For a layer edited later it applies no values: the layer is just selected and the edit
// ended.
void PreviewContainer::on_Frames_confirmed(BasicLayerData* record)
{
    logInfo("PreviewContainer::on_Frames_confirmed");
    PreviewContainerPrivate* d = d_func();
    BasicLayer* layer = layerAnswered(record);
    if (!layer)
        return;
    SceneDocument* scene = d->scene;
    if (layer->editState() == BasicLayer::EditPending && scene->isOpen()) {
        // Positions and sizes are rounded here, not cut as elsewhere in the container: x 10.6 is
        // handed to the scene as 11.
        const QRectF g = layer->geometry();
        const QPoint pos = g.topLeft().toPoint();
        const QSize size = g.size().toSize();
        CMBasicLayer* partner = nullptr;
        switch (layer->layerType()) {
        case CMLayer::TypePicture: {
            auto* picture = static_cast<PicLayer*>(layer);
            const auto* pictureRecord = static_cast<const PictureLayerData*>(record);
            if (pictureRecord->path.isEmpty()) {
                // The record goes before the window is reopened. Reopening closes the old window,
                // and an answer from it would then match no record; with the record still in
                // place, a discard would delete the picture. From here on `record` is gone, hence
                // the return.
                d->editRecord.reset();
                openPictureDialog(picture);
                picture->setEditState(BasicLayer::EditPending);
                return;
            }
            picture->setCanEditSize(record->canEditSize);
            partner = scene->addImageLayer(picture->path(), record->canEditSize, pos, ownVisibility(layer), size,
                                             picture->alpha(), QString());
            break;
        }
        case CMLayer::TypeText: {
            auto* text = static_cast<TextLayer*>(layer);
            partner = scene->addTextLayer(text->fontInfo(), text->text(), pos, ownVisibility(layer), QString());
            break;
        }
        case CMLayer::TypeGame:
            partner = scene->addGameVideoLayer(pos, ownVisibility(layer), size,
                                                 static_cast<GamePicLayer*>(layer)->alpha(), QString());
            break;
        default: break;  // a camera layer has its partner since it was added
        }
        // The partner was created with an empty name, so the item takes its name from the partner.
        // The scene's list has grown by one layer, which is why the order is renumbered.
        if (partner) {
            partner->bindItem(layer);
            layer->setName(partner->name());
            relayoutAll();
        }
    }
    // This also ends the pending state, so a later confirmation for the same layer creates no
    // second partner.
    setActiveLayer(layer);
    endEdit();
}

// Undoes an edit. A layer still pending was never confirmed and is deleted whole; another layer
// gets back the values its record took when the window opened.
void PreviewContainer::on_Frames_discarded(BasicLayerData* record)
{
    logInfo("PreviewContainer::on_Frames_discarded");
    BasicLayer* layer = layerAnswered(record);
    if (!layer)
        return;
    if (layer->editState() == BasicLayer::EditPending) {
        if (layer->layerType() == CMLayer::TypeCamera)
            d_func()->scene->requestStopCamera();
        onDeleteLayer(layer);
    } else {
        switch (layer->layerType()) {
        case CMLayer::TypePicture: {
            auto* picture = static_cast<PicLayer*>(layer);
            picture->setPicture(static_cast<const PictureLayerData*>(record)->path, true);
            picture->setAlpha(record->alpha);
            picture->setGeometry(record->geometry);
            break;
        }
        case CMLayer::TypeText: {
            auto* text = static_cast<TextLayer*>(layer);
            const auto* textRecord = static_cast<const TextLayerData*>(record);
            text->setContent(textRecord->text, textRecord->font, textRecord->color, Qt::AlignCenter);
            text->setGeometry(record->geometry);
            // Sent after both content and geometry are back, so that listeners see the restored
            // text and not a state in between.
            text->emitInfoChanged();
            break;
        }
        case CMLayer::TypeCamera: {
            auto* camera = static_cast<CameraLayer*>(layer);
            camera->setCameraParam(static_cast<const CameraLayerData*>(record)->param);
            camera->setAlpha(record->alpha);
            break;
        }
        case CMLayer::TypeGame: static_cast<GamePicLayer*>(layer)->setAlpha(record->alpha); break;
        default: break;
        }
    }
    endEdit();
}

void PreviewContainer::on_toFirstLayer(BasicLayer* layer)
{
    Q_EMIT sigToFirstLayer(layer);
}

void PreviewContainer::on_toLastLayer(BasicLayer* layer)
{
    Q_EMIT sigToLastLayer(layer);
}

void PreviewContainer::on_layermgr(BasicLayer*)
{
    showLayerManager();
}

void PreviewContainer::showLayerManager()
{
    PreviewContainerPrivate* d = d_func();
    LayerDialogs* dialogs = this->dialogs();
    if (!dialogs) {
        logWarning("PreviewContainer::showLayerManager no layer manager");
        return;
    }
    // The window is created on first use and used again as long as it lives. Its rows are filled
    // on each showing, so they are current even if layers changed while it was hidden.
    if (!d->layerManager)
        d->layerManager = dialogs->createLayersMgrWindow(dialogParent());
    if (!d->layerManager)
        return;
    dialogs->setLayerRows(d->layerManager, d->scene->layerRows());
    d->layerManager->showModalAsync(true, true);
}

// Only a visible window needs this; a hidden one gets fresh rows when showLayerManager shows it.
void PreviewContainer::refreshLayerManager()
{
    PreviewContainerPrivate* d = d_func();
    LayerDialogs* dialogs = this->dialogs();
    if (dialogs && d->layerManager && d->layerManager->isVisible())
        dialogs->setLayerRows(d->layerManager, d->scene->layerRows());
}

void PreviewContainer::showTip(const QString& text)
{
    PreviewContainerPrivate* d = d_func();
    // Like the layer manager, the tip window is made once and used again; each tip replaces the
    // text of the one before.
    if (!d->tipWindow)
        d->tipWindow = TipMessageWindow::createWindow(qobject_cast<UIBaseWindow*>(graphicsView()));
    if (!d->tipWindow)
        return;
    d->tipWindow->setContent(text, QString(), false, QObject::tr("live tip"));
    d->tipWindow->showModalAsync(true, true);
}

void PreviewContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UIControl::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Accepted after the base class has run, so that the press counts as handled here whatever the
    // base class decided.
    event->accept();
    const QList<BasicLayer*>& layers = d_func()->layers;
    // The search starts with the layer added last, and the first one under the pointer ends it. A
    // press that meets no layer clears the selection.
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        BasicLayer* layer = *it;
        if (!layer->geometry().contains(event->pos()))
            continue;
        // The press position is in the container's coordinates, as are the layers' geometries, but
        // the handle test works in the layer's own. A press on a resize handle leaves the
        // selection as it is.
        if (!layer->isOnResizeHandle(layer->mapFromParent(event->pos())))
            setActiveLayer(layer);
        return;
    }
    setActiveLayer(nullptr);
}

// One unit for each key event, so holding an arrow down keeps the layer moving. Arrows are taken
// even when no layer is active; other keys go to the base class.
void PreviewContainer::keyPressEvent(QKeyEvent* event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: UIControl::keyPressEvent(event); return;
    }
    if (BasicLayer* active = activeLayer())
        active->moveLayerBy(step);
    event->accept();
}

void PreviewContainer::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends releases while the key is still held down. Skipping them makes one press
    // of Delete count once, when the key is let go.
    if (event->key() != Qt::Key_Delete || event->isAutoRepeat()) {
        UIControl::keyReleaseEvent(event);
        return;
    }
    // A copy again, since deleting changes the list. A pending layer is not EditActive, so Delete
    // leaves it to its settings window.
    const QList<BasicLayer*> layers = d_func()->layers;
    for (BasicLayer* layer : layers) {
        if (layer->editState() == BasicLayer::EditActive && layer->layerType() != CMLayer::TypeGame)
            onDeleteLayer(layer);
    }
    event->accept();
}

void PreviewContainer::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // At this stage it is enough that the drag carries URLs; whether they are pictures is tested
    // when they are dropped.
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void PreviewContainer::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

void PreviewContainer::dragLeaveEvent(QGraphicsSceneDragDropEvent*) {}

void PreviewContainer::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    PreviewContainerPrivate* d = d_func();
    if (!event->mimeData() || !event->mimeData()->hasUrls() || !d->scene->center()->userPicturesAllowed())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Files are added one at a time, so pictures that came before an unreadable file stay in the
    // preview.
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // The first file that is no picture ends the drop.
        if (readPictureSize(path).isEmpty()) {
            logWarning("PreviewContainer::dropEvent not a picture path=%s", qUtf8Printable(path));
            event->ignore();
            return;
        }
        // With several files, adding the next picture closes the window of the one before, which
        // counts as confirmed if it already shows its file. The last picture keeps its window
        // open. The size given here is used only if no fitted size can be had from the file.
        addPicLayer(path, true, event->pos().toPoint(),
                    QSize(scenemix::tuning::kNewPictureWidth, scenemix::tuning::kNewPictureHeight), 100, true);
    }
}

void PreviewContainer::closeEvent(QCloseEvent* event)
{
    UIControl::closeEvent(event);
    // Sent at the close, while the container is still whole; the destructor's own call then finds
    // the flag set and sends nothing.
    announceClosing();
}
