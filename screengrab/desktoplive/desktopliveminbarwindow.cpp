#include "desktopliveminbarwindow.h"

#include "overlaywindow.h"
#include "uibuttoncontrol.h"
#include "uitooltip.h"

DesktopLiveMinBarWindow::DesktopLiveMinBarWindow(QWidget* parent) : UIWindow(parent) {}

DesktopLiveMinBarWindow::~DesktopLiveMinBarWindow() = default;

UIBaseWindow* DesktopLiveMinBarWindow::creatorOfDesktopLiveMinBarWindow(UIBaseWindow* parent)
{
    return new DesktopLiveMinBarWindow(parent);
}

void DesktopLiveMinBarWindow::init()
{
    overlaywindow::applyFlags(this);
    auto* button = findChild<UIButtonControl*>(QStringLiteral("max_btn"));
    if (!button)
        return;
    button->setToolTip(tr("show toolbar"));
    if (UIToolTip* toolTip = toolTipInstance())
        toolTip->attachWidget(button);
    connect(button, &UIButtonControl::clicked, this, &DesktopLiveMinBarWindow::on_max_btn_clicked,
            Qt::UniqueConnection);
}

void DesktopLiveMinBarWindow::on_max_btn_clicked()
{
    hide();
    Q_EMIT clicked();
}
