// A process of its own for the interrupted-save test:
//   scenemix_save_helper save <new-written|old-kept|replaced|none>
//     starts the engine, adds a picture layer and saves (hidePreview); the
//     process kills itself right after the named step of the file replacement.
//   scenemix_save_helper load
//     starts the engine and prints the types of the layers it built.
#include "cmlayer.h"
#include "previewlogic.h"
#include "safefilereplace.h"
#include "scenedocument.h"
#include "scenemix.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

safefilereplace::Step g_killStep;

void killAtStep(safefilereplace::Step step)
{
    if (step == g_killStep)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    Scenemix engine;
    engine.init(25);
    engine.setOutputSize(1280, 720);
    SceneDocument* scene = engine.logic()->scene();
    if (mode == "load") {
        std::string types;
        for (const CMLayer* layer : scene->layers())
            types += (types.empty() ? "" : ",") + std::to_string(layer->layerType());
        std::printf("layers=%s\n", types.c_str());
        return 0;
    }
    if (mode != "save" || argc < 3)
        return 2;
    const std::string step = argv[2];
    if (step != "none") {
        g_killStep = step == "new-written" ? safefilereplace::Step::NewWritten
                     : step == "old-kept"  ? safefilereplace::Step::OldKept
                                           : safefilereplace::Step::Replaced;
        safefilereplace::setStepHookForTesting(&killAtStep);
    }
    scene->addImageLayer(QStringLiteral(":/theme/preview/no_camera_data.png"), true, QPoint(4, 4), true,
                         QSize(40, 30), 100, QString());
    engine.hidePreview();
    return 0;
}
