#pragma once
// Puts the composition's layers in order: one-step moves, a move of one
// layer onto another's place, showing or hiding a layer in the composition,
// and renumbering every layer's z order to its place in the list (index 0 is
// painted first, at the back). GUI thread; every change of the list is made
// under the composition lock.

#include "layerhandle.h"

#include <QObject>

class PreviewLogic;

class RelayoutLogic : public QObject {
    Q_OBJECT
public:
    enum RL_LAYER_MOVE {
        RL_TO_FIRST = 0,  // to the last index: the front
        RL_TO_LAST = 1,   // to index 0: the back
        RL_UP = 2,        // one place toward index 0
        RL_DOWN = 3,      // one place toward the end
    };

    explicit RelayoutLogic(PreviewLogic* logic, QObject* parent = nullptr);

public slots:
    void on_layoutsMove(LayerHandle layer, int move);
    void on_layoutsMoveOnto(LayerHandle layer, LayerHandle target);
    void on_layoutsCombine(LayerHandle layer, bool combine);
    void on_relayoutAll();

private:
    PreviewLogic* m_logic;
};
