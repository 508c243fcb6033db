/*
 * Adds no behaviour to UIWindow beyond a creator function that returns a new instance.
 */
#include "netstatuswindow.h"

NetStatusWindow::NetStatusWindow(QWidget* parent) : UIWindow(parent) {}

NetStatusWindow::~NetStatusWindow() = default;

UIBaseWindow* NetStatusWindow::creatorOfNetStatusWindow(UIBaseWindow* parent)
{
    return new NetStatusWindow(parent);
}
