/*
 * Passes order requests to the scene document and, when it reports a move as made, has the z
 * orders renumbered to match the list. A refused move skips that, and showing or hiding a layer
 * leaves the order alone.
 */
#include "relayoutlogic.h"

#include "scenedocument.h"

RelayoutLogic::RelayoutLogic(SceneDocument* scene, QObject* parent) : QObject(parent), m_scene(scene) {}

void RelayoutLogic::on_layoutsMove(LayerHandle layer, int move)
{
    if (move < RL_TO_FIRST || move > RL_DOWN)
        return;
    if (m_scene->moveLayer(layer, static_cast<RL_LAYER_MOVE>(move)))
        on_relayoutAll();
}

void RelayoutLogic::on_layoutsMoveOnto(LayerHandle layer, LayerHandle target)
{
    if (m_scene->moveLayerOnto(layer, target))
        on_relayoutAll();
}

void RelayoutLogic::on_layoutsCombine(LayerHandle layer, bool combine)
{
    m_scene->setLayerVisible(layer, combine);
}

void RelayoutLogic::on_relayoutAll()
{
    m_scene->renumberZOrder();
}
