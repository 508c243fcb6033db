#pragma once
// The few window-system services frameless windows need beyond Qt: the work
// area, whether a compositor runs (translucency and shadows need one on X11),
// and moving a window at once.

#include "viewkit_global.h"

#include <QRect>

class QWidget;

namespace windowsystem {

// The available area of the widget's screen (the primary one without a widget).
VIEWKIT_EXPORT QRect workArea(const QWidget* widget);

// True only when a compositing manager owns the X screen's _NET_WM_CM_Sn
// selection; false on every other platform and when in doubt.
VIEWKIT_EXPORT bool hasCompositor();

// Windows draws a drop shadow under some frameless windows; nothing does here.
VIEWKIT_EXPORT void removeDropShadow(QWidget* widget);

// Whether the system animates menus itself (Windows' menu animation
// setting); nothing does here, so menus run their own fade-in.
VIEWKIT_EXPORT bool menuAnimationEnabled();

VIEWKIT_EXPORT void moveWindowNow(QWidget* widget, const QRect& geometry);

// Ends a move or resize that QWindow::startSystemMove/startSystemResize
// handed to the window manager (EWMH's _NET_WM_MOVERESIZE_CANCEL); nothing
// where no window manager runs or off X11.
VIEWKIT_EXPORT void cancelSystemMoveResize(QWidget* window);

// Whether something other than the program puts a maximised window on the
// work area and back: a window manager on X11 (one that announces itself
// through EWMH's _NET_SUPPORTING_WM_CHECK), the platform itself elsewhere.
// Without one, frameless windows place themselves.
VIEWKIT_EXPORT bool windowManagerPlacesWindows();

// Adds or removes one window hint. Changing flags hides a shown window, so
// nothing is changed when the hint is already so, and a shown window is
// shown again.
VIEWKIT_EXPORT void setWindowHint(QWidget* window, Qt::WindowType hint, bool on);

} // namespace windowsystem
