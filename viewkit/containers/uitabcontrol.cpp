/*
 * Keeps one record per tab, each with a frame, text and icon, and lays them side by side across
 * the control. Mouse presses and arrow keys go through select, which changes the checked look and
 * the current index without a signal; the callers then emit selectChanged, so listeners already
 * find the new index in place. The hover and current indexes are positions in the same vector, so
 * insertion and removal must shift both. Widths come from tabWidth for both relayout and tabAt,
 * which keeps what is drawn and what is hit in agreement.
 */
#include "uitabcontrol.h"

#include "ninepatchimageitem.h"
#include "uicontrol_p.h"
#include "uiframecontrol.h"
#include "uitooltip.h"

#include <QFont>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPixmap>
#include <QtMath>

#include <memory>
#include <vector>

TypeElement<UIControlCreator> UITabControl::s_creatorUITabControl(L"UITabControl",
                                                                  &UITabControl::creatorOfUITabControl);

namespace {

const char* const kDefaultTabImage = ":/theme/gui_tab_frame.png";
constexpr int kDefaultFontPixelSize = 14;
constexpr int kFontSizeWithoutTabs = 12;
constexpr int kIconTextGap = 4;
constexpr int kTabPadding = 8;
// Sub-frames of a tab icon strip: the normal look, and the current tab's.
constexpr int kIconNormalSubFrame = 0;
constexpr int kIconSelectedSubFrame = 2;

} // namespace

// Holds what one tab needs. The text and icon are child items of the frame, so deleting the frame
// in the destructor removes them too, and erasing the record takes the whole tab off the control.
struct TabRecord {
    UIFrameControl* frame = nullptr;  // owns the text and the icon
    QGraphicsSimpleTextItem* text = nullptr;
    NinePatchImageItem* icon = nullptr;
    QString normalIcon;
    QString selectedIcon;
    QString toolTip;

    ~TabRecord() { delete frame; }
};

class UITabControlPrivate : public UIControlPrivate {
public:
    // The records are held by pointer, so a TabRecord stays at its address when the vector grows
    // or shifts.
    std::vector<std::unique_ptr<TabRecord>> tabs;
    int currentIndex = -1;
    int hoverIndex = -1;
    QString tabImage = QString::fromLatin1(kDefaultTabImage);

    // Gives null for an index outside the row, including the -1 that stands for no tab, so callers
    // can pass currentIndex or hoverIndex unchecked.
    TabRecord* tab(int index) const
    {
        return index >= 0 && index < int(tabs.size()) ? tabs[size_t(index)].get() : nullptr;
    }
    int count() const { return int(tabs.size()); }
};

namespace {

// Sets the picture and sub-frame for one state. With only a normal icon, the selected state loads
// that same picture at sub-frame 2; with no path at all, the icon gets an empty pixmap.
void showIcon(TabRecord* tab, bool selected)
{
    // A tab given one icon shows it in both states, at the state's sub-frame
    // when it is a strip.
    const QString& path = selected && !tab->selectedIcon.isEmpty() ? tab->selectedIcon : tab->normalIcon;
    tab->icon->setSubIdx(selected ? kIconSelectedSubFrame : kIconNormalSubFrame);
    tab->icon->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
}

} // namespace

UITabControl::UITabControl(QGraphicsItem* parent)
    : UIControl(*new UITabControlPrivate, parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setDragFlag(NotDrag);
    setFocusPolicy(Qt::StrongFocus);
    // Needed for sceneEventFilter to see the hover events of the tab frames.
    setFiltersChildEvents(true);
}

UITabControl::~UITabControl() = default;

UIControl* UITabControl::creatorOfUITabControl(UIControl* parent)
{
    return new UITabControl(parent);
}

// Builds the tab in its normal look and puts it in the row without selecting it, even when it is
// the first; callers such as setData select afterwards.
int UITabControl::insertItem(int index, QString text, QString icoPath, QString toolTip)
{
    UITabControlPrivate* d = d_func();
    const int count = d->count();
    if (index < 0 || index > count)
        index = count;

    auto tab = std::make_unique<TabRecord>();
    tab->frame = new UIFrameControl(d->tabImage, FrameDrawer::NinePieces, this);
    // The frame takes no mouse buttons, so a press on a tab reaches the control's own
    // mousePressEvent.
    tab->frame->setAcceptedMouseButtons(Qt::NoButton);
    tab->text = new QGraphicsSimpleTextItem(text, tab->frame);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(kDefaultFontPixelSize);
    tab->text->setFont(font);
    tab->icon = new NinePatchImageItem(tab->frame);
    // "a.png|b.png" gives a.png as the normal icon and b.png as the selected one; "a.png" alone
    // leaves the second empty, and showIcon then falls back to the first.
    const QStringList icons = icoPath.split(QLatin1Char('|'));
    tab->normalIcon = icons.value(0);
    tab->selectedIcon = icons.value(1);
    tab->toolTip = toolTip;
    showIcon(tab.get(), false);
    // A tab with a tooltip shows it through the toolkit's tooltip; its frame
    // then takes the hover events, which the control watches (below).
    if (!toolTip.isEmpty()) {
        tab->frame->setToolTip(toolTip);
        if (UIToolTip* service = toolTipInstance())
            service->attachWidget(tab->frame);
    }

    d->tabs.insert(d->tabs.begin() + index, std::move(tab));
    // Tabs at or after the place move one to the right. With tab 1 current, an insertion at 0 or 1
    // makes it 2; an index of -1 is never shifted, as the place is at least 0.
    if (d->currentIndex >= index)
        ++d->currentIndex;
    if (d->hoverIndex >= index)
        ++d->hoverIndex;
    relayout(size());
    return d->count();
}

void UITabControl::removeTab(int index)
{
    UITabControlPrivate* d = d_func();
    if (!d->tab(index))
        return;
    // This is noted before the indexes change, since the second half of the method depends on it.
    // With tab 2 current, removing tab 0 makes the current index 1 and emits nothing.
    const bool wasCurrent = index == d->currentIndex;
    if (d->hoverIndex == index)
        d->hoverIndex = -1;
    else if (d->hoverIndex > index)
        --d->hoverIndex;
    if (d->currentIndex > index)
        --d->currentIndex;
    d->tabs.erase(d->tabs.begin() + index);
    if (wasCurrent) {
        // The first tab takes over, with its checked look, and callers hear
        // of it so that their page follows.
        d->currentIndex = -1;
        // The index was reset to -1 first because the old number may now name a different tab,
        // which select would uncheck. When the last tab has gone, select(0) refuses and the index
        // stays -1, which the signal below then reports.
        select(0);
    }
    if (d->tabs.empty()) {
        d->currentIndex = -1;
        d->hoverIndex = -1;
    }
    relayout(size());
    if (wasCurrent)
        Q_EMIT selectChanged(d->currentIndex);
}

// Moves the checked look and icon to another tab and returns false if nothing was done. It emits
// no signal; that is left to the caller. Index 0 is accepted even when it is already current,
// while other repeats are refused.
bool UITabControl::select(int index)
{
    UITabControlPrivate* d = d_func();
    if (index < 0 || (index == d->currentIndex && index != 0) || index >= d->count())
        return false;
    if (TabRecord* old = d->tab(d->currentIndex)) {
        old->frame->setChecked(false);
        showIcon(old, false);
    }
    d->currentIndex = index;
    TabRecord* tab = d->tab(index);
    tab->frame->setChecked(true);
    showIcon(tab, true);
    if (d->hoverIndex == index)
        d->hoverIndex = -1;
    // The two states may use icons of different widths, which changes where the icon and text go.
    relayout(size());
    return true;
}

void UITabControl::setCurrentIndex(int index)
{
    select(index);
    Q_EMIT selectChanged(index);
}

int UITabControl::currentIndex() const
{
    return d_func()->currentIndex;
}

int UITabControl::tabCount() const
{
    return d_func()->count();
}

void UITabControl::setTabImage(const QString& path)
{
    UITabControlPrivate* d = d_func();
    // The path is kept as well, because insertItem uses it for the frames of later tabs.
    d->tabImage = path;
    for (const auto& tab : d->tabs)
        tab->frame->setImage(path);
}

QString UITabControl::tabImage() const
{
    return d_func()->tabImage;
}

QString UITabControl::itemText(int index) const
{
    const TabRecord* tab = d_func()->tab(index);
    return tab ? tab->text->text() : QString();
}

void UITabControl::setItemText(int index, const QString& text)
{
    if (TabRecord* tab = d_func()->tab(index))
        tab->text->setText(text);
}

QColor UITabControl::itemTextColor(int index) const
{
    const TabRecord* tab = d_func()->tab(index);
    return tab ? tab->text->brush().color() : QColor();
}

void UITabControl::setItemTextColor(int index, const QColor& color)
{
    if (TabRecord* tab = d_func()->tab(index)) {
        // The existing brush is copied and only its colour changed, so its style is kept.
        QBrush brush = tab->text->brush();
        brush.setColor(color);
        tab->text->setBrush(brush);
    }
}

// Changes only the tabs now in the row; one inserted later starts with the default size of 14
// pixels.
void UITabControl::setFontSize(int pixelSize)
{
    for (const auto& tab : d_func()->tabs) {
        QFont font = tab->text->font();
        font.setPixelSize(pixelSize);
        tab->text->setFont(font);
    }
}

int UITabControl::fontSize() const
{
    const TabRecord* first = d_func()->tab(0);
    // The first tab answers for the whole row.
    return first ? first->text->font().pixelSize() : kFontSizeWithoutTabs;
}

void UITabControl::setData(const QList<QVariant>& data)
{
    for (const QVariant& entry : data) {
        const QVariantMap map = entry.toMap();
        insertItem(-1, map.value(QStringLiteral("text")).toString(), map.value(QStringLiteral("imagePath")).toString(),
                   map.value(QStringLiteral("toolTip")).toString());
    }
    select(0);
    Q_EMIT selectChanged(0);
}

// Whole pixels per tab, rounded down, or 0 for an empty row: 100 pixels and 3 tabs give 33.
int UITabControl::tabWidth(qreal width) const
{
    const int count = d_func()->count();
    return count > 0 ? int(width) / count : 0;
}

int UITabControl::tabAt(const QPointF& pos) const
{
    const int count = d_func()->count();
    if (count == 0 || pos.x() < 0)
        return -1;
    // The same whole-pixel widths as the layout: the last tab takes the rest.
    const int width = tabWidth(size().width());
    // With fewer pixels than tabs the common width is 0, which must not be divided by. The layout
    // then gives the last tab all the room, so it is the one hit.
    if (width <= 0)
        return count - 1;
    // At 100 pixels and 3 tabs, x = 99 gives 99 / 33 = 3, which is capped to tab 2, the one that
    // holds the spare pixel.
    return qMin(int(pos.x()) / width, count - 1);
}

UIFrameControl* UITabControl::tabFrame(int index) const
{
    const TabRecord* tab = d_func()->tab(index);
    return tab ? tab->frame : nullptr;
}

// Places the frames, then the icon and text inside each. The size is a parameter so that
// resizeEvent can hand in the new one from its event.
void UITabControl::relayout(const QSizeF& size)
{
    UITabControlPrivate* d = d_func();
    const int count = d->count();
    if (count == 0)
        return;
    const int width = tabWidth(size.width());
    const qreal height = size.height();
    for (int k = 0; k < count; ++k) {
        TabRecord* tab = d->tabs[size_t(k)].get();
        const qreal x = k * width;
        // The last tab takes what the rounding left: 100 pixels and 3 tabs give widths of 33, 33
        // and 34.
        const qreal w = k < count - 1 ? width : size.width() - x;
        tab->frame->setGeometry(QRectF(x, 0, w, height));

        const int textWidth = qCeil(tab->text->boundingRect().width());
        const qreal textHeight = tab->text->boundingRect().height();
        // An item without a picture has no size (not a negative one).
        const QSizeF iconSize = tab->icon->size().expandedTo(QSizeF(0, 0));
        const qreal iconWidth = iconSize.width();
        const qreal iconHeight = iconSize.height();
        // Too narrow for both: the text is hidden and the icon centred alone. A 16 pixel icon and
        // a 40 pixel text need more than 64 pixels.
        if (w <= iconWidth + textWidth + kTabPadding) {
            tab->icon->setPos((w - iconWidth) / 2, (height - iconHeight) / 2);
            tab->text->hide();
            continue;
        }
        // For a 100 pixel tab with a 16 pixel icon and a 40 pixel text, 44 are free: the icon goes
        // to x = 22 and the text to 16 + 22 + 4 = 42. Without an icon the gap is dropped and the
        // text is centred.
        const qreal free = w - iconWidth - textWidth;
        tab->icon->setPos(free / 2, (height - iconHeight) / 2);
        const qreal gap = qFuzzyIsNull(iconWidth) ? 0 : kIconTextGap;
        tab->text->setPos(int(iconWidth + free / 2 + gap), int((height - textHeight) / 2));
        // Shows the text again after an earlier, narrower layout hid it.
        tab->text->show();
    }
}

// Moves the hovered look from one tab to another, with -1 for none. Repeats return early, since
// each mouse move ends up here.
void UITabControl::setHoverIndex(int index)
{
    UITabControlPrivate* d = d_func();
    if (index == d->hoverIndex)
        return;
    if (TabRecord* old = d->tab(d->hoverIndex))
        old->frame->setHovered(false);
    d->hoverIndex = index;
    if (TabRecord* tab = d->tab(index))
        tab->frame->setHovered(true);
}

void UITabControl::moveBy(int step)
{
    UITabControlPrivate* d = d_func();
    // Stops at the ends of the row without wrapping. From tab 0 a step of -1 stays at 0 and is
    // reported as a click on the current tab; with none current, either step leads to tab 0. The
    // row must not be empty, or the upper bound would be -1, below the lower; both callers check
    // this.
    const int target = qBound(0, d->currentIndex + step, d->count() - 1);
    if (target == d->currentIndex) {
        Q_EMIT clickedOnSelectedItem(d->currentIndex);
        return;
    }
    select(target);
    Q_EMIT selectChanged(d->currentIndex);
}

void UITabControl::on_item_clicked(UIFrameControl* item)
{
    if (d_func()->count() > 0)
        moveBy(item ? 1 : -1);
}

void UITabControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    relayout(event->newSize());
}

void UITabControl::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setHoverIndex(tabAt(event->pos()));
    UIControl::hoverMoveEvent(event);
}

bool UITabControl::sceneEventFilter(QGraphicsItem* watched, QEvent* event)
{
    // A tab frame that shows a tooltip accepts hover events itself, and the
    // scene sends the moves to it alone; the hovered look follows them here.
    if (watched != this && (event->type() == QEvent::GraphicsSceneHoverEnter
                            || event->type() == QEvent::GraphicsSceneHoverMove)) {
        const auto* hover = static_cast<QGraphicsSceneHoverEvent*>(event);
        // The position goes through scene coordinates because the event's own position is relative
        // to the frame, while tabAt expects a point of the control.
        setHoverIndex(tabAt(mapFromScene(hover->scenePos())));
    }
    // The event is only observed; returning false lets the frame still receive it, as its tooltip
    // needs.
    return false;
}

void UITabControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    setHoverIndex(-1);
    UIControl::hoverLeaveEvent(event);
}

void UITabControl::keyPressEvent(QKeyEvent* event)
{
    // An empty row leaves the keys to the base class, which also keeps moveBy from running without
    // tabs.
    if (d_func()->count() == 0) {
        UIControl::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveBy(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveBy(1);
        break;
    default:
        UIControl::keyPressEvent(event);
        break;
    }
}

void UITabControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UITabControlPrivate* d = d_func();
    const int hit = tabAt(event->pos());
    if (hit < 0)
        return;
    // A press on the current tab gets its own signal and no selectChanged, so listeners can tell
    // it from a switch.
    if (hit == d->currentIndex) {
        Q_EMIT clickedOnSelectedItem(d->currentIndex);
        return;
    }
    select(hit);
    Q_EMIT selectChanged(d->currentIndex);
}
