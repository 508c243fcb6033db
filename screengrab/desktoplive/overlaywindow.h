#pragma once
// The window kind of every desktop-live overlay: a frameless tool window
// that stays above other windows and has no entry in the task bar.

class QWidget;

namespace overlaywindow {

// Sets the overlay's window flags; a shown window is shown again.
void applyFlags(QWidget* window);
// Puts a shown window back above the others without moving it or taking
// the focus.
void keepOnTop(QWidget* window);

} // namespace overlaywindow
