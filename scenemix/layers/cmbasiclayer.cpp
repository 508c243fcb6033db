/*
 * Keeps a composition layer and its preview item in step. Order, visibility and name are stored in
 * the base class first and then passed to the item if it still exists, while the item's geometry
 * comes back through signals connected in bindItem.
 */
#include "cmbasiclayer.h"

#include "layeritembinding.h"

CMBasicLayer::CMBasicLayer() = default;

CMBasicLayer::~CMBasicLayer() = default;

LayerItemBinding* CMBasicLayer::item() const
{
    // The guard turns null when the item's object is destroyed, but the plain pointer would
    // dangle, so it is handed out only while the guard is set.
    return m_itemGuard ? m_item : nullptr;
}

void CMBasicLayer::detachItem()
{
    m_itemGuard = nullptr;
    m_item = nullptr;
}

void CMBasicLayer::setZOrder(int z)
{
    CMLayer::setZOrder(z);
    // An item that already has this order is left alone.
    if (LayerItemBinding* bound = item(); bound && bound->itemZValue() != z)
        bound->setItemZValue(z);
}

void CMBasicLayer::setVisible(bool visible)
{
    CMLayer::setVisible(visible);
    if (LayerItemBinding* bound = item())
        bound->setItemVisible(visible);
}

void CMBasicLayer::setName(const QString& name)
{
    CMLayer::setName(name);
    if (LayerItemBinding* bound = item())
        bound->setName(name);
}

void CMBasicLayer::markDeleted()
{
    CMLayer::markDeleted();
    detachItem();
}

void CMBasicLayer::bindItem(LayerItemBinding* item)
{
    setPreviewing(true);
    m_item = item;
    m_itemGuard = item ? item->itemObject() : nullptr;
    if (!m_itemGuard)
        return;
    // An item may be bound again (the container binds a new camera item to
    // its partner, then the composition does): every connection is made once.
    connect(m_itemGuard, SIGNAL(sigResized(QRectF)), this, SLOT(onGeometryChanged(QRectF)), Qt::UniqueConnection);
    connect(m_itemGuard, SIGNAL(sigPosChanged(QRectF)), this, SLOT(onGeometryChanged(QRectF)), Qt::UniqueConnection);
    // On binding, the layer's own state wins: the item takes over its visibility and order.
    item->setItemVisible(isVisible());
    item->setItemZValue(zOrder());
}

void CMBasicLayer::paint(FrameCanvas&, double sx, double sy)
{
    placeOnCanvas(sx, sy);
}
