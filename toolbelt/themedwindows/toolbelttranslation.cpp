// Toolbelt's own texts (the themed windows' layouts and buttons) come in
// its own translation, installed with every application object: the
// library is loaded long before one exists, so the installing waits for it.
// Where the library is loaded after the application object (an engine that
// brings it in), the installing runs during the library's own static start,
// possibly before its resources are registered: it registers them first.
#include "uiapplication.h"

#include <QCoreApplication>

static void initToolbeltResources()
{
    // Outside any namespace, as the resource macro needs.
    Q_INIT_RESOURCE(toolbelt_windows_i18n);
}

namespace {

void installToolbeltTranslation()
{
    initToolbeltResources();
    UIApplication::installAppTranslator(QStringLiteral(":/i18n/zh-CN/toolbelt.qm"), QString());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installToolbeltTranslation)
