#pragma once
// An editor that is a real child widget of the graphics view showing its
// control (not embedded through a proxy), kept exactly over the control as
// it moves, resizes, shows and hides.

#include "viewkit_global.h"

class QString;
class QTextEdit;
class QWidget;
class UIControl;

namespace hostedwidget {

// Makes the widget a child of the control's view and places it; without a
// view it is hidden (a parentless widget would open as a window of its own).
VIEWKIT_EXPORT void joinView(UIControl* control, QWidget* widget);
// Over the control, through the view's mapping (so it stays on the control
// where the view scrolls or has a frame), visible with it. Nothing while the
// widget is no child of the control's view.
VIEWKIT_EXPORT void place(UIControl* control, QWidget* widget);

// The look every hosted text editor starts with: no frame, no horizontal
// scroll bar, undo, click focus, mouse tracking, a translucent background
// over the toolkit's transparent palette with its selection colours, the
// toolkit's font at 14 px, and the vertical scroll bar styled from a style
// sheet resource (kept as it is when the resource cannot be read) without a
// context menu.
VIEWKIT_EXPORT void setUpTextEditor(QTextEdit* editor, const QString& scrollBarStyleSheet);

} // namespace hostedwidget
