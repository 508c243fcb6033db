// The preview logic around the preview container: showing and hiding it,
// building its items, and the facade's layer operations with their defaults.
#include "cmbasiclayer.h"
#include "cmlayer.h"
#include "previewcenterdata.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenefontfamilies.h"
#include "scenemix.h"
#include "scenetestsupport.h"

#include "qtwait.h"

#include <QGraphicsWidget>

#include <gtest/gtest.h>

using namespace scenetest;

namespace {

class PreviewLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSceneFile(nullptr);
        engine = std::make_unique<Scenemix>();
        engine->logic()->setContainerFactory([this](QGraphicsWidget*, int width, int height) {
            created.emplace_back(width, height);
            container = new TestContainer;
            return container;
        });
    }
    void TearDown() override { engine->uninit(); }

    std::unique_ptr<Scenemix> engine;
    TestContainer* container = nullptr;  // owned by the logic
    std::vector<std::pair<int, int>> created;
    QGraphicsWidget host;
};

TEST_F(PreviewLogicTest, ShowingBeforeInitShowsOnlyTheHost)
{
    host.setVisible(false);
    engine->showPreview(&host);
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(created.empty());
    engine->init(25);
    engine->setOutputSize(1280, 720);
    engine->showPreview(&host);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], std::make_pair(746, 420));
    EXPECT_TRUE(container->shown);
    // The stored scene's game layer got its item.
    ASSERT_EQ(container->items.size(), 1u);
    EXPECT_EQ(container->items[0]->layerType(), CMLayer::TypeGame);

    engine->hidePreview();
    EXPECT_FALSE(host.isVisible());
    EXPECT_FALSE(container->shown);
    engine->showPreview(&host);
    EXPECT_EQ(created.size(), 1u);  // the same container again
    EXPECT_TRUE(container->shown);
}

TEST_F(PreviewLogicTest, LayerOperationsReachTheContainerWithTheirDefaults)
{
    engine->addCameraLayer();  // no container yet: nothing
    engine->init(25);
    engine->setOutputSize(1280, 720);
    engine->showPreview(&host);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->geometry, QRect());
    engine->setOutputSize(1024, 576);
    EXPECT_EQ(container->geometry, QRect(0, 0, 746, 420));
    engine->setOutputSize(1280, 720);
    container->adds.clear();

    engine->addCameraLayer();
    engine->addPictureLayer();
    engine->addTextLayer();
    ASSERT_EQ(container->adds.size(), 3u);
    EXPECT_EQ(container->adds[0], QStringLiteral("camera 我的摄像头 660,480 320x240 100 [] 640x480 1 1 65280"));
    EXPECT_EQ(container->adds[1], QStringLiteral("pic  10,10 160x90 100 1 1"));
    EXPECT_EQ(container->adds[2], QStringLiteral("text  10,10 1"));
    // An installed family where one covers Chinese (scenefonts_test).
    EXPECT_EQ(container->lastTextConfig.font().family(), SceneFontFamilies::system().defaultFamily());
    EXPECT_EQ(container->lastTextConfig.font().pointSize(), 28);
    EXPECT_EQ(container->lastTextConfig.color(), QColor(255, 0, 0));

    engine->removeCameraLayers();
    EXPECT_EQ(container->cameraRemovals, 1);
    engine->setLayersEditable(false);
    EXPECT_FALSE(container->editable);
    EXPECT_FALSE(engine->logic()->centerData()->layersEditable());
    EXPECT_TRUE(engine->logic()->hasLayerItem(container->items[0].get()));
}

TEST_F(PreviewLogicTest, ItemsFollowALateSceneAndAClosedContainer)
{
    // A stored text waits for the keyword filter: the container comes first.
    writeSceneFile("<config><layers><layer0><type>4</type><pos>0,0</pos><size>746,420</size><combine>1</combine>"
                   "</layer0><layer1><type>2</type><fontfamily>黑体</fontfamily><fontsize>20</fontsize>"
                   "<text>late</text><pos>3,3</pos><combine>1</combine></layer1><layersnum>2</layersnum>"
                   "</layers></config>");
    KeywordFilter filter(*engine, nullptr);
    engine->init(25);
    engine->showPreview(&host);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->items.empty());
    ASSERT_EQ(filter.taskIds.size(), 1u);
    engine->onFilterWordResult(filter.taskIds[0], true);
    ASSERT_EQ(container->items.size(), 2u);
    EXPECT_EQ(container->items[1]->layerType(), CMLayer::TypeText);

    // The container closes on its own: the logic forgets it and the layers their items.
    Q_EMIT container->sigAboutToClose();
    std::unique_ptr<TestContainer> closed(container);
    container = nullptr;
    EXPECT_FALSE(engine->logic()->hasLayerItem(closed->items[0].get()));
    for (CMLayer* layer : engine->logic()->scene()->layers())
        EXPECT_EQ(static_cast<CMBasicLayer*>(layer)->item(), nullptr);
    // The next show makes a new one.
    engine->showPreview(&host);
    EXPECT_EQ(created.size(), 2u);
    EXPECT_EQ(container->items.size(), 2u);

    // The old one's closing, told again, leaves the new one with its items.
    Q_EMIT closed->sigAboutToClose();
    EXPECT_EQ(engine->logic()->container(), container);
    EXPECT_TRUE(engine->logic()->hasLayerItem(container->items[1].get()));
}

} // namespace
