/*
 * Builds a fresh menu from the kActions table at each opening and turns its actions into this
 * object's signals. Each table key serves as the action's object name and its translation source,
 * and each slot passes the click on as a signal without arguments.
 */
#include "layermenu.h"

#include "uimenu.h"

#include <QAction>

namespace {

struct MenuAction {
    const char* key;   // object name and translation source
    const char* slot;  // SLOT() of LayerMenu
};

// In menu order.
const MenuAction kActions[] = {
    {QT_TRANSLATE_NOOP("LayerMenu", "edit"), SLOT(on_edit_triggered(bool))},
    {QT_TRANSLATE_NOOP("LayerMenu", "delete"), SLOT(on_delete_triggered(bool))},
    {QT_TRANSLATE_NOOP("LayerMenu", "tofirst"), SLOT(on_tofirst_triggered(bool))},
    {QT_TRANSLATE_NOOP("LayerMenu", "tolast"), SLOT(on_tolast_triggered(bool))},
    {QT_TRANSLATE_NOOP("LayerMenu", "layermgr"), SLOT(on_layermgr_triggered(bool))},
};

} // namespace

LayerMenu::LayerMenu(QObject* parent) : QObject(parent) {}

UIMenu* LayerMenu::buildMenu()
{
    UIMenu* menu = UIMenu::createPopupMenu();
    menu->setObjectName(QStringLiteral("basicMenu"));
    for (const MenuAction& entry : kActions) {
        auto* action = new QAction(menu);
        action->setObjectName(QLatin1String(entry.key));
        // The menu shows the icon text when an action has no text of its own.
        action->setIconText(tr(entry.key));
        // The slot is only known as text from the table, so the string form of connect is needed.
        // It is matched at run time: an entry that names no existing slot still compiles, but its
        // action does nothing.
        connect(action, SIGNAL(triggered(bool)), this, entry.slot);
        menu->addAction(action);
    }
    return menu;
}

UIMenu* LayerMenu::popupMenu()
{
    UIMenu* menu = buildMenu();
    menu->popup();
    return menu;
}

// Both entries go before the menu opens. The names must match the keys in kActions, because those
// are the object names the actions were given.
UIMenu* LayerMenu::popupMenuWithoutEdit()
{
    UIMenu* menu = buildMenu();
    menu->removeAction(QStringLiteral("edit"));
    menu->removeAction(QStringLiteral("delete"));
    menu->popup();
    return menu;
}

void LayerMenu::on_edit_triggered(bool)
{
    Q_EMIT sigEditTriggered();
}

void LayerMenu::on_delete_triggered(bool)
{
    Q_EMIT sigDeleteTriggered();
}

void LayerMenu::on_tofirst_triggered(bool)
{
    Q_EMIT sigToFirstLayer();
}

void LayerMenu::on_tolast_triggered(bool)
{
    Q_EMIT sigToLastLayer();
}

void LayerMenu::on_layermgr_triggered(bool)
{
    Q_EMIT sigLayermgr();
}
