/*
 * Holds what the layer kinds have in common: identity, placement, visibility, name and a count of
 * changes. A new geometry and a composition's new scale factors both lead to updateCanvasRect,
 * which caches the canvas rectangle beside them in m_placement, so one lock gives readers values
 * that fit together.
 */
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
        // fetch_add returns the old value, so adding 1 gives each caller its own number; relaxed
        // order is enough because nothing but uniqueness depends on it.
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
    // Read once, so that the position and size written belong to the same geometry; the casts cut
    // 10.7 to 10.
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
    auto placement = m_placement.lock();
    if (placement->visible != visible)
        noteChange();
    placement->visible = visible;
}

void CMLayer::setName(const QString& name)
{
    if (m_name != name)
        noteChange();
    m_name = name;
}

void CMLayer::setGeometry(const QRectF& geometry)
{
    // Counts no change, unlike onGeometryChanged. The rectangle is recomputed with the last
    // factors taken, so it is current before the next composition.
    auto placement = m_placement.lock();
    placement->geometry = geometry;
    updateCanvasRect(*placement);
}

QRectF CMLayer::geometry() const
{
    return m_placement.lock()->geometry;
}

QRectF CMLayer::canvasRect() const
{
    return QRectF(m_placement.lock()->canvasRect);
}

bool CMLayer::isVisible() const
{
    return m_placement.lock()->visible;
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

QRect CMLayer::placeOnCanvas(double sx, double sy)
{
    // The temporary guard lives until the end of the statement, so rescale runs under the lock.
    return rescale(*m_placement.lock(), sx, sy);
}

std::optional<QRect> CMLayer::placeOnCanvasIfVisible(double sx, double sy)
{
    auto placement = m_placement.lock();
    // A hidden layer keeps its old factors; the first composition after it is shown again brings
    // them up to date.
    if (!placement->visible)
        return std::nullopt;
    return rescale(*placement, sx, sy);
}

std::pair<QRect, bool> CMLayer::canvasRectAndVisibility() const
{
    const auto placement = m_placement.lock();
    return {placement->canvasRect, placement->visible};
}

QRect CMLayer::rescale(Placement& placement, double sx, double sy) const
{
    // The caller holds the lock. Geometry needs no test here because setGeometry has already
    // refreshed the rectangle.
    if (!scenegeometry::sameFactor(sx, placement.scaleX) || !scenegeometry::sameFactor(sy, placement.scaleY)) {
        placement.scaleX = sx;
        placement.scaleY = sy;
        updateCanvasRect(placement);
    }
    return placement.canvasRect;
}

void CMLayer::updateCanvasRect(Placement& placement) const
{
    // Virtual and called with the placement lock held: an override should work from its arguments,
    // not call geometry(), which takes the same lock.
    placement.canvasRect = canvasRectFor(placement.geometry, placement.scaleX, placement.scaleY);
}
