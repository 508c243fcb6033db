// What the library registers when it is loaded, and takes back when it is
// unloaded: its creatable classes for layout files, the composition's own
// event types and the text settings' constant lists.

#include "camerasettingwindow.h"
#include "fontcolorselector.h"
#include "fontcolorwindow.h"
#include "imagesettingwindow.h"
#include "layersmgrwindow.h"
#include "picturedecodedevent.h"
#include "previewlistwidget.h"
#include "purgedlayersevent.h"
#include "scenefontfamilies.h"
#include "scenetextrules.h"
#include "texteditwindow.h"
#include "typeelement.h"
#include "uiapplication.h"
#include "updatecameraevent.h"
#include "updateevent.h"
#include "updategamelayeruirectevent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

#include <string>
#include <utility>
#include <vector>

namespace {

// Ours go with this code: destroyed when the library is unloaded (or the
// program ends), they take the names back, and a later load registers anew.
const ScopedTypeElement<UIBaseWindowCreator> g_windowClasses[] = {
    {L"CameraSettingWindow", &CameraSettingWindow::creatorOfCameraSettingWindow},
    {L"FontColorWindow", &FontColorWindow::creatorOfFontColorWindow},
    {L"ImageSettingWindow", &ImageSettingWindow::creatorOfImageSettingWindow},
    {L"LayersMgrWindow", &LayersMgrWindow::creatorOfLayersMgrWindow},
    {L"TextEditWindow", &TextEditWindow::creatorOfTextEditWindow},
};
const ScopedTypeElement<UIControlCreator> g_controlClasses[] = {
    {L"FontColorSelector", &FontColorSelector::creatorOfFontColorSelector},
    {L"PreviewListWidget", &PreviewListWidget::creatorOfPreviewListWidget},
};

// Each type once for the process, before any event of it is posted.
class SceneTypeRegistrar {
public:
    SceneTypeRegistrar()
    {
        PictureDecodedEvent::eventType();
        PurgedLayersEvent::eventType();
        UpdateCameraEvent::eventType();
        UpdateEvent::eventType();
        UpdateGameLayerUIRectEvent::eventType();
        SceneFontFamilies::sceneFamilies();
        scenetext::fontSizes();
    }
};

const SceneTypeRegistrar g_typeRegistrar;

// The translator reads its texts from this library's resources, in place:
// it must not outlive the library, so unloading deletes it (and a deleted
// translator leaves the application's list).
struct DialogTranslation {
    QPointer<QTranslator> translator;
    ~DialogTranslation() { delete translator.data(); }
};

DialogTranslation g_dialogTranslation;

} // namespace

// The dialogs' texts, installed with every application object. When the
// library is loaded into a running application this runs during the
// library's own static start, perhaps before its resources registered
// themselves, so it registers them first.
static void installDialogTranslation()
{
    Q_INIT_RESOURCE(scenemix_core_i18n);
    delete g_dialogTranslation.translator.data();
    g_dialogTranslation.translator =
        UIApplication::installAppTranslator(QStringLiteral(":/i18n/zh-CN/scenemix_dialogs.qm"), QString());
}

Q_COREAPP_STARTUP_FUNCTION(installDialogTranslation)
