#pragma once
// Tab and Backtab in an editor that is a plain child widget of a graphics
// view (not embedded through a proxy) move the focus among the view's
// controls, the way they do for every other control of the window.

class QKeyEvent;
class QWidget;

namespace viewtabfocus {

// True when the key was Tab or Backtab and went to the view's scene; the
// scene's answer is then in `handled`.
bool forwardToScene(QWidget* editor, QKeyEvent* event, bool* handled);

} // namespace viewtabfocus
