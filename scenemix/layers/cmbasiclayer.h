#pragma once
// A composition layer that can be bound to its layer item in the preview and
// paints itself into the composed frame.

#include "cmlayer.h"

#include <QPointer>

class FrameCanvas;
class LayerItemBinding;

class CMBasicLayer : public CMLayer {
    Q_OBJECT
public:
    CMBasicLayer();
    ~CMBasicLayer() override;

    void detachItem() override;
    void setZOrder(int z) override;
    void setVisible(bool visible) override;
    void setName(const QString& name) override;
    void markDeleted() override;

    // GUI thread: pairs the layer with its item and follows the item's
    // geometry signals.
    virtual void bindItem(LayerItemBinding* item);
    // Composing thread: paints the layer into the canvas. The base only
    // brings the canvas rectangle up to date with the factors.
    virtual void paint(FrameCanvas& canvas, double sx, double sy);

    // The bound item, or null when none is bound or it is gone.
    LayerItemBinding* item() const;

private:
    QPointer<QObject> m_itemGuard;
    LayerItemBinding* m_item = nullptr;
};
