/*
 * Shows the colour grid as a frameless popup beside an anchor control and passes the chosen colour
 * on. showAt stores the anchor, places the window and takes the focus, whose later loss closes it.
 * The grid's size drives the window's: each sizeChanged recomputes the window and places it again.
 * Every close passes through closeEvent, which resets the anchor button.
 */
#include "fontcolorwindow.h"

#include "fontcolorselector.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"
#include "xmluibuilder.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsView>

namespace {

const QString kLayout = QStringLiteral(":/layout/fontcolorwidow.xml");
constexpr int kAnchorGap = 6;
constexpr int kPreviewPointSize = 15;

} // namespace

FontColorWindow::FontColorWindow(QWidget* parent)
    : UIWindow(parent)
{
}

FontColorWindow::~FontColorWindow() = default;

UIBaseWindow* FontColorWindow::creatorOfFontColorWindow(UIBaseWindow* parent)
{
    return new FontColorWindow(parent);
}

FontColorWindow* FontColorWindow::create(UIBaseWindow* parent)
{
    auto* built = XmlUIBuilder::createWindowFromFile<FontColorWindow>(kLayout, parent);
    if (!built)
        return nullptr;
    // Kept for the next time: the text settings close it, and delete it with themselves.
    built->setAttribute(Qt::WA_DeleteOnClose, false);
    return built;
}

void FontColorWindow::ui_setup()
{
    UIWindow::ui_setup();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_root = findRequiredChild<UIControl>(this, QStringLiteral("rootWidget"));
    m_preview = findRequiredChild<UILabelControl>(this, QStringLiteral("prevWidget"));
    if (auto* selector = findRequiredChild<FontColorSelector>(this, QStringLiteral("colorWidget"))) {
        connect(selector, &FontColorSelector::sizeChanged, this, &FontColorWindow::onSelectorSizeChanged);
        connect(selector, &FontColorSelector::colorSelected, this, &FontColorWindow::on_colorWidget_colorSelected);
        connect(selector, &FontColorSelector::colorEnter, this, &FontColorWindow::on_colorWidget_colorEnter);
    }
}

QRect FontColorWindow::anchorRect() const
{
    if (!m_anchor)
        return QRect();
    return QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size().toSize());
}

void FontColorWindow::place()
{
    const QRect anchor = anchorRect();
    // Without an anchor, or once it has been destroyed, the window stays where it is.
    if (anchor.isNull())
        return;
    // The right edge meets the anchor's left edge. For an anchor at (500, 400) and a 250 by 150
    // window this gives (250, 244). It depends on the window's size, so it must be repeated after
    // a resize.
    move(anchor.left() - width(), anchor.top() - height() - kAnchorGap);
}

void FontColorWindow::showAt(UIControl* anchor, const QFont& font, const QColor& color)
{
    m_anchor = anchor;
    place();
    show();
    // The focus is needed because focusOutEvent is what closes the popup on a click elsewhere.
    setFocus(Qt::PopupFocusReason);
    activateWindow();
    if (m_preview) {
        m_preview->setTextColor(color);
        QFont shown(font);
        shown.setPointSize(kPreviewPointSize);
        m_preview->setFont(shown);
    }
}

void FontColorWindow::onSelectorSizeChanged(QSizeF sz)
{
    if (!m_root)
        return;
    // Adds the heights of the root's other direct children to the grid's and gives them its width.
    // A 236 by 136 grid with a 30 high preview makes 236 by 166, before the holder's margins.
    qreal height = sz.height();
    const QList<UIControl*> children = m_root->findChildren<UIControl*>(QString(), Qt::FindDirectChildrenOnly);
    for (UIControl* child : children) {
        if (child->objectName() == QLatin1String("colorWidget"))
            continue;
        height += child->size().height();
        child->setFixWidth(int(sz.width()));
    }
    QMargins outer;
    if (auto* holder = qobject_cast<UIControl*>(m_root->parentObject()))
        outer = holder->margins();
    setFixSize(QSize(int(sz.width()) + outer.left() + outer.right(), int(height) + outer.top() + outer.bottom()));
    m_root->setFixSize(QSizeF(sz.width(), height));
    place();
}

void FontColorWindow::on_colorWidget_colorEnter(QColor color)
{
    if (m_preview)
        m_preview->setTextColor(color);
}

void FontColorWindow::on_colorWidget_colorSelected(QColor color)
{
    Q_EMIT colorSelected(color);
    close();
}

void FontColorWindow::focusOutEvent(QFocusEvent* event)
{
    UIWindow::focusOutEvent(event);
    // closeEvent would uncheck the button before its own click is handled, so the popup stays open
    // while the cursor is over the anchor.
    if (m_anchor && anchorRect().contains(QCursor::pos()))
        return;
    close();
}

void FontColorWindow::closeEvent(QCloseEvent* event)
{
    // The cast gives null for a destroyed anchor or one that is not a button, and nothing is
    // unchecked then.
    if (auto* button = qobject_cast<UIButtonControl*>(m_anchor.data()))
        button->setChecked(false);
    UIWindow::closeEvent(event);
}
