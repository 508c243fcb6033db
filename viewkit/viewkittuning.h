#pragma once
// Tuning constants of the toolkit, in one place.

#include <QtGlobal>

namespace viewkit::tuning {

// Layout files nest a dozen levels at most; a deeper file is taken as broken
// rather than risking the stack in the recursive build.
constexpr int maxLayoutElementDepth = 256;

// Total cost (number of sub-frames) of the frame-image parse cache: a few
// hundred state pictures cover every window of the application.
constexpr int frameParseCacheCost = 256;

// Web images are avatars and gift pictures; anything above this is not one.
constexpr qint64 webImageMaxBodyBytes = 8 * 1024 * 1024;

// An avatar that has not arrived whole in this time will not: the host
// hangs or trickles, and the control keeps its default picture.
constexpr int webImageTransferTimeoutMs = 30000;

// A small body can claim any size in its header: a picture above this many
// pixels (64 MiB decoded) is refused before it is decoded.
constexpr qint64 webImageMaxPixels = 4096 * 4096;

// Avatars and gift pictures show at a hundred pixels or so: a larger
// picture is scaled down to this edge while it is read (4 MiB at most held).
constexpr int webImageMaxEdgePx = 1024;

// Resize border of a frameless window whose size is not fixed.
constexpr int frameBorderWidth = 3;

// The bottom-right resize grip reaches this far into the window.
constexpr int bottomRightGripExtra = 10;

// A window manager's frame (title bar and borders) is known only once the
// window shows; a window placed before is given this much more each way,
// which the common themes' frames stay within.
constexpr int unknownWindowFramePx = 32;

// The shadow window stands out this far around its window.
constexpr int windowShadowMargin = 5;

// A menu fades in over this time where the system does not animate menus.
constexpr int menuFadeInMs = 450;

// The mouse rests this long on a control before its tooltip shows, and a
// shown tooltip checks this often whether the mouse is still on it.
constexpr int toolTipShowDelayMs = 500;
constexpr int toolTipCheckIntervalMs = 500;

// A list keeps this many items of rows that scrolled out of sight, per item
// prototype, for the rows that scroll in: more than a tall list shows at
// once, so a page jump rebinds items instead of making them.
constexpr int listKeptItemsPerPrototype = 96;

// A file dialog's size where the screen has room for its list's name, size,
// type and date columns to show whole in the program's font.
constexpr int fileDialogWidth = 820;
constexpr int fileDialogHeight = 500;
// The width of the places beside a file dialog's list.
constexpr int fileDialogPlacesWidth = 170;

} // namespace viewkit::tuning
