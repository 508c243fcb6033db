/*
 * Draws menus from theme images on top of a classic base style, which handles everything not
 * overridden here. sizeFromContents reserves the room that drawMenuItem later fills, so the icon
 * column and the margins in the two belong together. The panel is painted by drawPrimitive, and
 * the items go over it through drawControl. The shared instance is reached through instance().
 */
#include "uicustommenustyle.h"

#include "frameimage.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

const QString kPanelImage = QStringLiteral(":/theme/menu/gui_menu_frame_background.png");
const QString kHoverImage = QStringLiteral(":/theme/menu/gui_menu_action_hover.png");
const QString kDisabledHoverImage = QStringLiteral(":/theme/menu/gui_menu_action_disablehover.png");
const QString kCheckedImage = QStringLiteral(":/theme/menu/gui_menu_action_checked.png");
const QString kArrowImage = QStringLiteral(":/theme/menu/gui_menu_secondmenu_arrow_normal.png");
const QString kArrowHoveredImage = QStringLiteral(":/theme/menu/gui_menu_secondmenu_arrow_hovered.png");

const QColor kSeparatorDark(230, 237, 242);
const QColor kSeparatorLight(249, 252, 254);
const QColor kText(51, 51, 51);
const QColor kDisabledText(168, 168, 168);

// The icon column is never narrower than this.
constexpr int kMinIconColumn = 20;

// A frame image by its first sub-frame when it carries markers, else scaled.
void drawFrameImage(QPainter* painter, const QString& path, const QRect& target)
{
    // An image that fails to load draws nothing, leaving what is already painted in view.
    const QPixmap pixmap(path);
    if (pixmap.isNull())
        return;
    if (frameimage::hasStretchInfo(pixmap))
        frameimage::drawSubFrame(painter, pixmap, 0, target);
    else
        painter->drawPixmap(target, pixmap);
}

QStyle* classicStyle()
{
    // The classic style's metrics are the ones the menus were drawn for.
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows")))
        return windows;
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

UICustomMenuStyle::UICustomMenuStyle()
    : QProxyStyle(classicStyle())
{
}

UICustomMenuStyle* UICustomMenuStyle::instance()
{
    // The QPointer turns null when the application object deletes the style, so a later call never
    // returns a dangling pointer.
    static QPointer<UICustomMenuStyle> shared;
    if (!shared && qApp) {
        // Owned by the application object, so it goes before the widgets'
        // platform does.
        shared = new UICustomMenuStyle;
        shared->setParent(qApp);
    }
    return shared;
}

int UICustomMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SubMenuOverlap)
        return QProxyStyle::pixelMetric(PM_MenuPanelWidth, option, widget) - 4;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize UICustomMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(10, 4);
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    int height = base.height() + 2;
    // A plain item without an icon is made 4 taller than one with an icon. For a base of 60 by 20
    // and icons 16 wide, the column counts as 20: the size is 95 by 26 without an icon, 95 by 22
    // with one.
    if (item->menuItemType == QStyleOptionMenuItem::Normal && item->icon.isNull())
        height += 4;
    return QSize(qMax(item->maxIconWidth, kMinIconColumn) + base.width() + 15, height);
}

void UICustomMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenu:
        painter->save();
        // The smoothing hint is set between save and restore, so it does not carry over to what is
        // painted next.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        drawFrameImage(painter, kPanelImage, option->rect);
        painter->restore();
        return;
    case PE_FrameMenu:
        // The panel image covers the whole rectangle, so no frame of the base style is drawn over
        // it.
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void UICustomMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    switch (element) {
    case CE_MenuItem:
        drawMenuItem(option, painter, widget);
        return;
    case CE_MenuScroller:
    case CE_MenuTearoff:
    case CE_MenuEmptyArea:
        // Nothing is drawn for these, so the panel painted before stays visible there.
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
}

void UICustomMenuStyle::drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item) {
        // Calls the base class by name; going through this class's own drawControl would lead
        // straight back here.
        QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
        return;
    }
    const QRect& r = item->rect;
    const int x = r.x();
    const int y = r.y();
    const int w = r.width();
    const int h = r.height();
    const QRect inner = r.adjusted(2, 2, -2, -2);
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const int iconColumn = qMax(item->maxIconWidth, kMinIconColumn);

    painter->save();
    // Painted first, so that icon, text and arrow lie on top of the highlight.
    if (selected)
        drawFrameImage(painter, enabled ? kHoverImage : kDisabledHoverImage, inner);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(kSeparatorDark);
        // In a separator 4 high, the dark line is at y + 1 and the light one right below it at y +
        // 2.
        painter->drawLine(x + 5, y + h / 2 - 1, x + w - 5, y + h / 2 - 1);
        painter->setPen(kSeparatorLight);
        painter->drawLine(x + 5, y + h / 2, x + w - 5, y + h / 2);
        painter->restore();
        return;
    }

    // visualRect mirrors the area within the item for right-to-left menus.
    const QRect iconArea = visualRect(item->direction, r, QRect(x, y, iconColumn + 4, h));
    // The item's own icon wins over the check image; a checked item with an icon shows its state
    // only through QIcon::On below.
    const QIcon icon = !item->icon.isNull() ? item->icon : (checked ? QIcon(kCheckedImage) : QIcon());
    if (!icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : (selected ? QIcon::Active : QIcon::Normal);
        const int side = pixelMetric(PM_SmallIconSize, option, widget);
        const QPixmap pixmap = icon.pixmap(QSize(side, side), mode, checked ? QIcon::On : QIcon::Off);
        // On a screen with scale factor 2, a pixmap of 32 device pixels takes up 16 units;
        // centring by the raw size would put it off the middle.
        const QSize shown = pixmap.deviceIndependentSize().toSize();
        painter->drawPixmap(alignedRect(item->direction, Qt::AlignCenter, shown, iconArea), pixmap);
    }

    QString text = item->text;
    QString shortcut;
    // Qt passes label and shortcut in one string, split by a tab: "Copy\tCtrl+C" gives "Copy" and
    // "Ctrl+C". Without a tab the shortcut stays empty and is not drawn.
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    // With an item 200 wide, a column of 20 and 50 reserved for shortcuts, the text starts 31 from
    // the left and is 111 wide.
    const QRect textRect = visualRect(
        item->direction, r, QRect(x + iconColumn + 11, y + 2, w - iconColumn - item->reservedShortcutWidth - 19, h - 4));
    const QRect shortcutRect = visualRect(
        item->direction, r,
        QRect(textRect.right() + 1, textRect.top(), inner.right() + 3 - textRect.right(), textRect.height()));
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Either flag keeps the mnemonic's ampersand out of the drawn text; they differ only in
    // whether the letter is underlined.
    flags |= styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;

    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    painter->setFont(font);
    const auto drawTexts = [&](const QPoint& offset) {
        painter->drawText(textRect.translated(offset), flags, text);
        if (!shortcut.isEmpty())
            painter->drawText(shortcutRect.translated(offset), flags, shortcut);
    };
    // The etched look is a light copy one pixel right and down, drawn first so that the real text
    // covers it. It is left out on a highlighted item.
    if (!enabled && !selected && styleHint(SH_EtchDisabledText, option, widget)) {
        painter->setPen(item->palette.light().color());
        drawTexts(QPoint(1, 1));
    }
    painter->setPen(enabled ? kText : kDisabledText);
    drawTexts(QPoint(0, 0));

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const QPixmap arrow(selected ? kArrowHoveredImage : kArrowImage);
        // For an item 24 high d is 10: the arrow starts 12 before the right edge and 7 below the
        // top, which centres an image 10 high. The image is drawn at its own size, not scaled to
        // d.
        const int d = (h - 4) / 2;
        painter->drawPixmap(x + w - d - 2, y + h / 2 - (h - 4) / 4, arrow);
    }
    painter->restore();
}
