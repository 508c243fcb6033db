#include "cmlayer.h"

#include "scenegeometry.h"
#include "settings.h"

namespace {

std::atomic<LayerHandle> g_lastHandle{kNoLayerHandle};

} // namespace

LayerHandle nextLayerHandle()
{
    LayerHandle handle;
    do {
        handle = g_lastHandle.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (handle == kNoLayerHandle);  // skipped when the counter wraps
    return handle;
}

CMLayer::CMLayer() : m_handle(nextLayerHandle()) {}

CMLayer::~CMLayer() = default;

void CMLayer::setPreviewing(bool on)
{
    m_previewing.store(on, std::memory_order_release);
}

bool CMLayer::save(const QString& prefix, Settings& store) const
{
    const QRectF rect = geometry();
    store.setValue(QStringLiteral("%1/pos").arg(prefix),
                   QStringLiteral("%1,%2").arg(static_cast<int>(rect.x())).arg(static_cast<int>(rect.y())));
    store.setValue(QStringLiteral("%1/size").arg(prefix),
                   QStringLiteral("%1,%2").arg(static_cast<int>(rect.width())).arg(static_cast<int>(rect.height())));
    store.setValue(QStringLiteral("%1/combine").arg(prefix), isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    store.setValue(QStringLiteral("%1/name").arg(prefix), m_name);
    return true;
}

void CMLayer::setZOrder(int z)
{
    m_zOrder = z;
}

void CMLayer::markDeleted()
{
    m_alive.store(0, std::memory_order_release);
}

void CMLayer::setVisible(bool visible)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_visible != visible)
        noteChange();
    m_visible = visible;
}

void CMLayer::setName(const QString& name)
{
    if (m_name != name)
        noteChange();
    m_name = name;
}

void CMLayer::setGeometry(const QRectF& geometry)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_geometry = geometry;
    updateCanvasRectLocked();
}

QRectF CMLayer::geometry() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_geometry;
}

QRectF CMLayer::canvasRect() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return QRectF(m_canvasRect);
}

bool CMLayer::isVisible() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_visible;
}

void CMLayer::onGeometryChanged(QRectF rc)
{
    if (geometry() != rc)
        noteChange();
    setGeometry(rc);
}

QRect CMLayer::canvasRectFor(const QRectF& geometry, double sx, double sy) const
{
    return scenegeometry::canvasRectOf(geometry, sx, sy);
}

QRect CMLayer::refreshScaleLocked(double sx, double sy)
{
    if (!scenegeometry::sameFactor(sx, m_scaleX) || !scenegeometry::sameFactor(sy, m_scaleY)) {
        m_scaleX = sx;
        m_scaleY = sy;
        updateCanvasRectLocked();
    }
    return m_canvasRect;
}

void CMLayer::updateCanvasRectLocked()
{
    m_canvasRect = canvasRectFor(m_geometry, m_scaleX, m_scaleY);
}
