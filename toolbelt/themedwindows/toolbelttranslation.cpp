// Toolbelt's own texts (the themed windows' layouts and buttons) come in
// its own translation, installed with every application object: the
// library is loaded long before one exists, so the installing waits for it.
#include "uiapplication.h"

#include <QCoreApplication>

namespace {

void installToolbeltTranslation()
{
    UIApplication::installAppTranslator(QStringLiteral(":/i18n/zh-CN/toolbelt.qm"), QString());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installToolbeltTranslation)
