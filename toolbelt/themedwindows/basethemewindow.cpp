/*
 * Replaces a window's built-in title bar with one built from a layout file inside the window. The
 * constructor turns the built-in bar and buttons off and builds the new bar; each resize then pins
 * it to the top and gives the remaining height to the content container. A click on the close
 * button either closes the window or, with the hide flag set, hides it and emits a signal.
 */
#include "basethemewindow.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"
#include "uiwindow_p.h"
#include "xmluibuilder.h"

#include <QResizeEvent>

TypeElement<UIBaseWindowCreator> BaseThemeWindow::s_creatorBaseThemeWindow(L"BaseThemeWindow",
                                                                           &BaseThemeWindow::creatorOfBaseThemeWindow);

namespace {

const QString kTitleBarLayout = QStringLiteral(":/layout/basethemewindowtitlebar.xml");
constexpr int kTitleBarHeight = 42;
constexpr QMargins kTitleBarMargins(8, 0, 0, 0);

} // namespace

class BaseThemeWindowPrivate : public UIWindowPrivate {
public:
    // Set once by the constructor, so later methods rely on it being there. The two controls below
    // are null when the layout lacks them, so they are checked before use.
    UIControl* titleBar = nullptr;
    UILabelControl* title = nullptr;
    UIButtonControl* closeButton = nullptr;
    bool hideOnClose = false;
};

BaseThemeWindow::BaseThemeWindow(QWidget* parent)
    : UIWindow(*new BaseThemeWindowPrivate, parent)
{
    setTitlebarHeight(0);
    setSystemButtonsHint(NoButton);
    buildTitleBar();
}

BaseThemeWindow::~BaseThemeWindow() = default;

UIBaseWindow* BaseThemeWindow::creatorOfBaseThemeWindow(UIBaseWindow* parent)
{
    return new BaseThemeWindow(parent);
}

void BaseThemeWindow::buildTitleBar()
{
    BaseThemeWindowPrivate* d = d_func();
    d->titleBar = new UIControl(realRootContainter());
    d->titleBar->setParent(realRootContainter());
    // Named, so that a control missing from its layout is logged with it.
    d->titleBar->setObjectName(QStringLiteral("themedTitleBar"));
    d->titleBar->setLayout(UIControl::HBox);
    XmlUIBuilder::createFromFile(kTitleBarLayout, d->titleBar);
    d->closeButton = findRequiredChild<UIButtonControl>(d->titleBar, QStringLiteral("closeButton"));
    d->title = findRequiredChild<UILabelControl>(d->titleBar, QStringLiteral("titleLabel"));
    if (d->closeButton) {
        d->closeButton->setToolTip(tr("close"));
        if (UIToolTip* toolTip = toolTipInstance())
            toolTip->attachWidget(d->closeButton);
        connect(d->closeButton, &UIButtonControl::clicked, this, &BaseThemeWindow::on_closeButton_clicked);
    }
    // Set after the layout has been built into the bar, so that these margins are the ones that
    // remain.
    d->titleBar->setMargins(kTitleBarMargins);
}

QString BaseThemeWindow::windowTitleText() const
{
    const UILabelControl* title = d_func()->title;
    return title ? title->text() : QString();
}

void BaseThemeWindow::setWindowTitleText(const QString& text)
{
    // Without a title label only the window's own title changes, and windowTitleText() keeps
    // returning an empty string.
    if (UILabelControl* title = d_func()->title)
        title->setText(text);
    setWindowTitle(text);
}

QMargins BaseThemeWindow::titleBarMargins() const
{
    return d_func()->titleBar->margins();
}

void BaseThemeWindow::setTitleBarMargins(const QMargins& margins)
{
    d_func()->titleBar->setMargins(margins);
}

void BaseThemeWindow::setCloseButtonHide(bool hide)
{
    d_func()->hideOnClose = hide;
}

UIControl* BaseThemeWindow::themedTitleBar() const
{
    return d_func()->titleBar;
}

UIButtonControl* BaseThemeWindow::closeButton() const
{
    return d_func()->closeButton;
}

void BaseThemeWindow::on_closeButton_clicked()
{
    if (d_func()->hideOnClose) {
        hide();
        Q_EMIT sigWindowHide();
        // Returning here keeps close() from running, so the window survives and can be shown
        // again.
        return;
    }
    close();
}

void BaseThemeWindow::resizeEvent(QResizeEvent* event)
{
    UIWindow::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    // In a window of 400 by 300 the bar takes 400 by 42, and the content starts at y = 42 with a
    // height of 258.
    d_func()->titleBar->setGeometry(QRectF(0, 0, width, kTitleBarHeight));
    rootContainter()->setGeometry(QRectF(0, kTitleBarHeight, width, height - kTitleBarHeight));
}
