#pragma once
// The layer menu's and the layer manager's order requests, by layer handle:
// one-step moves, a move of one layer onto another's place, showing or
// hiding a layer in the composition, and renumbering every layer's z order
// to its place in the list (index 0 is painted first, at the back). The
// scene document makes each change under the composition lock. GUI thread.

#include "layerhandle.h"

#include <QObject>

class SceneDocument;

class RelayoutLogic : public QObject {
    Q_OBJECT
public:
    enum RL_LAYER_MOVE {
        RL_TO_FIRST = 0,  // to the last index: the front
        RL_TO_LAST = 1,   // to index 0: the back
        RL_UP = 2,        // one place toward index 0
        RL_DOWN = 3,      // one place toward the end
    };

    // `scene` outlives the relayout logic.
    explicit RelayoutLogic(SceneDocument* scene, QObject* parent = nullptr);

public slots:
    // A move that is none of RL_LAYER_MOVE changes nothing.
    void on_layoutsMove(LayerHandle layer, int move);
    void on_layoutsMoveOnto(LayerHandle layer, LayerHandle target);
    void on_layoutsCombine(LayerHandle layer, bool combine);
    void on_relayoutAll();

private:
    SceneDocument* const m_scene;
};
