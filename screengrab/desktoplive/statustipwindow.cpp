/*
 * Shows a one-line message in a window sized to its text and closes it by a single-shot timer.
 * ui_setup() has to find the label and the image before showTip() can fill them; init() sets the
 * overlay flags and turns dragging off.
 */
#include "statustipwindow.h"

#include "overlaywindow.h"
#include "uichildlookup.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"

#include <QFontMetricsF>
#include <QtMath>

namespace {

const QString kNormalIcon = QStringLiteral(":/theme/screengrab/normal_tip.png");
const QString kWarningIcon = QStringLiteral(":/theme/screengrab/warning_tip.png");

} // namespace

StatusTipWindow::StatusTipWindow(QWidget* parent) : UIWindow(parent)
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &StatusTipWindow::onDelayToClose);
}

StatusTipWindow::~StatusTipWindow()
{
    m_closeTimer.stop();
}

UIBaseWindow* StatusTipWindow::creatorOfStatusTipWindow(UIBaseWindow* parent)
{
    return new StatusTipWindow(parent);
}

void StatusTipWindow::ui_setup()
{
    UIWindow::ui_setup();
    m_tipTextLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("tipTextLabel"));
    m_tipImage = findRequiredChild<UIImageControl>(this, QStringLiteral("tipImage"));
}

void StatusTipWindow::init()
{
    overlaywindow::applyFlags(this);
    setDragMode(QGraphicsView::NoDrag);
}

void StatusTipWindow::showTip(const QString& text, bool warning, int showTimeMs)
{
    if (m_tipTextLabel) {
        m_tipTextLabel->setAdjustText(text);
        // Rounded up so that a fraction of a pixel does not cut the text: 120.3 becomes 121, and
        // the window 171 wide.
        const int textWidth = qCeil(QFontMetricsF(m_tipTextLabel->font()).horizontalAdvance(text));
        setFixSize(QSize(textWidth + kTextPadding, kHeight));
        // Starting a running QTimer begins its time again, so an earlier message's deadline cannot
        // close this one.
        m_closeTimer.start(showTimeMs);
    }
    m_warning = warning;
    if (m_tipImage)
        m_tipImage->setImagePath(warning ? kWarningIcon : kNormalIcon);
}

QString StatusTipWindow::text() const
{
    return m_tipTextLabel ? m_tipTextLabel->text() : QString();
}

void StatusTipWindow::onDelayToClose()
{
    close();
}
