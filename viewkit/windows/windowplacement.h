#pragma once
// Where a window opens while the program keeps windows of its own on top of
// everything (the bars and tips around a desktop live): clear of them, so
// none covers a title bar or a row of the new window. The windows kept on
// top are the shown top-level ones with Qt::WindowStaysOnTopHint (menus and
// tooltips aside), each by its shape: a shaped frame covers only its edges.
// While none shows, every window opens where it did before: nothing here
// moves it. GUI thread.

#include "viewkit_global.h"

#include <QRect>
#include <QRegion>

class QWidget;

namespace windowplacement {

// Whether `widget` is a window of its own on the screen, as a person sees
// one: a top-level widget that is no menu or tooltip (they come and go under
// the pointer), no control's widget drawn inside a window's scene (top-level
// too, in the scene's coordinates) and nothing past the window manager (the
// tray icon, in the panel that holds it). Shown or not.
VIEWKIT_EXPORT bool isWindowOfItsOwn(const QWidget* widget);

// `window` moved as little as it takes to lie in `area` (its top left kept
// in sight when it is larger).
VIEWKIT_EXPORT QRect keptIn(const QRect& window, const QRect& area);

// Where a window whose frame would be `wanted` goes: there when it lies in
// `area` and meets nothing of `covered` nor of `others`; else at the place
// in `area` that meets the least of `covered` (none where the room allows),
// then the least of `others`, the nearest to `wanted` of those; `wanted`
// itself when `covered` is empty.
VIEWKIT_EXPORT QRect clearPlace(const QRect& wanted, const QRegion& covered, const QRect& area,
                                const QRegion& others = QRegion());

// clearPlace for `window` against what is kept on top, in the available
// area of the screen under the middle of `wanted`.
VIEWKIT_EXPORT QRect clearOf(const QWidget* window, const QRect& wanted);

// `window` is about to open: while something is kept on top, it opens where
// it is placed already, else centred over `owner`, else near the middle of
// its screen and, as a window manager would put it, off the program's other
// windows where the room allows; moved clear as clearOf says. Otherwise,
// and when it shows already, it is left where it is or where the window
// manager puts it.
VIEWKIT_EXPORT void openClear(QWidget* window, const QWidget* owner = nullptr);

// A file dialog about to open: made large enough for its list's columns to
// show whole where its screen's available area allows (never smaller than
// it is), then placed as openClear says.
VIEWKIT_EXPORT void openFileDialogClear(QWidget* dialog, const QWidget* owner);

} // namespace windowplacement
