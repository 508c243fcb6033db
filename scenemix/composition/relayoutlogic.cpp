/*
 * Changes the order of the composition's layers by moving entries of its list, found by handle,
 * under the composition lock. A move that changes the list notes the change, lets the lock go at
 * the end of its inner block and then calls on_relayoutAll, which takes the lock itself and copies
 * list places into z orders. With no composition, or with an unknown handle, nothing happens.
 */
#include "relayoutlogic.h"

#include "kxcsautolocker.h"
#include "previewcombinelogic.h"
#include "previewlogic.h"

#include <utility>

namespace {

// The index of the layer with `handle`, or -1.
int indexOfHandle(const BasicPreviewCombine::LayerList& layers, LayerHandle handle)
{
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i]->handle() == handle)
            return static_cast<int>(i);
    }
    return -1;
}

// The entry ends at index `to` of the finished list, whichever way it moves: from 0 to 2, A B C D
// becomes B C A D; from 3 to 1 it becomes A D B C. Moving the pointer out first lets erase remove
// an empty entry without deleting the layer.
void moveEntry(BasicPreviewCombine::LayerList& layers, int from, int to)
{
    auto entry = std::move(layers[static_cast<size_t>(from)]);
    layers.erase(layers.begin() + from);
    layers.insert(layers.begin() + to, std::move(entry));
}

} // namespace

RelayoutLogic::RelayoutLogic(PreviewLogic* logic, QObject* parent) : QObject(parent), m_logic(logic) {}

void RelayoutLogic::on_layoutsMove(LayerHandle layer, int move)
{
    PreviewCombineLogic* combine = m_logic ? m_logic->combine() : nullptr;
    if (!combine)
        return;
    {
        KxCSAutoLocker guard(&combine->compositionLock());
        auto& layers = combine->layers();
        const int i = indexOfHandle(layers, layer);
        if (i < 0)
            return;
        const int n = static_cast<int>(layers.size());
        int target = -1;
        switch (move) {
        // A target of -1 means no move. With five layers, index 4 is already in front and gives
        // -1; any other index gives 4.
        case RL_TO_FIRST: target = i >= n - 1 ? -1 : n - 1; break;
        case RL_TO_LAST: target = i < 1 ? -1 : 0; break;
        case RL_UP: target = i < 1 ? -1 : i - 1; break;
        case RL_DOWN: target = i >= n - 1 ? -1 : i + 1; break;
        default: break;
        }
        if (target < 0)
            return;
        moveEntry(layers, i, target);
        combine->noteChange();
    }
    on_relayoutAll();
}

void RelayoutLogic::on_layoutsMoveOnto(LayerHandle layer, LayerHandle target)
{
    PreviewCombineLogic* combine = m_logic ? m_logic->combine() : nullptr;
    if (!combine)
        return;
    {
        KxCSAutoLocker guard(&combine->compositionLock());
        auto& layers = combine->layers();
        const int i = indexOfHandle(layers, layer);
        const int j = indexOfHandle(layers, target);
        if (i < 0 || j < 0)
            return;
        // j counts in the list without the moved entry.
        moveEntry(layers, i, j);
        combine->noteChange();
    }
    on_relayoutAll();
}

void RelayoutLogic::on_layoutsCombine(LayerHandle layer, bool combineIt)
{
    PreviewCombineLogic* combine = m_logic ? m_logic->combine() : nullptr;
    if (!combine)
        return;
    KxCSAutoLocker guard(&combine->compositionLock());
    auto& layers = combine->layers();
    const int i = indexOfHandle(layers, layer);
    if (i >= 0)
        layers[static_cast<size_t>(i)]->setVisible(combineIt);
}

void RelayoutLogic::on_relayoutAll()
{
    PreviewCombineLogic* combine = m_logic ? m_logic->combine() : nullptr;
    if (!combine)
        return;
    KxCSAutoLocker guard(&combine->compositionLock());
    auto& layers = combine->layers();
    for (int i = static_cast<int>(layers.size()) - 1; i >= 0; --i) {
        CMLayer* entry = layers[static_cast<size_t>(i)].get();
        // Only layers whose place changed are written: after a move from 0 to 2 in an ordered
        // list, those are the entries 0, 1 and 2.
        if (entry->zOrder() != i)
            entry->setZOrder(i);
    }
}
