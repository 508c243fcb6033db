/*
 * Keeps the layer list consistent between the GUI thread, which edits it, and the composing
 * thread, which paints from it. Deleting a layer takes three steps: it is marked, purgeDeleted()
 * moves it from m_layers to m_purged and posts an event, and deletePurgedLayers() destroys it.
 * Change counts of departing layers are folded into m_changes, so that they are not lost with the
 * layer.
 */
#include "basicpreviewcombine.h"

#include "cmbasiclayer.h"
#include "cmcameralayer.h"
#include "crossthreadevent.h"
#include "kxcsautolocker.h"
#include "layeritembinding.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "previewlogic.h"
#include "purgedlayersevent.h"

#include <QCoreApplication>

BasicPreviewCombine::BasicPreviewCombine(PreviewLogic* logic, const QSizeF& previewSize)
    : m_logic(logic), m_previewSize(previewSize)
{
}

// Defaulted here and not in the header, where CMLayer is only declared: destroying the unique_ptrs
// needs the complete type.
BasicPreviewCombine::~BasicPreviewCombine() = default;

void BasicPreviewCombine::detachItems()
{
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers)
        layer->detachItem();
}

void BasicPreviewCombine::startPreview()
{
    logInfo("BasicPreviewCombine::startPreview");
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers)
        layer->setPreviewing(true);
}

void BasicPreviewCombine::stopPreview()
{
    logInfo("BasicPreviewCombine::stopPreview");
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers)
        layer->setPreviewing(false);
}

CMCameraLayer* BasicPreviewCombine::cameraLayer() const
{
    KxCSAutoLocker guard(&m_compositionLock);
    // Searched from the back, because the last layer in the list is painted last and so lies on
    // top. The list keeps ownership of the layer returned.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if (!(*it)->isDeleted() && (*it)->layerType() == CMLayer::TypeCamera)
            return static_cast<CMCameraLayer*>(it->get());
    }
    return nullptr;
}

int BasicPreviewCombine::maxLayerNumber(int type) const
{
    KxCSAutoLocker guard(&m_compositionLock);
    int largest = 0;
    for (const auto& layer : m_layers) {
        if (layer->isDeleted() || layer->layerType() != type)
            continue;
        // The second word of the name: "Camera 3" gives "3". A name of one word gives an empty
        // string, which toInt() rejects.
        const QString number = layer->name().section(QLatin1Char(' '), 1, 1);
        bool ok = false;
        const int value = number.toInt(&ok, 10);
        // "07" reads as 7 but does not render back as itself: not a number of ours.
        if (ok && QString::number(value) == number && value > largest)
            largest = value;
    }
    return largest;
}

void BasicPreviewCombine::deleteCMLayerByUILayer(QObject* item)
{
    if (!item)
        return;
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers) {
        if (layer->isDeleted())
            continue;
        auto* basic = static_cast<CMBasicLayer*>(layer.get());
        LayerItemBinding* bound = basic->item();
        if (!bound || bound->itemObject() != item)
            continue;
        logInfo("BasicPreviewCombine::deleteCMLayerByUILayer Type=%d", bound->layerType());
        // Only marked here: the layer stays in the list, skipped by the searches above, until
        // purgeDeleted() takes it out.
        basic->markDeleted();
        noteChange();
        return;
    }
}

void BasicPreviewCombine::setFrameSize(int width, int height)
{
    PreviewCenterData* center = m_logic ? m_logic->centerData() : nullptr;
    if (!center)
        return;
    const QSize size(width, height);
    KxCSAutoLocker guard(&m_compositionLock);
    // With no layers in the list the new size is not stored.
    if (center->frameSize() != size && !m_layers.empty())
        center->setFrameSize(size);
}

void BasicPreviewCombine::purgeDeleted(bool any)
{
    if (!any)
        return;
    bool purged = false;
    {
        KxCSAutoLocker guard(&m_compositionLock);
        for (auto it = m_layers.begin(); it != m_layers.end();) {
            if (!(*it)->isDeleted()) {
                ++it;
                continue;
            }
            // The layer's own count leaves the sum in changeCount() together with the layer, so it
            // is added here, plus one for the removal. This must come before the move, which
            // empties the pointer.
            m_changes.fetch_add((*it)->changeCount() + 1, std::memory_order_relaxed);
            m_purged.push_back(std::move(*it));
            it = m_layers.erase(it);
            purged = true;
        }
    }
    // The layers are QObjects of the GUI thread: deleted there.
    if (purged)
        crossthreadevent::post(this, new PurgedLayersEvent);
}

void BasicPreviewCombine::deletePurgedLayers()
{
    LayerList doomed;
    {
        KxCSAutoLocker guard(&m_compositionLock);
        // The swap keeps the lock short and leaves m_purged empty for the next purge.
        doomed.swap(m_purged);
    }
    // Deleted outside the lock: a layer's destructor waits for a capture
    // thread that may be inside it.
    doomed.clear();
}

BasicPreviewCombine::LayerList BasicPreviewCombine::takeAllLayers()
{
    LayerList all;
    KxCSAutoLocker guard(&m_compositionLock);
    // The layers are handed over alive: the guard is released on return, so the caller can destroy
    // them outside the lock, as deletePurgedLayers() does.
    all.swap(m_layers);
    for (auto& layer : m_purged)
        all.push_back(std::move(layer));
    m_purged.clear();
    for (const auto& layer : all)
        m_changes.fetch_add(layer->changeCount(), std::memory_order_relaxed);
    return all;
}

QSizeF BasicPreviewCombine::previewSize() const
{
    KxCSAutoLocker guard(&m_compositionLock);
    return m_previewSize;
}

void BasicPreviewCombine::setPreviewSize(const QSizeF& size)
{
    KxCSAutoLocker guard(&m_compositionLock);
    m_previewSize = size;
}

CMLayer* BasicPreviewCombine::layerByHandle(LayerHandle handle) const
{
    // Takes no lock itself; the pointer would mean little if the list could change before the
    // caller used it.
    for (const auto& layer : m_layers) {
        if (layer->handle() == handle)
            return layer.get();
    }
    return nullptr;
}

uint32_t BasicPreviewCombine::changeCount() const
{
    // Edits counted by the layers themselves are added to the list's own changes. The counters are
    // unsigned and wrap, so compare two readings for inequality, not for order.
    uint32_t total = m_changes.load(std::memory_order_relaxed);
    KxCSAutoLocker guard(&m_compositionLock);
    for (const auto& layer : m_layers)
        total += layer->changeCount();
    return total;
}
