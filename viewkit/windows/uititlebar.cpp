/*
 * Lays out and runs the bar at the top of a window: a left part with icon and title, and four
 * buttons kept in the order of ButtonClickType. Resizing the bar, setting its height or showing or
 * hiding a button leads to reLayout(), which places the buttons from the right edge and gives the
 * left part what remains. A click goes out as buttonClicked; after a maximise or restore click the
 * bar reads the window's state and swaps the two buttons if needed. The offers and the maximised
 * state are remembered separately, so either may change first.
 */
#include "uititlebar.h"

#include "uibuttoncontrol.h"
#include "uicontrol_p.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"
#include "windowsystem.h"

#include <QGraphicsSceneResizeEvent>
#include <QList>
#include <QWidget>

#include <array>

namespace {

constexpr int kDefaultHeight = 30;
constexpr QSize kButtonSize(30, 30);
// The left part keeps this much room from the buttons.
constexpr int kLeftPartGap = 10;
// The left part is this much lower than the bar.
constexpr int kLeftPartInset = 4;
constexpr int kTitleSpacing = 6;
constexpr QMargins kTitleMargins(8, 2, 0, 0);
constexpr int kTitleFontPixelSize = 14;

struct ButtonLook {
    const char* image;
    // Holds the untranslated text: QT_TRANSLATE_NOOP only marks it for translators, and the
    // constructor passes it through tr() when a bar is built.
    const char* toolTip;
};

// In the order of ButtonClickType.
const std::array<ButtonLook, 4> kButtons = {{
    {":/theme/gui_close_button.png", QT_TRANSLATE_NOOP("UITitlebar", "Close")},
    {":/theme/gui_max_button.png", QT_TRANSLATE_NOOP("UITitlebar", "Maximize")},
    {":/theme/gui_restore_button.png", QT_TRANSLATE_NOOP("UITitlebar", "Restore")},
    {":/theme/gui_min_button.png", QT_TRANSLATE_NOOP("UITitlebar", "Minimize")},
}};

} // namespace

class UITitlebarPrivate : public UIControlPrivate {
public:
    UILabelControl* title = nullptr;
    UIImageControl* icon = nullptr;
    UIControl* leftPart = nullptr;
    // The height asked for, not the item's own geometry; reLayout() aligns the buttons within it.
    int height = kDefaultHeight;
    QList<UIButtonControl*> buttons;  // close, maximize, restore, minimize
    bool maximized = false;
    // Starts true, so a first offer of true returns early and leaves the window's hint as it is.
    bool minimizeOffered = true;
    bool maximizeOffered = true;
    // Not owned. It is null until setWindow() and again once the window is destroyed;
    // reportStateCommand() then goes by the button clicked.
    QPointer<QWidget> window;
    Qt::Alignment buttonAlignment = Qt::AlignTop;
    int buttonSpacing = 0;

    // value() gives null for an index outside the list, such as 4 for User, where operator[] would
    // not allow it.
    UIButtonControl* button(UITitlebar::ButtonClickType type) const { return buttons.value(int(type)); }
};

UITitlebar::UITitlebar(QGraphicsItem* parent)
    : UIControl(*new UITitlebarPrivate, parent)
{
    UITitlebarPrivate* d = d_func();
    setAcceptHoverEvents(false);
    setPreferredHeight(kDefaultHeight);
    setDragFlag(Drag);

    // The left part is built before the buttons because their visibleChanged signal runs
    // reLayout(), which uses it.
    d->leftPart = new UIControl(this);
    d->leftPart->setParent(this);
    d->leftPart->setLayout(HBox);
    d->leftPart->setFixHeight(kDefaultHeight);
    d->leftPart->setSpacing(kTitleSpacing);
    d->leftPart->setMargins(kTitleMargins);
    d->icon = new UIImageControl(d->leftPart);
    d->icon->setParent(d->leftPart);
    // As large as its picture (or its fixed size), so the title starts
    // right after it, also when there is none.
    d->icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    d->icon->setPreferredSize(0, 0);
    d->leftPart->addItem(d->icon);
    d->title = new UILabelControl(d->leftPart);
    d->title->setParent(d->leftPart);
    d->title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->title->setFocusPolicy(Qt::ClickFocus);
    d->title->setFontSize(kTitleFontPixelSize);
    d->title->setTextColor(Qt::black);
    d->leftPart->addItem(d->title);

    // Shares its index with kButtons, so entry i gives both look and slot; a new order must be
    // made in both tables and in ButtonClickType.
    static const std::array<void (UITitlebar::*)(), 4> handlers = {
        &UITitlebar::on_closeButton_clicked, &UITitlebar::on_maximizeButton_clicked,
        &UITitlebar::on_restoreButton_clicked, &UITitlebar::on_minimizeButton_clicked};
    for (size_t i = 0; i < kButtons.size(); ++i) {
        auto* button = new UIButtonControl(this, FrameDrawer::NinePieces);
        button->setParent(this);
        connect(button, &UIButtonControl::clicked, this, handlers[i]);
        button->setToolTip(tr(kButtons[i].toolTip));
        button->setImagePath(QString::fromLatin1(kButtons[i].image));
        button->setFlag(ItemIsFocusable, false);
        button->setFocusPolicy(Qt::NoFocus);
        if (UIToolTip* toolTip = toolTipInstance())
            toolTip->attachWidget(button);
        d->buttons.append(button);
        connect(button, &QGraphicsObject::visibleChanged, this, &UITitlebar::reLayout);
        button->setFixSize(kButtonSize);
    }
    // A new bar counts as not maximised, so of the pair only Maximize shows.
    d->button(Restore)->hide();
}

UITitlebar::~UITitlebar()
{
    // The buttons go with the item after the record: no relayout for them.
    for (UIButtonControl* button : std::as_const(d_func()->buttons))
        disconnect(button, nullptr, this, nullptr);
}

UILabelControl* UITitlebar::titleLabel() const
{
    return d_func()->title;
}

UIImageControl* UITitlebar::iconControl() const
{
    return d_func()->icon;
}

UIButtonControl* UITitlebar::button(ButtonClickType type) const
{
    return d_func()->button(type);
}

int UITitlebar::titlebarHeight() const
{
    return d_func()->height;
}

// A height of 30 gives a left part of 26; at 4 or less the left part gets 0 rather than a negative
// height.
void UITitlebar::setTitlebarHeight(int height)
{
    UITitlebarPrivate* d = d_func();
    d->height = height;
    d->leftPart->setFixHeight(qMax(0, height - kLeftPartInset));
    reLayout();
}

// Hidden buttons are skipped and leave no hole. In a bar 400 wide with Close, Maximize and
// Minimize showing, each 30 wide without spacing, they start at 370, 340 and 310, and the left
// part gets 400 - (10 + 90) = 300.
void UITitlebar::reLayout()
{
    UITitlebarPrivate* d = d_func();
    qreal x = size().width();
    qreal buttonsWidth = 0;
    int visible = 0;
    for (UIButtonControl* button : std::as_const(d->buttons)) {
        if (!button->isVisible())
            continue;
        const QSizeF extent = button->preferredSize();
        qreal y = 0;
        // For a bar 40 high and a button 30 high, centring gives y = 5 and bottom alignment 10;
        // top alignment keeps 0.
        if (d->buttonAlignment & Qt::AlignVCenter)
            y = (d->height - extent.height()) / 2;
        else if (d->buttonAlignment & Qt::AlignBottom)
            y = d->height - extent.height();
        button->setGeometry(QRectF(QPointF(x - extent.width(), y), extent));
        x -= extent.width() + d->buttonSpacing;
        buttonsWidth += extent.width();
        ++visible;
    }
    // Only the gaps between buttons count: three buttons have two, a single one has none.
    if (visible > 1)
        buttonsWidth += (visible - 1) * d->buttonSpacing;
    // A bar narrower than its buttons plus the gap, such as 80 against 100, gives the left part 0
    // and not -20.
    d->leftPart->setFixWidth(qMax(0, int(size().width() - (kLeftPartGap + buttonsWidth))));
    d->leftPart->setPos(0, 0);
}

bool UITitlebar::isMaximized() const
{
    return d_func()->maximized;
}

// While maximising is not offered, only the state is kept; a later offerMaximizeButton(true) picks
// the button from it.
void UITitlebar::setMaximized(bool maximized)
{
    UITitlebarPrivate* d = d_func();
    if (d->maximized == maximized)
        return;
    d->maximized = maximized;
    if (d->maximizeOffered) {
        d->button(Maximize)->setVisible(!maximized);
        d->button(Restore)->setVisible(maximized);
    }
}

bool UITitlebar::minimizeButtonOffered() const
{
    return d_func()->minimizeOffered;
}

void UITitlebar::offerMinimizeButton(bool offered)
{
    UITitlebarPrivate* d = d_func();
    if (d->minimizeOffered == offered)
        return;
    d->minimizeOffered = offered;
    d->button(Minimize)->setVisible(offered);
    windowsystem::setWindowHint(d->window, Qt::WindowMinimizeButtonHint, offered);
}

bool UITitlebar::maximizeButtonOffered() const
{
    return d_func()->maximizeOffered;
}

void UITitlebar::offerMaximizeButton(bool offered)
{
    UITitlebarPrivate* d = d_func();
    if (d->maximizeOffered == offered)
        return;
    d->maximizeOffered = offered;
    d->button(Maximize)->setVisible(offered && !d->maximized);
    d->button(Restore)->setVisible(offered && d->maximized);
    windowsystem::setWindowHint(d->window, Qt::WindowMaximizeButtonHint, offered);
}

void UITitlebar::setWindow(QWidget* window)
{
    d_func()->window = window;
}

void UITitlebar::on_minimizeButton_clicked()
{
    Q_EMIT buttonClicked(Minimize);
}

void UITitlebar::on_maximizeButton_clicked()
{
    reportStateCommand(Maximize, true);
}

void UITitlebar::on_restoreButton_clicked()
{
    reportStateCommand(Restore, false);
}

// The emission comes first because a directly connected window changes its state during it. After
// a vetoed maximise the window is still not maximised, so setMaximized(false) changes nothing and
// Maximize stays. The parameter counts only when no window is set.
void UITitlebar::reportStateCommand(ButtonClickType type, bool maximized)
{
    Q_EMIT buttonClicked(type);
    // The receivers of the click have acted (or vetoed) by now: the window's
    // own state says which button belongs.
    if (QWidget* window = d_func()->window)
        setMaximized(window->isMaximized());
    else
        setMaximized(maximized);
}

void UITitlebar::on_closeButton_clicked()
{
    Q_EMIT buttonClicked(Close);
}

void UITitlebar::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    reLayout();
}
