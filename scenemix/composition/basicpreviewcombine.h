#pragma once
// The composition's layer list and the operations on it that do not depend
// on how frames are composed. The list is in stacking order (index 0 is
// painted first) and owns its layers. The GUI thread changes it and the
// composing thread reads it and purges layers marked deleted, both under
// the composition lock.

#include "cameraparam.h"
#include "fontinfoconfig.h"
#include "kxcriticalsection.h"
#include "kxsize.h"
#include "layerhandle.h"
#include "sigslot.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QSizeF>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CMCameraLayer;
class CMGamepicLayer;
class CMLayer;
class CMPicLayer;
class CMTextLayer;
class PreviewLogic;

class BasicPreviewCombine : public QObject, public sigslot::has_slots {
    Q_OBJECT
public:
    using LayerList = std::vector<std::unique_ptr<CMLayer>>;

    BasicPreviewCombine(PreviewLogic* logic, const QSizeF& previewSize);
    ~BasicPreviewCombine() override;

    virtual void init() = 0;
    virtual void unInit() = 0;
    // Every layer drops its link to its item (the container closed).
    virtual void detachItems();
    virtual CMPicLayer* addImageLayer(const QString& path, bool canEditSize, const QPoint& pos, bool visible,
                                      const QSize& size, int alpha, const QString& name) = 0;
    virtual CMCameraLayer* addCameraLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                          const QString& device, const QSize& captureSize, const QString& name,
                                          bool flag, unsigned keyColor, float sensitivity, float blend) = 0;
    virtual CMTextLayer* addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                                      bool visible, const QString& name) = 0;
    virtual CMTextLayer* addTextLayer(const QFont& font, const QColor& color, const QString& text,
                                      const QPoint& pos, bool visible, const QString& name) = 0;
    virtual CMGamepicLayer* addGameVideoLayer(const QPoint& pos, bool visible, const QSize& size, int alpha,
                                              const QString& name) = 0;
    virtual void setCameraBand(bool shown) = 0;
    virtual void setCameraDevice(const std::wstring& device, const tagSIZE& captureSize) = 0;
    virtual void setCanvasSize(int width, int height) = 0;
    virtual void restartWorker() = 0;

    // Layers send their pictures to their items, or stop doing so.
    void startPreview();
    void stopPreview();
    // The top live camera layer, or null.
    CMCameraLayer* cameraLayer() const;
    // The largest number N among live layers of `type` named "<word> N"; 0 when none.
    int maxLayerNumber(int type) const;
    // Marks deleted the layer bound to `item`; the next composition purges it.
    void deleteCMLayerByUILayer(QObject* item);
    // Stores the desktop frame size in the center data when it changed.
    void setFrameSize(int width, int height);
    // Composing thread: takes the layers marked deleted out of the list and
    // hands them to the GUI thread, which deletes them.
    void purgeDeleted(bool any);

    QSizeF previewSize() const;
    void setPreviewSize(const QSizeF& size);

    // The composition lock: held for a whole composition and around every
    // change of the list.
    KxCriticalSection& compositionLock() { return m_compositionLock; }
    // The list itself; only while holding the composition lock.
    LayerList& layers() { return m_layers; }
    const LayerList& layers() const { return m_layers; }
    // The layer with `handle`, or null; composition lock held.
    CMLayer* layerByHandle(LayerHandle handle) const;

    // Grows with every change of the scene after its layers were built:
    // layers added, deleted or moved, and edits of a layer.
    uint32_t changeCount() const;
    void noteChange() { m_changes.fetch_add(1, std::memory_order_relaxed); }

signals:
    void sigLayoutsMove(LayerHandle layer, int move);
    void sigRelayoutAll();

protected:
    // GUI thread: deletes the layers the composing thread purged.
    void deletePurgedLayers();
    // Takes every layer, purged ones included, out of the composition.
    LayerList takeAllLayers();

    PreviewLogic* const m_logic;
    mutable KxCriticalSection m_compositionLock;
    LayerList m_layers;
    LayerList m_purged;  // out of the list, waiting for the GUI thread
    QSizeF m_previewSize;

private:
    std::atomic<uint32_t> m_changes{0};
};
