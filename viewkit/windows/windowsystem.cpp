/*
 * Answers questions about the window system and makes small changes to widgets, through Qt where
 * it suffices and through xcb on the application's own X connection otherwise. The X questions go
 * from an atom's name to its atom, then to a selection's owner or a window's property, each step
 * waiting for the server's reply. A failed step counts as "none", so callers get a plain answer.
 * Builds without xcb, and other platforms, get fixed answers.
 */
#include "windowsystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#ifdef VIEWKIT_HAVE_XCB
#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#endif

namespace windowsystem {

namespace {

#ifdef VIEWKIT_HAVE_XCB
// The screen number of $DISPLAY (":1.0" -> 0).
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // lastIndexOf gives -1 for what is absent, and a dot before the colon belongs to the host
    // name: "my.host:1" and an unset variable give 0, ":1.2" gives 2.
    const int dot = display.lastIndexOf('.');
    return dot > colon ? std::atoi(display.constData() + dot + 1) : 0;
}

// The application's X connection; null off X11.
xcb_connection_t* x11Connection()
{
    // Null before the application object exists, and also in an xcb build that runs on another
    // platform plugin.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// An atom by name; with onlyIfExists, none unless some client made it.
xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = atom->atom;
    free(atom);
    return value;
}

// The atom exists once some compositor ever claimed the selection; it is
// looked up until then and kept afterwards (the shadow asks on every move).
xcb_atom_t selectionAtom(xcb_connection_t* connection, const QByteArray& name)
{
    // One slot serves whatever name is passed, so every call must ask for the same name, as
    // hasCompositor() does.
    static xcb_atom_t known = XCB_ATOM_NONE;
    if (known == XCB_ATOM_NONE)
        known = internAtom(connection, name, true);
    return known;
}

// The window that a WINDOW-typed property of `window` names, or none.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return XCB_WINDOW_NONE;
    xcb_window_t value = XCB_WINDOW_NONE;
    // The request asks for one 32-bit unit, hence the 4 bytes. A property that is absent or of
    // another type comes back without a usable value and fails these checks.
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For screen 2 this steps twice; a number past the last screen runs rem down to 0, and the
    // result is no window.
    for (int i = displayScreen(); i > 0 && screens.rem; --i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The action of a _NET_WM_MOVERESIZE message that ends the move.
constexpr uint32_t kMoveResizeCancel = 11;

bool selectionOwned(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_atom_t selection = selectionAtom(connection, name);
    // Without an atom nobody has claimed the selection, so the owner need not be asked for. With
    // one, the owner is asked for on every call, since a compositor may have ended.
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}
#endif

} // namespace

QRect workArea(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool hasCompositor()
{
#ifdef VIEWKIT_HAVE_XCB
    xcb_connection_t* connection = x11Connection();
    return connection && selectionOwned(connection, "_NET_WM_CM_S" + QByteArray::number(displayScreen()));
#else
    return false;
#endif
}

void removeDropShadow(QWidget*)
{
}

bool menuAnimationEnabled()
{
    return false;
}

bool windowManagerPlacesWindows()
{
#ifdef VIEWKIT_HAVE_XCB
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return true;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK", false);
    const xcb_window_t root = rootWindow(connection);
    if (check == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return false;
    // A window manager that ended leaves the root's property behind; its
    // check window then is gone or no longer names itself.
    const xcb_window_t child = windowProperty(connection, root, check);
    // If the root names window 0x400001, that window must hold 0x400001 in the same property; for
    // a destroyed window the request fails and gives none.
    return child != XCB_WINDOW_NONE && windowProperty(connection, child, check) == child;
#else
    return true;
#endif
}

void setWindowHint(QWidget* window, Qt::WindowType hint, bool on)
{
    if (!window || window->windowFlags().testFlag(hint) == on)
        return;
    // Read before the flag changes, because the change itself hides the window.
    const bool shown = window->isVisible();
    window->setWindowFlag(hint, on);
    if (shown)
        window->show();
}

void moveWindowNow(QWidget* widget, const QRect& geometry)
{
    if (widget)
        widget->setGeometry(geometry);
}

void cancelSystemMoveResize(QWidget* window)
{
#ifdef VIEWKIT_HAVE_XCB
    xcb_connection_t* connection = x11Connection();
    // Without a window handle, winId() would create a native window just to cancel a move it
    // cannot have.
    if (!connection || !window || !window->windowHandle())
        return;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = internAtom(connection, "_NET_WM_MOVERESIZE", false);
    message.data.data32[2] = kMoveResizeCancel;
    // Sent to the root, with the moved window named inside the message: a window manager listens
    // there for these two event masks.
    xcb_send_event(connection, false, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, and no reply is awaited here that would push this one out.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

} // namespace windowsystem
