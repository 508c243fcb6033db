/*
 * Looks up the button in ui_setup(), then wires it in init(), which needs that lookup done first;
 * a click hides the window and goes out as clicked().
 */
#include "desktopliveminbarwindow.h"

#include "overlaywindow.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uitooltip.h"

DesktopLiveMinBarWindow::DesktopLiveMinBarWindow(QWidget* parent) : UIWindow(parent) {}

DesktopLiveMinBarWindow::~DesktopLiveMinBarWindow() = default;

UIBaseWindow* DesktopLiveMinBarWindow::creatorOfDesktopLiveMinBarWindow(UIBaseWindow* parent)
{
    return new DesktopLiveMinBarWindow(parent);
}

void DesktopLiveMinBarWindow::ui_setup()
{
    UIWindow::ui_setup();
    m_maxButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("max_btn"));
}

void DesktopLiveMinBarWindow::init()
{
    overlaywindow::applyFlags(this);
    if (!m_maxButton)
        return;
    m_maxButton->setToolTip(tr("show toolbar"));
    if (UIToolTip* toolTip = toolTipInstance())
        toolTip->attachWidget(m_maxButton);
    // Unique, so that calling init() again does not make one click emit clicked() twice.
    connect(m_maxButton, &UIButtonControl::clicked, this, &DesktopLiveMinBarWindow::on_max_btn_clicked,
            Qt::UniqueConnection);
}

void DesktopLiveMinBarWindow::on_max_btn_clicked()
{
    // Hidden before the signal, so directly connected slots already find this bar gone.
    hide();
    Q_EMIT clicked();
}
