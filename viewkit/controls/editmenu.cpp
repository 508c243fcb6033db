#include "editmenu.h"

#include "uimenu.h"

namespace editmenu {

UIMenu* create(bool readOnly, QObject* receiver)
{
    return UIMenu::createFromFile(readOnly ? QStringLiteral(":/layout/lineeditreadonlycontextmenu.xml")
                                           : QStringLiteral(":/layout/lineeditcontextmenu.xml"),
                                  receiver, Qt::DirectConnection);
}

void setEnabled(UIMenu* menu, const QString& name, bool enabled)
{
    if (QAction* action = menu->actionByName(name))
        action->setEnabled(enabled);
}

} // namespace editmenu
