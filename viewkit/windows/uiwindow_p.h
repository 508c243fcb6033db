#pragma once
// Private record of UIWindow; the records of windows derived from it derive
// from this one.

#include "uibasewindow_p.h"
#include "uititlebar.h"
#include "uiwindow.h"

#include <QPointer>

class VIEWKIT_EXPORT UIWindowPrivate : public UIBaseWindowPrivate {
public:
    ~UIWindowPrivate() override;

    UIWindow::SystemButtonsHints systemButtonsHint =
        UIWindow::MinButton | UIWindow::MaxButton | UIWindow::CloseButton;
    QPointer<UITitlebar> titlebar;
};
