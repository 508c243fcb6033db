#pragma once
// A composition layer: one layer of the scene as the composed frame sees it.
// Created, changed and deleted on the GUI thread; painted on the composing
// thread. Where the layer lies and whether it shows, which the composing
// and capture threads read, sit behind a lock of its own, as do the kinds'
// pictures; deletion is deferred by the scene (markDeleted, then a
// composition purges the layer once no frame is being composed).

#include "layerhandle.h"
#include "locked.h"

#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

class Settings;

class CMLayer : public QObject {
    Q_OBJECT
public:
    // Layer kinds, as the items and the scene file number them.
    enum Type { TypeBase = 0, TypePicture = 1, TypeText = 2, TypeCamera = 3, TypeGame = 4 };

    CMLayer();
    ~CMLayer() override;

    LayerHandle handle() const { return m_handle; }

    virtual void detachItem() = 0;
    virtual int layerType() const { return TypeBase; }
    virtual void setPreviewing(bool on);
    // Writes the layer's keys under `prefix` into the scene store; the kinds
    // write theirs first, then these common ones.
    virtual bool save(const QString& prefix, Settings& store) const;
    virtual void setZOrder(int z);
    virtual void markDeleted();
    virtual void setVisible(bool visible);
    virtual void setName(const QString& name);

    void setGeometry(const QRectF& geometry);
    QRectF geometry() const;
    QRectF canvasRect() const;
    bool isDeleted() const { return m_alive.load(std::memory_order_acquire) == 0; }
    bool isVisible() const;
    bool isPreviewing() const { return m_previewing.load(std::memory_order_acquire); }
    int zOrder() const { return m_zOrder; }
    QString name() const { return m_name; }

    // Counts the changes made to the layer after its creation (GUI thread),
    // so that the scene file can tell an untouched scene from an edited one.
    uint32_t changeCount() const { return m_changes.load(std::memory_order_relaxed); }

public slots:
    // The item moved or was resized.
    virtual void onGeometryChanged(QRectF rc);

protected:
    // The canvas rectangle for a geometry and scale factors; the text layer widens it.
    virtual QRect canvasRectFor(const QRectF& geometry, double sx, double sy) const;
    // Composing thread: takes the frame's scale factors, recomputes the
    // canvas rectangle when they changed, and returns it.
    QRect placeOnCanvas(double sx, double sy);
    // The same for a layer that shows; nothing (the factors not taken) for a hidden one.
    std::optional<QRect> placeOnCanvasIfVisible(double sx, double sy);
    // The canvas rectangle of the last composition and whether the layer
    // shows, read together.
    std::pair<QRect, bool> canvasRectAndVisibility() const;
    void noteChange() { m_changes.fetch_add(1, std::memory_order_relaxed); }

private:
    // Where the layer lies and whether it shows: what a frame thread reads of every kind.
    struct Placement {
        QRectF geometry;  // preview coordinates
        QRect canvasRect;
        double scaleX = 1.0;
        double scaleY = 1.0;
        bool visible = true;
    };

    QRect rescale(Placement& placement, double sx, double sy) const;
    void updateCanvasRect(Placement& placement) const;

    const LayerHandle m_handle;
    Locked<Placement> m_placement;
    std::atomic<bool> m_previewing{false};
    std::atomic<uint32_t> m_alive{1};
    std::atomic<uint32_t> m_changes{0};
    // GUI thread only.
    int m_zOrder = 0;
    QString m_name;
};
