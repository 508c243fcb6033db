// The composition's log texts, word for word as the engine's log readers
// know them, whichever class writes them now: one row per text. Each step
// that a test can reach is run and its line read back from the log; the
// steps no caller can reach (a layer or container missing inside the item
// building) are checked in the built library, as the format it writes.
#include "cmcameralayer.h"
#include "cmpiclayer.h"
#include "logtail.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "scenetestsupport.h"

#include "tempdir.h"
#include "testpaths.h"

#include <QSizeF>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

enum class Reached { InTheLog, InTheLibraryOnly };

struct LogText {
    const char* format;
    Reached reached;
};

const LogText kCompositionLogTexts[] = {
    {"PreviewCombineLogic::init", Reached::InTheLog},
    {"PreviewCombineLogic::unInit", Reached::InTheLog},
    {"PreviewCombineLogic::addImageLayer Path=%s, pos.x=%d, pos.y=%d, size.width=%d, size.height=%d",
     Reached::InTheLog},
    {"PreviewCombineLogic::addCameraLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", Reached::InTheLog},
    {"PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pos.y=%d", Reached::InTheLog},
    {"PreviewCombineLogic::addTextLayer Text=%s, pos.x=%d, pox.y=%d", Reached::InTheLog},
    {"PreviewCombineLogic::addGameVideoLayer Pos.x=%d, pos.y=%d, size.width=%d, size.height=%d", Reached::InTheLog},
    {"PreviewCombineLogic::loadUI", Reached::InTheLog},
    {"PreviewCombineLogic::loadUI Container is null.", Reached::InTheLog},
    {"PreviewCombineLogic::_genPicLayer", Reached::InTheLog},
    {"PreviewCombineLogic::_genTextLayer", Reached::InTheLog},
    {"PreviewCombineLogic::_genCameraLayer", Reached::InTheLog},
    {"PreviewCombineLogic::_genGamePicLayer", Reached::InTheLog},
    {"PreviewCombineLogic::_genPicLayer Container or cmLayer is NULL!", Reached::InTheLibraryOnly},
    {"PreviewCombineLogic::_genTextLayer Container or cmLayer is NULL!", Reached::InTheLibraryOnly},
    {"PreviewCombineLogic::_genCameraLayer Container or cmLayer is NULL!", Reached::InTheLibraryOnly},
    {"PreviewCombineLogic::_genGamePicLayer Container or cmLayer is NULL!", Reached::InTheLibraryOnly},
    {"PreviewCombineLogic::_genPicLayer Create ui layer failed!", Reached::InTheLog},
    {"PreviewCombineLogic::_genTextLayer Create ui layer failed!", Reached::InTheLog},
    {"PreviewCombineLogic::_genCameraLayer Create ui layer failed!", Reached::InTheLog},
    {"PreviewCombineLogic::_genGamePicLayer Create ui layer failed!", Reached::InTheLog},
    {"PreviewCombineLogic::_combinePreviewData Constainer's width or height equals zero.", Reached::InTheLog},
    {"BasicPreviewCombine::startPreview", Reached::InTheLog},
    {"BasicPreviewCombine::stopPreview", Reached::InTheLog},
    {"BasicPreviewCombine::deleteCMLayerByUILayer Type=%d", Reached::InTheLog},
};

// A whole log line's text for the format: %d a number, %s any text.
std::regex linePattern(const std::string& format)
{
    std::string pattern = ":(info|warning|error) ";
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%d") == 0) {
            pattern += "-?[0-9]+";
            ++i;
        } else if (format.compare(i, 2, "%s") == 0) {
            pattern += ".*";
            ++i;
        } else {
            if (std::string("\\^$.|?*+()[]{}").find(format[i]) != std::string::npos)
                pattern += '\\';
            pattern += format[i];
        }
    }
    return std::regex(pattern + "(\r?\n|$)");
}

// A container that builds no item.
class RefusingContainer : public TestContainer {
public:
    LayerItemBinding* addPicLayer(const QString&, bool, const QPoint&, const QSize&, int, bool) override
    {
        return nullptr;
    }
    LayerItemBinding* addTextLayer(const FontInfoConfig&, const QString&, const QPoint&, bool) override
    {
        return nullptr;
    }
    LayerItemBinding* addCameraLayer(const QString&, const QPoint&, const QSize&, int, const QString&, const QSize&,
                                     bool, bool, bool, unsigned, float, float) override
    {
        return nullptr;
    }
    LayerItemBinding* addGameVideoLayer(const QPoint&, const QSize&, int) override { return nullptr; }
};

// Runs every step of the composition that writes one of the texts.
void runTheCompositionsSteps()
{
    writeSceneFile(nullptr);
    Scenemix engine;
    engine.init(25);  // the default scene: a game layer
    engine.setOutputSize(1280, 720);
    SceneDocument* scene = engine.logic()->scene();
    scene->addImageLayer(QStringLiteral(":/theme/preview/no_camera_data.png"), true, QPoint(10, 10), true,
                         QSize(160, 90), 100, QString());
    scene->addCameraLayer(QPoint(660, 480), true, QSize(320, 240), 100, QString(), QSize(640, 480),
                          QStringLiteral("camera"), false, 0x00FF00, 0.05f, 0.8f);
    scene->addTextLayer(QFont(), QColor(Qt::red), QStringLiteral("hello"), QPoint(10, 10), true, QString());

    RefusingContainer refusing;
    scene->loadUI(&refusing);
    scene->loadUI(nullptr);
    TestContainer container;
    scene->loadUI(&container);
    scene->startPreview();
    scene->stopPreview();
    ASSERT_FALSE(container.items.empty());
    scene->deleteCMLayerByUILayer(container.items.front().get());

    // A preview of no size composes nothing, and says so.
    scene->setPreviewSize(QSizeF(0.0, 0.0));
    const std::vector<char> frame = solidFrame(64, 36, 0xFF00FF00);
    engine.pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), 64, 36, 1);
    scene->detachItems();
    engine.uninit();
}

TEST(CompositionLogTexts, EachIsWrittenAsItsReadersKnowIt)
{
    const LogTail log;
    runTheCompositionsSteps();
    const std::string written = log.text();
    const std::string library = testsupport::readFile(testsupport::productBinDir() + "/libscenemix.so");
    ASSERT_FALSE(library.empty());
    for (const LogText& text : kCompositionLogTexts) {
        SCOPED_TRACE(text.format);
        // The format itself, as a string of the library.
        EXPECT_NE(library.find(std::string(text.format) + '\0'), std::string::npos) << "not in libscenemix.so";
        if (text.reached == Reached::InTheLog) {
            EXPECT_TRUE(std::regex_search(written, linePattern(text.format))) << "no such line in the log";
        }
    }
}

} // namespace
