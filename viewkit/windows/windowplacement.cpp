#include "windowplacement.h"

#include "viewkittuning.h"
#include "windowsystem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace windowplacement {

namespace {

qint64 coveredArea(const QRect& place, const QRegion& covered)
{
    qint64 area = 0;
    for (const QRect& part : covered.intersected(place))
        area += qint64(part.width()) * part.height();
    return area;
}

// Where the window may start `along` the screen: where it was asked, at
// either end of the area, and against either side of each part of what is
// in the way.
// The best place has each of its sides at one of these.
std::vector<int> starts(int wanted, int length, int areaFirst, int areaLast, const std::vector<QRect>& parts,
                        Qt::Orientation along)
{
    const bool across = along == Qt::Horizontal;
    std::vector<int> found = {wanted, areaFirst, areaLast + 1 - length};
    for (const QRect& part : parts) {
        found.push_back((across ? part.right() : part.bottom()) + 1);
        found.push_back((across ? part.left() : part.top()) - length);
    }
    std::vector<int> kept;
    for (int start : found) {
        if (start >= areaFirst && start + length - 1 <= areaLast)
            kept.push_back(start);
    }
    return kept;
}

// Whether `window` owns `widget`, through any number of windows between.
bool owns(const QWidget* window, const QWidget* widget)
{
    for (const QWidget* owner = widget->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner == window)
            return true;
    }
    return false;
}

// A shown window that a new `window` may meet: not itself nor one of its
// own, and no menu or tooltip (they come and go under the pointer).
bool isInTheWay(const QWidget* widget, const QWidget* window)
{
    if (widget == window || !widget->isVisible() || widget->isMinimized() || (window && owns(window, widget)))
        return false;
    return windowplacement::isWindowOfItsOwn(widget);
}

bool isKeptOnTop(const QWidget* widget)
{
    return widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QRect availableAreaAt(const QPoint& point, const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window's frame once it shows: frameless windows have none; a frame
// the window manager adds is known only once the window has shown.
QSize frameSizeOf(const QWidget* window)
{
    const QSize inner = window->size();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || !windowsystem::windowManagerPlacesWindows())
        return inner;
    const QSize frame = window->frameGeometry().size();
    if (frame != inner)
        return frame;
    const int allowance = viewkit::tuning::unknownWindowFramePx;
    return inner + QSize(allowance, allowance);
}

// What the program's windows kept on top cover on the screen now, by their
// shapes.
QRegion coveredOnTop(const QWidget* window)
{
    QRegion covered;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!isInTheWay(widget, window) || !isKeptOnTop(widget))
            continue;
        const QRegion shape = widget->mask();
        covered += shape.isEmpty() ? QRegion(widget->frameGeometry()) : shape.translated(widget->geometry().topLeft());
    }
    return covered;
}

// The frames of the program's other shown windows.
QRegion otherWindows(const QWidget* window)
{
    QRegion shown;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (isInTheWay(widget, window) && !isKeptOnTop(widget))
            shown += widget->frameGeometry();
    }
    return shown;
}

} // namespace

bool isWindowOfItsOwn(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    return !widget->graphicsProxyWidget() && !widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

QRect keptIn(const QRect& window, const QRect& area)
{
    QRect r = window;
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

QRect clearPlace(const QRect& wanted, const QRegion& covered, const QRect& area, const QRegion& others)
{
    if (covered.isEmpty() || area.isEmpty())
        return wanted;
    if (area.contains(wanted) && !covered.intersects(wanted) && !others.intersects(wanted))
        return wanted;
    // Each region's own parts: together they would merge where they touch.
    std::vector<QRect> parts(covered.begin(), covered.end());
    parts.insert(parts.end(), others.begin(), others.end());
    QRect best;
    // What of the windows on top, then of the others, the best place meets,
    // and how far it lies from where it was asked.
    std::tuple<qint64, qint64, qint64> bestCost(std::numeric_limits<qint64>::max(), 0, 0);
    for (int x : starts(wanted.left(), wanted.width(), area.left(), area.right(), parts, Qt::Horizontal)) {
        for (int y : starts(wanted.top(), wanted.height(), area.top(), area.bottom(), parts, Qt::Vertical)) {
            const QRect place(QPoint(x, y), wanted.size());
            const qint64 dx = x - wanted.left();
            const qint64 dy = y - wanted.top();
            const std::tuple<qint64, qint64, qint64> cost(coveredArea(place, covered), coveredArea(place, others),
                                                          dx * dx + dy * dy);
            if (cost < bestCost) {
                best = place;
                bestCost = cost;
            }
        }
    }
    return best.isNull() ? keptIn(wanted, area) : best;
}

QRect clearOf(const QWidget* window, const QRect& wanted)
{
    const QRegion covered = coveredOnTop(window);
    if (covered.isEmpty())
        return wanted;
    return clearPlace(wanted, covered, availableAreaAt(wanted.center(), window));
}

void openClear(QWidget* window, const QWidget* owner)
{
    if (!window || window->isVisible())
        return;
    const QRegion covered = coveredOnTop(window);
    if (covered.isEmpty())
        return;
    // The size it will show with, as showing would give it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QRect wanted(window->pos(), frameSizeOf(window));
    QRegion others;
    if (!window->testAttribute(Qt::WA_Moved)) {
        if (owner) {
            wanted.moveCenter(owner->window()->frameGeometry().center());
        } else {
            // Where a window manager would put it: off the program's other
            // windows too, where the room allows.
            wanted.moveCenter(windowsystem::workArea(window).center());
            others = otherWindows(window);
        }
    }
    window->move(clearPlace(wanted, covered, availableAreaAt(wanted.center(), window), others).topLeft());
}

void openFileDialogClear(QWidget* dialog, const QWidget* owner)
{
    if (!dialog)
        return;
    if (!dialog->isVisible()) {
        const QSize room = windowsystem::workArea(owner ? owner : dialog).size();
        const QSize roomy(std::min(viewkit::tuning::fileDialogWidth, room.width()),
                          std::min(viewkit::tuning::fileDialogHeight, room.height()));
        dialog->resize(dialog->sizeHint().expandedTo(roomy));
        // The list's columns after the name as wide as what they hold, and
        // the places beside it as wide as their names; Qt's file dialog
        // gives both fixed widths whatever its size.
        if (auto* list = dialog->findChild<QTreeView*>()) {
            QHeaderView* header = list->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        if (auto* places = dialog->findChild<QSplitter*>(); places && places->count() == 2) {
            const int placesWidth = std::min(viewkit::tuning::fileDialogPlacesWidth, dialog->width() / 3);
            places->setSizes({placesWidth, dialog->width() - placesWidth});
        }
    }
    openClear(dialog, owner);
}

} // namespace windowplacement
