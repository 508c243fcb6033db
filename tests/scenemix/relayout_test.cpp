// Putting the composition's layers in order by their handles.
#include "cmlayer.h"
#include "previewlogic.h"
#include "relayoutlogic.h"
#include "scenedocument.h"
#include "scenemix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RelayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<Scenemix>();
        engine->init(25);
        // Both pointers belong to the engine and are fetched after init(); the fixture deletes
        // neither.
        scene = engine->logic()->scene();
        relayout = engine->logic()->relayout();
    }
    void TearDown() override { engine->uninit(); }

    // A scene of `count` layers named "0", "1", ... from the back.
    void makeLayers(int count)
    {
        // A started engine already has one layer, which takes the name "0"; the loop therefore
        // starts at 1 and adds count - 1 pictures, so makeLayers(4) reads "0123".
        scene->layers().front()->setName(QStringLiteral("0"));
        for (int i = 1; i < count; ++i)
            scene->addImageLayer(QString(), true, {}, true, QSize(1, 1), 100, QString::number(i));
        relayout->on_relayoutAll();
    }
    LayerHandle handleAt(int index)
    {
        return scene->layers()[static_cast<size_t>(index)]->handle();
    }
    // The names from the back, and whether each z order is its index.
    QString order()
    {
        // Layers named 0, 1, 2 with z orders 0, 9, 2 give "01!2", so one string compare checks the
        // order and the numbering together.
        QString names;
        const std::vector<CMLayer*> layers = scene->layers();
        for (size_t i = 0; i < layers.size(); ++i) {
            names += layers[i]->name();
            if (layers[i]->zOrder() != static_cast<int>(i))
                names += QLatin1Char('!');
        }
        return names;
    }

    std::unique_ptr<Scenemix> engine;
    SceneDocument* scene = nullptr;
    RelayoutLogic* relayout = nullptr;
};

TEST_F(RelayoutTest, OneStepMoves)
{
    struct Case {
        int index;
        int move;
        const char* order;
    };
    // Each expected string starts from 0123: RL_TO_FIRST takes index 0 to the end of the list,
    // 1230, and RL_UP swaps index 1 with the one before it, 1023. Moves already at their end, and
    // the move value 7, leave 0123.
    const Case cases[] = {
        {0, RelayoutLogic::RL_TO_FIRST, "1230"}, {3, RelayoutLogic::RL_TO_FIRST, "0123"},
        {3, RelayoutLogic::RL_TO_LAST, "3012"},  {0, RelayoutLogic::RL_TO_LAST, "0123"},
        {1, RelayoutLogic::RL_UP, "1023"},       {0, RelayoutLogic::RL_UP, "0123"},
        {2, RelayoutLogic::RL_DOWN, "0132"},     {3, RelayoutLogic::RL_DOWN, "0123"},
        {1, 7, "0123"},
    };
    makeLayers(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " move " << c.move);
        relayout->on_layoutsMove(handleAt(c.index), c.move);
        EXPECT_EQ(order(), QString::fromLatin1(c.order));
        // Back to 0123 for the next case: layer i onto index i, in turn.
        for (int i = 0; i < 4; ++i) {
            // After turn i the names up to i are in place. From 3012, turn 0 gives 0312, turn 1
            // gives 0132 and turn 2 gives 0123.
            for (CMLayer* layer : scene->layers()) {
                if (layer->name() == QString::number(i))
                    scene->moveLayerOnto(layer->handle(), handleAt(i));
            }
        }
        relayout->on_relayoutAll();
    }
}

TEST_F(RelayoutTest, MovesThatChangeNothingDoNotRenumber)
{
    makeLayers(1);
    // A z order of 5 at index 0 shows as "0!"; a renumbering by one of these calls would set it to
    // 0 and drop the mark.
    scene->layers().front()->setZOrder(5);
    for (int move : {RelayoutLogic::RL_TO_FIRST, RelayoutLogic::RL_TO_LAST, RelayoutLogic::RL_UP, RelayoutLogic::RL_DOWN})
        relayout->on_layoutsMove(handleAt(0), move);
    relayout->on_layoutsMove(kNoLayerHandle, RelayoutLogic::RL_TO_FIRST);
    EXPECT_EQ(order(), QStringLiteral("0!"));
}

TEST_F(RelayoutTest, DropOntoAnotherLayer)
{
    makeLayers(4);
    // Index 0 onto index 2: after the former entries 1 and 2.
    relayout->on_layoutsMoveOnto(handleAt(0), handleAt(2));
    EXPECT_EQ(order(), QStringLiteral("1203"));
    // Onto itself: out and back in at the same place, renumbered.
    scene->layers()[1]->setZOrder(9);
    // Layer 2 stands at index 1 here; left at 9 it would read "12!03".
    relayout->on_layoutsMoveOnto(handleAt(1), handleAt(1));
    EXPECT_EQ(order(), QStringLiteral("1203"));
    relayout->on_layoutsMoveOnto(handleAt(1), kNoLayerHandle);
    EXPECT_EQ(order(), QStringLiteral("1203"));
}

TEST_F(RelayoutTest, CombineShowsOrHidesWithoutMoving)
{
    makeLayers(3);
    relayout->on_layoutsCombine(handleAt(1), false);
    EXPECT_EQ(order(), QStringLiteral("012"));
    EXPECT_FALSE(scene->layers()[1]->isVisible());
    EXPECT_TRUE(scene->layers()[2]->isVisible());
}

} // namespace
