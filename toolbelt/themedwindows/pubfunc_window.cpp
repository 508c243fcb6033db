/*
 * Restores a minimised window, raises it and asks for its activation.
 */
#include "pubfunc.h"

#include <QWidget>

void pubfunc::forceWindowToTop(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
