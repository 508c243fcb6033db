/*
 * Searches the application's top-level widgets for an exact class name, skipping hidden ones
 * unless any will do, and returns the first match.
 */
#include "loadedwindows.h"

#include <QApplication>
#include <QWidget>

namespace desktoplivetest {

QWidget* loadedWindowOf(const char* className, Showing showing)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if ((showing == Showing::Any || widget->isVisible()) && qstrcmp(widget->metaObject()->className(), className) == 0)
            return widget;
    }
    return nullptr;
}

} // namespace desktoplivetest
