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
    const int dot = display.lastIndexOf('.');
    return dot > colon ? std::atoi(display.constData() + dot + 1) : 0;
}

// The atom exists once some compositor ever claimed the selection; it is
// looked up until then and kept afterwards (the shadow asks on every move).
xcb_atom_t selectionAtom(xcb_connection_t* connection, const QByteArray& name)
{
    static xcb_atom_t known = XCB_ATOM_NONE;
    if (known != XCB_ATOM_NONE)
        return known;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return XCB_ATOM_NONE;
    known = atom->atom;
    free(atom);
    return known;
}

bool selectionOwned(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_atom_t selection = selectionAtom(connection, name);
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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    return selectionOwned(x11->connection(), "_NET_WM_CM_S" + QByteArray::number(displayScreen()));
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

void moveWindowNow(QWidget* widget, const QRect& geometry)
{
    if (widget)
        widget->setGeometry(geometry);
}

} // namespace windowsystem
