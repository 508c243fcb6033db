#pragma once
// The scene: its composition layers in stacking order (index 0 is painted
// first, at the back), the preview state that its clients share, and what
// its layers hear from the engine and ask of it. The composition, the
// preview container with its items, the layer manager and the scene file
// work on the scene through this document and never reach each other.
//
// The list lives under the composition lock, and only the document takes
// it: the desktop capture's send thread holds it for a whole composition
// (compose), the GUI thread for every change of the list and every walk over
// it, and while the composition's output thread starts and stops
// (betweenFrames). Layers leave the list on the GUI thread (takeAllLayers),
// or a composition purges those marked deleted and the GUI thread deletes
// them, so a layer that the GUI thread got from the document stays valid
// until it returns to the event loop. GUI thread unless said otherwise.
//
// The document holds what the composition and its base once held, and its
// log lines keep their names (PreviewCombineLogic::, BasicPreviewCombine::),
// the ones a reader of the engine's log looks for.

#include "fontinfoconfig.h"
#include "framelease.h"
#include "kxcriticalsection.h"
#include "layerfeeds.h"
#include "layerhandle.h"
#include "layerrowdata.h"
#include "locked.h"
#include "relayoutlogic.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMCameraLayer;
class CMGamepicLayer;
class CMLayer;
class CMPicLayer;
class CMTextLayer;
class PreviewCenterData;
class PreviewContainerBinding;

namespace KxVelvane {
class IScenemix;
}

class SceneDocument : public QObject, public LayerFeeds {
    Q_OBJECT
public:
    using LayerList = std::vector<std::unique_ptr<CMLayer>>;

    // A desktop frame on its way to the composition, which may keep it
    // through its lease (null: lent for the call only).
    struct DesktopFrame {
        const char* data = nullptr;
        unsigned size = 0;
        int width = 0;
        int height = 0;
        unsigned long timestampMs = 0;
        KxVelvane::FrameLease* lease = nullptr;
    };
    // Desktop capture's send thread: the composition's share of a frame.
    xsignals::signal<void(const DesktopFrame&)> sigComposeDesktopFrame;

    // `engine` carries the interface's signals (null: nothing is emitted);
    // it outlives the document.
    explicit SceneDocument(KxVelvane::IScenemix* engine, QObject* parent = nullptr);
    ~SceneDocument() override;

    KxVelvane::IScenemix* engine() const { return m_engine; }
    PreviewCenterData* center() const { return m_center; }
    RelayoutLogic* relayout() const { return m_relayout; }

    // Open from the engine's init to its uninit: layers are made only then.
    void setOpen(bool open) { m_open = open; }
    bool isOpen() const { return m_open; }

    // New layers, appended at the top with their z order: the list's size
    // minus one before they join. A name left empty is made up from the
    // kind (a picture "pic N" and a text "text N", N one above the largest
    // number in use). Each returns its layer; none makes a layer item.
    CMPicLayer* addImageLayer(const QString& path, bool canEditSize, const QPoint& pos, bool visible,
                              const QSize& size, int alpha, const QString& name);
    // The existing camera layer, which keeps its place, when there is one.
    CMCameraLayer* addCameraLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                  const QString& device, const QSize& captureSize, const QString& name, bool flag,
                                  unsigned keyColor, float sensitivity, float blend);
    // The text's size plus the margins, in the configuration's font.
    CMTextLayer* addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos, bool visible,
                              const QString& name);
    CMTextLayer* addTextLayer(const QFont& font, const QColor& color, const QString& text, const QPoint& pos,
                              bool visible, const QString& name);
    CMGamepicLayer* addGameVideoLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                      const QString& name);
    // A layer made elsewhere joins the same way.
    void appendLayer(std::unique_ptr<CMLayer> layer);

    // The list in stacking order, layers marked deleted but not yet purged included.
    std::vector<CMLayer*> layers() const;
    // The top camera layer not marked deleted, or null.
    CMCameraLayer* cameraLayer() const;
    // The largest number N among the layers of `type` (a CMLayer::Type) named
    // "<word> N", N written as a decimal would write it; 0 when none.
    int maxLayerNumber(int type) const;
    // The layer with `handle`, or null.
    CMLayer* findLayer(LayerHandle handle) const;
    // The object of the item bound to the layer with `handle` while that
    // layer is in the scene (`inScene`, when given, says whether it is); null
    // otherwise or when the layer has no item.
    QObject* itemOfLayer(LayerHandle handle, bool* inScene = nullptr) const;
    // The layer manager's rows: the layers not marked deleted, bottom first.
    QList<LayerRowData> layerRows() const;

    // Moves the layer as the layer menu and the layer manager ask; false when
    // it did not move (no such layer, or already at that end).
    bool moveLayer(LayerHandle layer, RelayoutLogic::RL_LAYER_MOVE move);
    // Puts the layer at the target's index, counted without the moved layer.
    bool moveLayerOnto(LayerHandle layer, LayerHandle target);
    // Whether the layer takes part in the composition.
    void setLayerVisible(LayerHandle layer, bool visible);
    // Every layer's z order becomes its index.
    void renumberZOrder();
    // Marks deleted the layer bound to `item`; the next composition purges it.
    void deleteCMLayerByUILayer(QObject* item);
    // Takes every layer, purged ones included, out of the scene.
    LayerList takeAllLayers();

    // Layers send their pictures to their items, or stop doing so.
    void startPreview();
    void stopPreview();
    // Builds an item in `view` for every layer not marked deleted, in list
    // order, binds it and announces sigRelayoutAll; the view is the scene's
    // from then on. False for a null view or an empty list.
    bool loadUI(PreviewContainerBinding* view);
    // Every layer lets go of its item, and the scene of its view (it closed).
    void detachItems();
    // Whether the scene's view holds that layer item.
    bool hasLayerItem(QObject* item) const;

    // The preview size in which the layers' geometry is given, as the
    // composition scales it.
    QSizeF previewSize() const;
    void setPreviewSize(const QSizeF& size);
    // A new output size, between two compositions: the canvas size (only
    // while open; sigCanvasSizeChanged when it changed), the preview size,
    // and a frame size of none, so that the next frame refits the game layer
    // into the new box rather than a frame in between into the old one.
    void setOutputSize(const QSize& canvas, const QSize& preview);

    // Grows with every change of the scene after its layers were built:
    // layers added, deleted or moved, and edits of a layer.
    uint32_t changeCount() const;
    void noteChange() { m_changes.fetch_add(1, std::memory_order_relaxed); }

    // Desktop capture's send thread: the layers get the frame first, then the
    // composition, which may draw the scene over a kept frame: the game
    // layers' preview pictures are taken from the desktop alone.
    void pushDesktopFrame(const DesktopFrame& frame)
    {
        sigDesktopFrame(frame.data, frame.size, frame.width, frame.height, frame.timestampMs);
        sigComposeDesktopFrame(frame);
    }
    // Desktop frames the composition found no free canvas for, since the
    // engine's init; the composition counts them (any thread).
    std::atomic<uint64_t>& canvasDrops() { return m_canvasDrops; }

    // Desktop capture's send thread: `compose(layers, previewSize)` runs with
    // the composition lock held and returns whether it met a layer marked
    // deleted; those are purged after it, the lock still held, and handed to
    // the GUI thread to be deleted.
    template <class Compose>
    void compose(Compose&& compose)
    {
        auto layers = m_layers.lock();
        const LayerList& live = layers->live;
        if (std::forward<Compose>(compose)(live, std::as_const(layers->previewSize)))
            purgeDeleted(*layers);
    }
    // Runs `fn` while no composition runs, and none starts until it returns.
    template <class Fn>
    void betweenFrames(Fn&& fn)
    {
        const auto noComposition = m_layers.lock();
        std::forward<Fn>(fn)();
    }

    void requestStartCamera(const CameraParam& param, int sourceWidth, int sourceHeight, int displayWidth,
                            int displayHeight, bool manual) override;
    void requestStopCamera() override;

signals:
    // The keyword filter's answer to sigCheckFilterWord (any thread, delivered directly).
    void sigFilterWordResult(std::string taskId, bool bValid);
    void sigRelayoutAll();
    // The layer manager's wishes about a layer item, for the view that holds it.
    void sigDeleteLayerItem(QObject* item);
    void sigEditLayerItem(QObject* item);
    void sigActivateLayerItem(QObject* item);

public slots:
    // The layer menu's "to first" and "to last" for the layer bound to `item`.
    void on_toLayerFirst(QObject* item);
    void on_toLayerLast(QObject* item);

protected:
    bool event(QEvent* event) override;

private:
    struct Layers {
        LayerList live;    // stacking order
        LayerList purged;  // out of the list, waiting for the GUI thread
        QSizeF previewSize;
    };

    // The item of one layer of that kind, made in `view` and bound.
    void genPicLayer(PreviewContainerBinding* view, CMPicLayer* layer);
    void genTextLayer(PreviewContainerBinding* view, CMTextLayer* layer);
    void genCameraLayer(PreviewContainerBinding* view, CMCameraLayer* layer);
    void genGamePicLayer(PreviewContainerBinding* view, CMGamepicLayer* layer);
    // Composing thread, lock held.
    void purgeDeleted(Layers& layers);
    void deletePurgedLayers();
    CMLayer* layerOfItem(QObject* item) const;
    void moveLayerOfItem(QObject* item, RelayoutLogic::RL_LAYER_MOVE move);

    KxVelvane::IScenemix* const m_engine;
    PreviewCenterData* const m_center;
    RelayoutLogic* const m_relayout;
    PreviewContainerBinding* m_view = nullptr;  // from loadUI to detachItems
    bool m_open = false;
    std::atomic<uint32_t> m_changes{0};
    std::atomic<uint64_t> m_canvasDrops{0};
    // Last: the layers go first, while what they are connected to still exists.
    Locked<Layers, KxCriticalSection> m_layers;
};
