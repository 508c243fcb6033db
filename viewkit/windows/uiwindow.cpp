/*
 * Adds a title bar to the frameless base window and turns its buttons, double clicks on the
 * caption and closes from the window manager into system commands. Each command is emitted as
 * sysCommand with an event on the stack, and the window acts only if the event is still accepted
 * when the emission returns. A change of state comes back through changeEvent(), which sets the
 * bar's maximise or restore button. Both constructors must run init(), since methods such as
 * resizeEvent() and titleText() use the bar it makes.
 */
#include "uiwindow.h"

#include "uibuttoncontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"
#include "uisyscommandevent.h"
#include "uiwindow_p.h"
#include "windowsystem.h"

#include <QCloseEvent>
#include <QMouseEvent>

TypeElement<UIBaseWindowCreator> UIWindow::s_creatorUIWindow(L"UIWindow", &UIWindow::creatorOfUIWindow);

UIWindowPrivate::~UIWindowPrivate() = default;

UIWindow::UIWindow(QWidget* parent)
    : UIBaseWindow(*new UIWindowPrivate, parent)
{
    init();
}

UIWindow::UIWindow(UIWindowPrivate& d, QWidget* parent)
    : UIBaseWindow(d, parent)
{
    init();
}

UIWindow::~UIWindow() = default;

void UIWindow::init()
{
    UIWindowPrivate* d = d_func();
    // The bar is a child of the real root, not of the content container that window files build
    // into.
    auto* titlebar = new UITitlebar(realRootContainter());
    titlebar->setParent(realRootContainter());
    titlebar->setWindow(this);
    d->titlebar = titlebar;
    connect(titlebar, &UITitlebar::buttonClicked, this, &UIWindow::onTitleButtonClicked);
}

UIBaseWindow* UIWindow::creatorOfUIWindow(UIBaseWindow* parent)
{
    return new UIWindow(parent);
}

UITitlebar* UIWindow::titlebar() const
{
    return d_func()->titlebar;
}

QString UIWindow::titleText() const
{
    return d_func()->titlebar->titleLabel()->text();
}

// The text goes to two places: the label, which titleText() reads back, and the widget's title,
// which the window system shows.
void UIWindow::setTitleText(const QString& text)
{
    d_func()->titlebar->titleLabel()->setText(text);
    setWindowTitle(text);
}

QString UIWindow::titleIcon() const
{
    return d_func()->titlebar->iconControl()->imagePath();
}

void UIWindow::setTitleIcon(const QString& path)
{
    UITitlebar* titlebar = d_func()->titlebar;
    titlebar->iconControl()->setImagePath(path);
    titlebar->reLayout();
}

QSize UIWindow::titleIconSize() const
{
    return d_func()->titlebar->iconControl()->size().toSize();
}

void UIWindow::setTitleIconSize(const QSize& size)
{
    d_func()->titlebar->iconControl()->setFixSize(QSizeF(size));
}

int UIWindow::titlebarHeight() const
{
    return d_func()->titlebar->titlebarHeight();
}

void UIWindow::setTitlebarHeight(int height)
{
    d_func()->titlebar->setTitlebarHeight(height);
}

UIWindow::SystemButtonsHints UIWindow::systemButtonsHint() const
{
    return d_func()->systemButtonsHint;
}

void UIWindow::setSystemButtonsHint(SystemButtonsHints hint)
{
    d_func()->systemButtonsHint = hint;
    applySystemButtonsHint();
}

void UIWindow::applySystemButtonsHint()
{
    UIWindowPrivate* d = d_func();
    UITitlebar* titlebar = d->titlebar;
    const SystemButtonsHints hint = d->systemButtonsHint;
    if (hint != NoButton) {
        titlebar->show();
        titlebar->setTitlebarHeight(titlebar->titlebarHeight());
        titlebar->button(UITitlebar::Close)->setVisible(hint.testFlag(CloseButton));
        titlebar->offerMaximizeButton(hint.testFlag(MaxButton));
        // Withdrawing the offer also removes the window's minimise hint, so the hint must be set
        // again after this call, not before it.
        titlebar->offerMinimizeButton(hint.testFlag(MinButton));
    } else {
        titlebar->hide();
        titlebar->setTitlebarHeight(0);
    }
    // Every window can be minimised from the taskbar.
    windowsystem::setWindowHint(this, Qt::WindowMinimizeButtonHint, true);
}

void UIWindow::onTitleButtonClicked(UITitlebar::ButtonClickType click)
{
    _systemButtonClicked(click);
}

void UIWindow::_systemButtonClicked(UITitlebar::ButtonClickType type)
{
    UISysCommandEvent command(type);
    Q_EMIT sysCommand(&command);
    if (!command.accepted())
        return;
    switch (type) {
    case UITitlebar::Close:
        // close() from the program is not spontaneous, so closeEvent() does not emit sysCommand a
        // second time.
        close();
        break;
    case UITitlebar::Maximize:
        showMaximized();
        break;
    case UITitlebar::Restore:
        showNormal();
        break;
    case UITitlebar::Minimize:
        showMinimized();
        break;
    case UITitlebar::User:
        break;
    }
}

// init() does not apply the hint, so a window whose file never sets one gets its default buttons
// here.
void UIWindow::ui_setup()
{
    applySystemButtonsHint();
    UIBaseWindow::ui_setup();
}

// The area is not checked, so a press on a resize border emits captionAreaClicked too.
void UIWindow::nonClientPressed(HitArea area)
{
    UIBaseWindow::nonClientPressed(area);
    Q_EMIT captionAreaClicked();
}

void UIWindow::moveEvent(QMoveEvent* event)
{
    UIBaseWindow::moveEvent(event);
    Q_EMIT posChanged();
    // Sent with each move even when visibility is unchanged, so receivers must not take it for a
    // change.
    Q_EMIT visibleChanged(isVisible());
}

void UIWindow::resizeEvent(QResizeEvent* event)
{
    UIBaseWindow::resizeEvent(event);
    UIWindowPrivate* d = d_func();
    const UIControl* root = realRootContainter();
    const int width = root->width();
    const int height = root->height();
    const int titleHeight = d->titlebar->titlebarHeight();
    // With a root of 400 x 300 and a title height of 30, the bar gets 400 x 30 and the content 400
    // x 270 starting at y = 30. A height of 0 leaves the whole root to the content.
    d->titlebar->setGeometry(QRectF(0, 0, width, titleHeight));
    rootContainter()->setGeometry(QRectF(0, titleHeight, width, height - titleHeight));
}

void UIWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close (its button, Alt+F4) is a system command
    // like the title bar's; a close from the program is not asked about.
    if (event->spontaneous()) {
        UISysCommandEvent command(UITitlebar::Close);
        Q_EMIT sysCommand(&command);
        // A refused close ends here, so aboutToClose is emitted only for a close that was not
        // vetoed.
        if (!command.accepted()) {
            event->ignore();
            return;
        }
    }
    Q_EMIT aboutToClose();
    event->accept();
    UIBaseWindow::closeEvent(event);
}

void UIWindow::showEvent(QShowEvent* event)
{
    UIBaseWindow::showEvent(event);
    Q_EMIT visibleChanged(true);
}

void UIWindow::hideEvent(QHideEvent* event)
{
    UIBaseWindow::hideEvent(event);
    Q_EMIT visibleChanged(false);
}

// Also catches state changes that did not start at the bar, such as the window manager's; after a
// button click the bar's own update finds nothing left to do.
void UIWindow::changeEvent(QEvent* event)
{
    UIBaseWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        d_func()->titlebar->setMaximized(isMaximized());
}

void UIWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The native caption maximises and restores on a double click.
    if (event->button() == Qt::LeftButton && d_func()->systemButtonsHint.testFlag(MaxButton)
        && nonClientHitTest(viewport()->mapTo(this, event->position().toPoint())) == HitArea::Caption) {
        // The press before started a move by hand; it ends here.
        d_func()->frameDrag = UIBaseWindowPrivate::FrameDrag::None;
        // Takes the same path as the buttons, so receivers of sysCommand can veto a double click
        // as well.
        _systemButtonClicked(isMaximized() ? UITitlebar::Restore : UITitlebar::Maximize);
        event->accept();
        return;
    }
    UIBaseWindow::mouseDoubleClickEvent(event);
}
