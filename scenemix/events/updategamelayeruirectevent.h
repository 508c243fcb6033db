#pragma once
// Posted by the composing thread to the composition when it fitted the game
// layer to a new frame size: the layer item follows on the GUI thread.

#include "layerhandle.h"

#include <QEvent>
#include <QRectF>

class UpdateGameLayerUIRectEvent : public QEvent {
public:
    UpdateGameLayerUIRectEvent(LayerHandle layer, const QRectF& rect)
        : QEvent(eventType()), m_layer(layer), m_rect(rect)
    {
    }
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    LayerHandle layer() const { return m_layer; }
    const QRectF& rect() const { return m_rect; }

private:
    LayerHandle m_layer;  // the layer by handle: it may be gone when the event arrives
    QRectF m_rect;        // preview coordinates
};
