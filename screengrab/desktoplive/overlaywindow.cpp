#include "overlaywindow.h"

#include <QWidget>

namespace overlaywindow {

void applyFlags(QWidget* window)
{
    if (!window)
        return;
    // Showing an overlay leaves the focus with the game or program below.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (window->windowFlags() == flags)
        return;
    const bool shown = window->isVisible();
    window->setWindowFlags(flags);
    if (shown)
        window->show();
}

void keepOnTop(QWidget* window)
{
    if (window && window->isVisible())
        window->raise();
}

} // namespace overlaywindow
