/*
 * Starts an engine with its preview shown and waits for its scene's layers, and replays a choice
 * in a combo box by driving its list and its slot.
 */
#include "dialogtestsupport.h"

#include "previewcontainer.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "scenemix.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"

namespace scenetest {

PreviewContainer* startScene(Scenemix& engine, PreviewHostWindow& host, int width, int height, int layers)
{
    engine.init(25);
    engine.setOutputSize(width, height);
    engine.showPreview(host.host());
    PreviewContainer* container = containerOf(engine);
    if (!container || !testsupport::waitFor([&] { return container->layers().size() == layers; }, 10000))
        return nullptr;
    return container;
}

void chooseInList(UIComboBoxControl* combo, int index)
{
    // The row is made current first, since the slot called by name is what follows a click.
    combo->listWindow()->setCurrentIndex(index);
    QMetaObject::invokeMethod(combo, "on_dropDownList_clicked", Q_ARG(int, index));
}

} // namespace scenetest
