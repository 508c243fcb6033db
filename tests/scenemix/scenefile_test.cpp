// The scene file: what a save writes, what a load builds, broken files, and
// the scene check with the keyword filter.
#include "cmcameralayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "logger.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "previewconfigcheck.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "scenetestsupport.h"

#include "fifotrap.h"
#include "qtwait.h"
#include "tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace scenetest;

namespace {

// Upper limit in milliseconds for a wait. Two tests wait for the scene check to give up by itself,
// so its own time-out has to stay below this value.
constexpr int kWaitMs = 5000;

// The default scene's game layer carries the name the engine gives it, in
// the install folder's translation.
const char* const kGoldenScene =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
    "<config>\n"
    "\t<layers>\n"
    "\t\t<parentwidth1>746</parentwidth1>\n"
    "\t\t<parentheight1>420</parentheight1>\n"
    "\t\t<layer0>\n"
    "\t\t\t<type>4</type>\n"
    "\t\t\t<alpha>100</alpha>\n"
    "\t\t\t<pos>0,0</pos>\n"
    "\t\t\t<size>700,420</size>\n"
    "\t\t\t<combine>1</combine>\n"
    "\t\t\t<name>游戏画面</name>\n"
    "\t\t</layer0>\n"
    "\t\t<layer1>\n"
    "\t\t\t<type>1</type>\n"
    "\t\t\t<path>:/theme/preview/tavix_watermark.png</path>\n"
    "\t\t\t<alpha>80</alpha>\n"
    "\t\t\t<caneditsize>0</caneditsize>\n"
    "\t\t\t<pos>10,20</pos>\n"
    "\t\t\t<size>160,90</size>\n"
    "\t\t\t<combine>1</combine>\n"
    "\t\t\t<name>logo</name>\n"
    "\t\t</layer1>\n"
    "\t\t<layer2>\n"
    "\t\t\t<type>2</type>\n"
    "\t\t\t<fontfamily>宋体</fontfamily>\n"
    "\t\t\t<fontsize>28</fontsize>\n"
    "\t\t\t<fontcolor>1,2,3</fontcolor>\n"
    "\t\t\t<fontblod>1</fontblod>\n"
    "\t\t\t<fontitalic>0</fontitalic>\n"
    "\t\t\t<fontunderline>1</fontunderline>\n"
    "\t\t\t<text>one[n]two</text>\n"
    "\t\t\t<pos>30,40</pos>\n"
    "\t\t\t<size>120,50</size>\n"
    "\t\t\t<combine>1</combine>\n"
    "\t\t\t<name>title</name>\n"
    "\t\t</layer2>\n"
    "\t\t<layer3>\n"
    "\t\t\t<type>3</type>\n"
    "\t\t\t<alpha>90</alpha>\n"
    "\t\t\t<device>cam0</device>\n"
    "\t\t\t<devicewidth>640</devicewidth>\n"
    "\t\t\t<deviceheight>480</deviceheight>\n"
    "\t\t\t<keyColor>65280</keyColor>\n"
    "\t\t\t<sensitivity>0.05</sensitivity>\n"
    "\t\t\t<blend>0.8</blend>\n"
    "\t\t\t<pos>400,250</pos>\n"
    "\t\t\t<size>320,240</size>\n"
    "\t\t\t<combine>0</combine>\n"
    "\t\t\t<name>我的摄像头</name>\n"
    "\t\t</layer3>\n"
    "\t\t<layersnum>4</layersnum>\n"
    "\t</layers>\n"
    "</config>\n";

// A scene file of layer elements given as their inner XML.
std::string sceneOf(const std::vector<std::string>& layers, const std::string& count = {})
{
    // Writes the layers as layer0, layer1 and so on, followed by their number, unless `count`
    // gives the text to store instead: sceneOf({kGame}, "many") has one layer and the count
    // "many". An empty `count` means the real number, so a file with an empty count element has to
    // be put together by hand.
    std::string xml = "<config><layers>";
    for (size_t i = 0; i < layers.size(); ++i)
        xml += "<layer" + std::to_string(i) + ">" + layers[i] + "</layer" + std::to_string(i) + ">";
    xml += "<layersnum>" + (count.empty() ? std::to_string(layers.size()) : count) + "</layersnum></layers></config>";
    return xml;
}

// Like the default scene's game layer this one has type 4, so the types alone do not tell a stored
// scene of one game layer from the default. The log or the .broken copy does.
const std::string kGame = "<type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine>";
std::string textLayer(const std::string& text, const std::string& family = "宋体", const std::string& size = "28")
{
    // The text is put in as it stands, so it must already be valid inside XML. The font size is a
    // string so that a case can store "28.0".
    return "<type>2</type><fontfamily>" + family + "</fontfamily><fontsize>" + size +
           "</fontsize><fontcolor>255,0,0</fontcolor><text>" + text + "</text><pos>5,5</pos><combine>1</combine>";
}
std::string pictureLayer(const std::string& path)
{
    return "<type>1</type><path>" + path + "</path><alpha>100</alpha><pos>1,2</pos><size>50,40</size><combine>1</combine>";
}

// A scene file whose first layer holds `levels` nested elements: far deeper
// than any scene (four levels), about 7 bytes a level.
std::string deeplyNestedScene(int levels)
{
    // Each opened element is closed again, so the file is well-formed XML and its depth is the one
    // thing to refuse it for.
    std::string xml = "<config><layers><layer0>" + kGame;
    for (int i = 0; i < levels; ++i)
        xml += "<x>";
    for (int i = 0; i < levels; ++i)
        xml += "</x>";
    return xml + "</layer0><layersnum>1</layersnum></layers></config>";
}

// SetUp makes an engine but does not start it, because start() builds the scene from the file: a
// test first writes the file and installs its keyword filter, then calls start().
class SceneFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initModuleLog(ModuleLog::Castkit); }
    void SetUp() override { engine = std::make_unique<Scenemix>(); }
    void TearDown() override
    {
        // uninit() runs here on engines in several states: running, already stopped by the test,
        // or never started, as in SceneCheckVerdicts. It has to cope with each of them.
        engine->uninit();
        engine.reset();
    }

    void start()
    {
        engine->init(25);
        engine->setOutputSize(1280, 720);
    }
    SceneDocument* scene() { return engine->logic()->scene(); }
    std::vector<int> layerTypes()
    {
        std::vector<int> types;
        for (const auto& layer : scene()->layers())
            types.push_back(layer->layerType());
        return types;
    }
    // The scene composes a frame: nothing in it breaks the composition.
    void expectComposes()
    {
        // The collector is set up before the frame is pushed, so the composed frame cannot slip by
        // unseen. The push comes from a second thread that is joined at once, which also keeps
        // `frame` alive until pushDesktopFrame has returned.
        FrameCollector collector(*engine);
        const std::vector<char> frame = solidFrame(320, 180, 0xFF102030);
        std::thread sender([&] { engine->pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), 320, 180, 1); });
        sender.join();
        EXPECT_TRUE(collector.waitForFrames(1, kWaitMs));
    }

    // Tests that restart assign a new engine here. The new one is constructed before the old one
    // is destroyed, so a running one is stopped with uninit() first.
    std::unique_ptr<Scenemix> engine;
};

TEST_F(SceneFileTest, EveryLayerKindSurvivesTheRoundTrip)
{
    writeSceneFile(nullptr);
    start();
    scene()->addImageLayer(QStringLiteral(":/theme/preview/tavix_watermark.png"), false, QPoint(10, 20), true,
                           QSize(160, 90), 80, QStringLiteral("logo"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(28);
    font.setBold(true);
    font.setUnderline(true);
    CMTextLayer* text = scene()->addTextLayer(font, QColor(1, 2, 3), QStringLiteral("one\ntwo"), QPoint(30, 40),
                                              true, QStringLiteral("title"));
    // addTextLayer takes no size, and the one it works out depends on the font. This call fixes it
    // at the 120,50 that the golden file holds.
    text->onGeometryChanged(QRectF(30, 40, 120, 50));
    // The key colour 0x00FF00 is stored in decimal, as 65280.
    scene()->addCameraLayer(QPoint(400, 250), false, QSize(320, 240), 90, QStringLiteral("cam0"), QSize(640, 480),
                            QStringLiteral("我的摄像头"), false, 0x00FF00, 0.05f, 0.8f);
    engine->uninit();
    EXPECT_EQ(readSceneFile(), kGoldenScene);

    // Loaded back (the text passes the keyword filter) and saved again: the same file.
    engine = std::make_unique<Scenemix>();
    // The filter has to be in place before start(): the layer types are compared straight after it
    // without a wait, so the answer must arrive during the start.
    KeywordFilter filter(*engine, [](const std::wstring&) { return true; });
    start();
    EXPECT_EQ(layerTypes(), std::vector<int>({4, 1, 2, 3}));
    // A text layer's size follows from its font and text when it is read;
    // its item gives it back the size it had.
    scene()->layers()[2]->onGeometryChanged(QRectF(30, 40, 120, 50));
    // The filter is given the stored form, with [n] for the line break, while the layer built from
    // it holds two lines.
    EXPECT_EQ(filter.texts, std::vector<std::wstring>({L"one[n]two"}));
    {
        const std::vector<CMLayer*> layers = scene()->layers();
        auto* loadedText = static_cast<CMTextLayer*>(layers[2]);
        EXPECT_EQ(loadedText->lines(), QStringList({"one", "two"}));
        EXPECT_TRUE(loadedText->fontInfo().font().bold());
        auto* camera = static_cast<CMCameraLayer*>(layers[3]);
        EXPECT_EQ(camera->cameraParam().keyColor, 0x00FF00u);
        EXPECT_FLOAT_EQ(camera->cameraParam().blend, 0.8f);
        EXPECT_FALSE(camera->isVisible());
        EXPECT_EQ(static_cast<CMPicLayer*>(layers[1])->alpha(), 80);
    }
    engine->uninit();
    EXPECT_EQ(readSceneFile(), kGoldenScene);
}

TEST_F(SceneFileTest, FirstStartBuildsTheDefaultSceneAndSavesIt)
{
    writeSceneFile(nullptr);
    start();
    ASSERT_EQ(layerTypes(), std::vector<int>({4}));
    EXPECT_EQ(scene()->layers().front()->geometry(), QRectF(0, 0, 700, 420));
    // hidePreview() saves as well: the file is read while the engine still runs.
    engine->hidePreview();
    const std::string saved = readSceneFile();
    EXPECT_NE(saved.find("<layer0>\n\t\t\t<type>4</type>"), std::string::npos);
    EXPECT_NE(saved.find("<layersnum>1</layersnum>"), std::string::npos);
}

TEST_F(SceneFileTest, UnknownTypesAndMissingPicturesLeaveNoGap)
{
    // Of the five layers stored, the one of type 5 and the picture without a file are dropped. The
    // last picture moves from layer4 to layer2 in the next save, and the count from 5 to 3.
    writeSceneFile(sceneOf({kGame, textLayer("hi"), "<type>5</type>", pictureLayer("/nonexistent.png"),
                            pictureLayer(":/theme/preview/no_camera_data.png")})
                       .c_str());
    KeywordFilter filter(*engine, [](const std::wstring&) { return true; });
    start();
    EXPECT_EQ(layerTypes(), std::vector<int>({4, 2, 1}));
    engine->uninit();
    const std::string saved = readSceneFile();
    EXPECT_NE(saved.find("<layer2>\n\t\t\t<type>1</type>\n\t\t\t<path>:/theme/preview/no_camera_data.png"),
              std::string::npos);
    EXPECT_EQ(saved.find("<layer3>"), std::string::npos);
    EXPECT_NE(saved.find("<layersnum>3</layersnum>"), std::string::npos);
}

TEST_F(SceneFileTest, BrokenFilesGiveTheDefaultScene)
{
    struct Case {
        const char* name;
        const char* xml;  // null: no file at all
        std::vector<int> types;
        bool keptAsBroken;
        const char* logLine;  // what this case adds to the log
    };
    // The cases hold bare char pointers into these strings, so the strings have to be named locals
    // that live as long as the table; c_str() of a temporary would dangle.
    const std::string golden = kGoldenScene;
    const std::string truncated = golden.substr(0, golden.size() / 2);
    const std::string notANumber = sceneOf({kGame}, "many");
    const std::string beyond32Bits = sceneOf({kGame}, "99999999999");
    const std::string beyondTheLayers = sceneOf({kGame}, "4000000");
    // 4000000000 does not fit a signed 32-bit int, whose largest value is 2147483647, and
    // 4294967295 is the largest unsigned one. Such layers are still built, and the scene must
    // compose with them.
    const std::string hugeGeometry =
        sceneOf({"<type>4</type><pos>4000000000,-3</pos><size>4294967295,99999</size><combine>1</combine>",
                 "<type>1</type><path>:/theme/preview/no_camera_data.png</path><pos>2,2</pos>"
                 "<size>9999999,9999999</size><combine>1</combine>"});
    const std::string emptyCount = "<config><layers><layer0>" + kGame + "</layer0><layersnum/></layers></config>";
    // A missing or empty file holds nothing to keep, so no .broken is expected. A count of 4000000
    // with one layer element does not make the file broken either: the result is the one game
    // layer.
    const Case cases[] = {
        {"missing", nullptr, {4}, false, "no scene file; default scene"},
        {"empty", "", {4}, false, "scene file is empty; default scene"},
        {"garbage", "%%% not xml", {4}, true, "SettingsDocument::load file unusable"},
        {"truncated", truncated.c_str(), {4}, true, "SettingsDocument::load file unusable"},
        {"foreign root", "<other><layers><layersnum>1</layersnum></layers></other>", {4}, true,
         "scene file has no layer count; default scene"},
        {"count empty", emptyCount.c_str(), {4}, true, "scene file has no layer count; default scene"},
        {"count not a number", notANumber.c_str(), {4}, true, "layer count unreadable count=many; default scene"},
        {"count beyond 32 bits", beyond32Bits.c_str(), {4}, true,
         "layer count unreadable count=99999999999; default scene"},
        {"count beyond the layers", beyondTheLayers.c_str(), {4}, false, nullptr},
        {"huge geometry", hugeGeometry.c_str(), {4, 1}, false, nullptr},
    };
    const std::string logPath = moduleLogPath(ModuleLog::Castkit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSceneFile(c.xml);
        // The log grows over the whole run, so its size before the start serves as the offset to
        // search from; the same words logged by an earlier case then do not count.
        const size_t logBefore = testsupport::readFile(logPath).size();
        engine = std::make_unique<Scenemix>();
        start();
        EXPECT_EQ(layerTypes(), c.types);
        expectComposes();
        // The last two cases expect no .broken straight after cases that leave one, so the copy of
        // an earlier case must be gone by this point.
        EXPECT_EQ(QFile::exists(QString::fromStdString(sceneFile() + ".broken")), c.keptAsBroken);
        if (c.logLine) {
            EXPECT_NE(testsupport::readFile(logPath).find(c.logLine, logBefore), std::string::npos);
        }
        // Stopped before the next turn writes its file, because the save made here would otherwise
        // land on top of it.
        engine->uninit();
    }
}

TEST_F(SceneFileTest, SceneCheckVerdicts)
{
    // Usable and Unusable are final answers; Pending means the limits are kept and the texts still
    // wait for the keyword filter.
    struct Case {
        const char* name;
        std::string xml;  // empty: no file
        bool userPictures;
        int verdict;
    };
    // This character takes three bytes in UTF-8, so the 30 are 90 bytes. They pass and one more
    // "a" does not: the limit counts characters, not bytes.
    std::string cjk30;
    for (int i = 0; i < 30; ++i)
        cjk30 += "字";
    // Several cases stand on both sides of a limit: one game layer or two, five texts or six, 30
    // characters or 31. Font size 27 is refused where 28 passes, and so is 28.0, though its value
    // is the same. Another font family, or an empty one, changes nothing.
    const Case cases[] = {
        {"no file", "", false, PreviewConfigCheck::Usable},
        {"no layers", sceneOf({}, "0"), false, PreviewConfigCheck::Usable},
        {"one game layer", sceneOf({kGame}), false, PreviewConfigCheck::Usable},
        {"two game layers", sceneOf({kGame, kGame}), false, PreviewConfigCheck::Unusable},
        {"six texts", sceneOf({textLayer("a"), textLayer("b"), textLayer("c"), textLayer("d"), textLayer("e"), textLayer("f")}),
         false, PreviewConfigCheck::Unusable},
        {"five texts", sceneOf({textLayer("a"), textLayer("b"), textLayer("c"), textLayer("d"), textLayer("e")}), false,
         PreviewConfigCheck::Pending},
        {"30 characters", sceneOf({textLayer(cjk30)}), false, PreviewConfigCheck::Pending},
        {"31 characters", sceneOf({textLayer(cjk30 + "a")}), false, PreviewConfigCheck::Unusable},
        {"size 27", sceneOf({textLayer("a", "宋体", "27")}), false, PreviewConfigCheck::Unusable},
        {"size 28.0", sceneOf({textLayer("a", "宋体", "28.0")}), false, PreviewConfigCheck::Unusable},
        {"family not installed", sceneOf({textLayer("a", "Arial")}), false, PreviewConfigCheck::Pending},
        {"no family", sceneOf({textLayer("a", "")}), false, PreviewConfigCheck::Pending},
        {"resource picture", sceneOf({pictureLayer(":/p.png")}), false, PreviewConfigCheck::Usable},
        {"user picture", sceneOf({pictureLayer("/home/p.png")}), false, PreviewConfigCheck::Unusable},
        {"user picture allowed", sceneOf({pictureLayer("/home/p.png")}), true, PreviewConfigCheck::Usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSceneFile(c.xml.empty() ? nullptr : c.xml.c_str());
        // Set for each turn, since the cases share one engine and the permission would carry over.
        // The same picture path is refused without it and usable with it.
        engine->logic()->centerData()->setUserPicturesAllowed(c.userPictures);
        PreviewConfigCheck check(engine->logic()->scene());
        EXPECT_EQ(check.checkConfigValid(), c.verdict);
    }
}

TEST_F(SceneFileTest, StaleAnswersAreIgnoredAndSilenceTimesOut)
{
    writeSceneFile(sceneOf({kGame, textLayer("hi")}).c_str());
    KeywordFilter filter(*engine, nullptr);
    PreviewConfigCheck check(engine->logic()->scene());
    std::vector<bool> verdicts;
    QObject::connect(&check, &PreviewConfigCheck::sigCheckConfig, [&](bool valid) { verdicts.push_back(valid); });
    ASSERT_EQ(check.checkConfigValid(), PreviewConfigCheck::Pending);
    ASSERT_EQ(filter.taskIds.size(), 1u);
    // An answer is matched by its task id. This one carries an id that was not asked for, so even
    // a positive result gives no verdict.
    engine->onFilterWordResult("{stale}", true);
    EXPECT_TRUE(verdicts.empty());
    // The verdict now comes from the check's own time-out: false, with lastVerdictTimedOut() set
    // to tell it from a rejected text.
    ASSERT_TRUE(testsupport::waitFor([&] { return !verdicts.empty(); }, kWaitMs));
    EXPECT_EQ(verdicts, std::vector<bool>({false}));
    EXPECT_TRUE(check.lastVerdictTimedOut());
    // The real answer, too late, changes nothing.
    engine->onFilterWordResult(filter.taskIds[0], true);
    testsupport::runEventsFor(20);
    EXPECT_EQ(verdicts.size(), 1u);
}

TEST_F(SceneFileTest, EveryTextIsChecked)
{
    writeSceneFile(sceneOf({kGame, textLayer("fine"), textLayer("rude")}).c_str());
    // Refuses one of the two texts. The scene stands or falls as a whole: the layer with the
    // accepted text is gone as well, and only the default game layer is left.
    KeywordFilter filter(*engine, [](const std::wstring& text) { return text != L"rude"; });
    start();
    EXPECT_EQ(filter.texts, std::vector<std::wstring>({L"fine", L"rude"}));
    EXPECT_EQ(layerTypes(), std::vector<int>({4}));
    // A rejected scene is replaced by the default one at the next save.
    engine->uninit();
    EXPECT_NE(readSceneFile().find("<layersnum>1</layersnum>"), std::string::npos);
}

TEST_F(SceneFileTest, TimedOutCheckKeepsTheUsersFile)
{
    const std::string stored = sceneOf({kGame, textLayer("hi")});
    writeSceneFile(stored.c_str());
    start();
    // No filter answers: after the time-out the default scene runs...
    ASSERT_TRUE(testsupport::waitFor([&] { return layerTypes().size() == 1; }, kWaitMs));
    // Both hidePreview() and uninit() save, so the file has to survive the two of them.
    // Overwriting it would cost the user a scene that was not refused, only left without an
    // answer.
    engine->hidePreview();
    engine->uninit();
    // ...and the user's scene stays on disk.
    EXPECT_EQ(readSceneFile(), stored);

    // Once the user changes the scene, it is saved.
    engine = std::make_unique<Scenemix>();
    start();
    ASSERT_TRUE(testsupport::waitFor([&] { return layerTypes().size() == 1; }, kWaitMs));
    scene()->addImageLayer(QStringLiteral(":/theme/preview/no_camera_data.png"), true, QPoint(1, 1), true,
                           QSize(20, 20), 100, QString());
    engine->uninit();
    EXPECT_NE(readSceneFile().find("<layersnum>2</layersnum>"), std::string::npos);
}

TEST_F(SceneFileTest, SetAsideScenesAreKeptBesideTheDefault)
{
    struct Case {
        const char* name;
        std::string xml;
    };
    const std::string logo = pictureLayer(":/theme/preview/no_camera_data.png");
    // The scenes with a bad count hold two layers, so a lenient reading of 2x or 0x2 as 2 would
    // show up as types 4, 1 instead of the default's 4.
    const Case cases[] = {
        {"count 2x", sceneOf({kGame, logo}, "2x")},
        {"count 0x2", sceneOf({kGame, logo}, "0x2")},
        {"no count", "<config><layers><layer0>" + kGame + "</layer0></layers></config>"},
        {"breaks a limit", sceneOf({kGame, kGame})},
        {"text rejected", sceneOf({kGame, textLayer("rude")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSceneFile(c.xml.c_str());
        engine = std::make_unique<Scenemix>();
        KeywordFilter filter(*engine, [](const std::wstring& text) { return text != L"rude"; });
        start();
        EXPECT_EQ(layerTypes(), std::vector<int>({4}));
        engine->uninit();
        // The default scene took the file's place; the user's scene is beside it.
        EXPECT_NE(readSceneFile().find("<layersnum>1</layersnum>"), std::string::npos);
        EXPECT_EQ(testsupport::readFile(sceneFile() + ".broken"), c.xml);
        struct stat info {};
        ASSERT_EQ(::stat((sceneFile() + ".broken").c_str(), &info), 0);
        // The mask drops the file type bits of st_mode. 0600 leaves reading and writing to the
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // A scene that is used as it stands is not copied.
    writeSceneFile(sceneOf({kGame, logo}).c_str());
    engine = std::make_unique<Scenemix>();
    start();
    EXPECT_EQ(layerTypes(), std::vector<int>({4, 1}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sceneFile() + ".broken")));
}

TEST_F(SceneFileTest, DeeplyNestedFileIsRefusedAndKept)
{
    // 150,000 levels, a 1 MB file: deep enough to overflow the stack of a
    // walk that recurses once per level.
    const std::string deep = deeplyNestedScene(150000);
    writeSceneFile(deep.c_str());
    const std::string logPath = moduleLogPath(ModuleLog::Castkit);
    const size_t logBefore = testsupport::readFile(logPath).size();
    start();
    EXPECT_EQ(layerTypes(), std::vector<int>({4}));
    expectComposes();
    // The types would be the same if the file had been accepted, since its one layer is a game
    // layer. The log line and the .broken copy are what prove the refusal.
    EXPECT_NE(testsupport::readFile(logPath).find("nested deeper than 256", logBefore), std::string::npos);
    engine->uninit();
    EXPECT_EQ(testsupport::readFile(sceneFile() + ".broken"), deep);
    EXPECT_NE(readSceneFile().find("<layersnum>1</layersnum>"), std::string::npos);
}

TEST_F(SceneFileTest, PathsThatAreNotRegularFilesNeverStallTheStart)
{
    const std::string logPath = moduleLogPath(ModuleLog::Castkit);
    testsupport::TempDir dir;
    {
        // A picture that is a named pipe, one that is a folder, one that loads.
        testsupport::FifoTrap pipe(dir.file("logo.png"));
        ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0700), 0);
        writeSceneFile(sceneOf({kGame, pictureLayer(pipe.path()), pictureLayer(dir.file("folder.png")),
                                pictureLayer(":/theme/preview/no_camera_data.png")})
                           .c_str());
        const size_t logBefore = testsupport::readFile(logPath).size();
        start();
        EXPECT_EQ(layerTypes(), std::vector<int>({4, 1}));
        EXPECT_EQ(pipe.readers(), 0);
        EXPECT_NE(testsupport::readFile(logPath).find("not a regular file path=" + pipe.path(), logBefore),
                  std::string::npos);
        engine->uninit();
    }
    {
        // The scene file itself a named pipe: the default scene.
        writeSceneFile(nullptr);
        testsupport::FifoTrap pipe(sceneFile());
        engine = std::make_unique<Scenemix>();
        start();
        EXPECT_EQ(layerTypes(), std::vector<int>({4}));
        EXPECT_EQ(pipe.readers(), 0);
        engine->uninit();
    }
    // The scene file a folder: the default scene, and the folder stays.
    writeSceneFile(nullptr);
    ASSERT_EQ(::mkdir(sceneFile().c_str(), 0700), 0);
    const size_t logBefore = testsupport::readFile(logPath).size();
    engine = std::make_unique<Scenemix>();
    start();
    EXPECT_EQ(layerTypes(), std::vector<int>({4}));
    EXPECT_NE(testsupport::readFile(logPath).find("not a regular file", logBefore), std::string::npos);
    // The save in uninit() meets the folder too and must leave it standing, which the stat below
    // confirms.
    engine->uninit();
    struct stat info {};
    ASSERT_EQ(::stat(sceneFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ::rmdir(sceneFile().c_str());
}

TEST(PictureFile, ResourcesAndRegularFilesAreDecodedByTheirContent)
{
    testsupport::TempDir dir;
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const auto path = [&](const char* name) { return QString::fromStdString(dir.file(name)); };
    ASSERT_TRUE(red.save(path("png.png"), "PNG"));
    ASSERT_TRUE(red.save(path("png.jpg"), "PNG"));  // named for another format
    ASSERT_TRUE(red.save(path("jpg.png"), "JPG"));
    ASSERT_EQ(::symlink(dir.file("png.png").c_str(), dir.file("link.png").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0700), 0);
    testsupport::FifoTrap pipe(dir.file("pipe.png"));
    const QSize refused(0, 0);  // a null image's
    struct Case {
        QString path;
        QSize size;
    };
    // A link to a regular file is followed. /dev/zero never ends, so a reader that opened it and
    // read to the end would not return. The resource's expected size is taken from the picture
    // itself, so it follows when the picture is replaced.
    const Case cases[] = {
        {path("png.png"), {8, 4}},
        {path("png.jpg"), {8, 4}},
        {path("jpg.png"), {8, 4}},
        {path("link.png"), {8, 4}},
        {QStringLiteral(":/theme/preview/no_camera_data.png"), QImage(":/theme/preview/no_camera_data.png").size()},
        {path("missing.png"), refused},
        {path("folder.png"), refused},
        {QString::fromStdString(pipe.path()), refused},
        {QStringLiteral("/dev/zero"), refused},
        {QString(), refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPictureFile(c.path).size(), c.size) << c.path.toStdString();
    EXPECT_EQ(pipe.readers(), 0);
}

} // namespace
