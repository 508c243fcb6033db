/*
 * Shows a combo box's rows in a popup window and reports which one is chosen. The window is a
 * graphics view whose scene holds a background frame with the list control on top. popup() sizes
 * and places the window, then clicks and keys store the new row in currentIndex before a signal
 * tells the combo. The combo compares currentIndex with previousIndex to see whether the choice is
 * new, and calls markAnnounced() when it has dealt with it. Storing the row must therefore come
 * before the signal.
 */
#include "uicomboboxlistwindow.h"

#include "uidefaultlistviewitem.h"
#include "uiframecontrol.h"
#include "uiinternallistcontrol.h"

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardItemModel>

namespace {

const char* const kBackgroundImage = ":/theme/gui_combobox_listwindow_background.png";
constexpr int kMinItemHeight = 24;
// The list sits this far inside the window, and the window this far from the combo.
constexpr int kInset = 2;
constexpr int kGap = 2;
constexpr int kEmptyListRows = 4;

} // namespace

class UIComboBoxListWindowPrivate {
public:
    UIInternalComboBoxControl* owner = nullptr;
    QGraphicsScene* scene = nullptr;
    UIFrameControl* background = nullptr;
    UIInternalListControl* list = nullptr;
    // Both rows are -1 for none. They differ only between a new choice and its announcement.
    int currentIndex = -1;
    int previousIndex = -1;
    // Used here to work out the window's height; the list control is not told of it.
    int itemHeight = kMinItemHeight;
    // Where the open list lies, to keep it there when the combo moves.
    bool above = false;
};

UIComboBoxListWindow::UIComboBoxListWindow(UIInternalComboBoxControl* owner)
    : m_d(std::make_unique<UIComboBoxListWindowPrivate>())
{
    UIComboBoxListWindowPrivate* d = m_d.get();
    d->owner = owner;
    setStyleSheet(QStringLiteral("QGraphicsView { border-style: none; background: transparent}"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // A press outside closes the list and goes no further: a click on the
    // combo's button must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scene = new QGraphicsScene(this);
    setScene(d->scene);
    // Background first, list second: scene items of equal z value stack in the order they were
    // added, so the list is drawn over the frame.
    d->background = new UIFrameControl(QString::fromLatin1(kBackgroundImage), FrameDrawer::NinePieces);
    d->scene->addItem(d->background);
    d->list = new UIInternalListControl;
    d->list->setObjectName(QStringLiteral("comboxlist"));
    d->scene->addItem(d->list);
    d->list->addItemPrototype(new UIDefaultListViewItem);
    // Either mouse button chooses a row.
    connect(d->list, &UIInternalListControl::leftButtonClicked, this, &UIComboBoxListWindow::on_comboxlist_itemClicked);
    connect(d->list, &UIInternalListControl::rightButtonClicked, this,
            &UIComboBoxListWindow::on_comboxlist_itemClicked);
}

UIComboBoxListWindow::~UIComboBoxListWindow()
{
    // The scene deletes the list and its model; no news of them here.
    disconnect(m_d->list, nullptr, this, nullptr);
    if (QStandardItemModel* model = m_d->list->model())
        disconnect(model, nullptr, this, nullptr);
}

UIInternalComboBoxControl* UIComboBoxListWindow::owner() const
{
    return m_d->owner;
}

UIInternalListControl* UIComboBoxListWindow::listControl() const
{
    return m_d->list;
}

void UIComboBoxListWindow::setBackgroundImage(const QString& path)
{
    m_d->background->setImage(path);
}

void UIComboBoxListWindow::setModel(QStandardItemModel* model)
{
    UIComboBoxListWindowPrivate* d = m_d.get();
    // Leaving early for the same model also keeps modelReset from being connected twice.
    if (!model || model == d->list->model())
        return;
    if (QStandardItemModel* old = d->list->model())
        disconnect(old, &QStandardItemModel::modelReset, this, &UIComboBoxListWindow::on_modelReset);
    connect(model, &QStandardItemModel::modelReset, this, &UIComboBoxListWindow::on_modelReset);
    d->list->setModel(model);
}

QStandardItemModel* UIComboBoxListWindow::model() const
{
    return m_d->list->model();
}

int UIComboBoxListWindow::currentIndex() const
{
    return m_d->currentIndex;
}

// The old row is copied even when the index stays the same. From current 2 and previous 2, setting
// 5 gives 5 and 2, a new choice; setting 5 once more gives 5 and 5, which counts as announced.
void UIComboBoxListWindow::setCurrentIndex(int index)
{
    m_d->previousIndex = m_d->currentIndex;
    m_d->currentIndex = index;
}

int UIComboBoxListWindow::previousIndex() const
{
    return m_d->previousIndex;
}

void UIComboBoxListWindow::markAnnounced()
{
    m_d->previousIndex = m_d->currentIndex;
}

// Rows at or after the insertion move down by the number inserted: with rows 1 to 2 inserted, a
// current row 3 becomes 5. A row of -1 lies before start and stays.
void UIComboBoxListWindow::rowsInserted(int start, int end)
{
    for (int* index : {&m_d->currentIndex, &m_d->previousIndex}) {
        if (*index >= start)
            *index += end - start + 1;
    }
}

// With rows 1 to 2 removed, a current row 5 becomes 3, while a current row 2 is gone and becomes
// -1.
void UIComboBoxListWindow::rowsRemoved(int start, int end)
{
    for (int* index : {&m_d->currentIndex, &m_d->previousIndex}) {
        if (*index > end)
            *index -= end - start + 1;
        else if (*index >= start)
            *index = -1;
    }
}

int UIComboBoxListWindow::itemHeight() const
{
    return m_d->itemHeight;
}

void UIComboBoxListWindow::setItemHeight(int height)
{
    m_d->itemHeight = qMax(height, kMinItemHeight);
}

// Rows 72 high make a window 76 high. With an anchor at y 100, 26 high, and the available bottom
// at 1000, 126 + 2 + 76 = 204 fits, so the window goes to y 128. With the anchor at y 950 the sum
// is 1054, so it goes above, to 950 - 2 - 76 = 872.
QRect UIComboBoxListWindow::placement(const QRect& anchor, int rowsHeight, const QRect& available, bool* above)
{
    const int height = rowsHeight + 2 * kInset;
    // Edges as lines between pixels: a rectangle's bottom edge is y + height.
    const int anchorBottom = anchor.y() + anchor.height();
    const int availableBottom = available.y() + available.height();
    const bool fitsBelow = anchorBottom + kGap + height <= availableBottom;
    if (above)
        *above = !fitsBelow;
    const int y = fitsBelow ? anchorBottom + kGap : anchor.y() - kGap - height;
    return QRect(anchor.x(), y, anchor.width(), height);
}

bool UIComboBoxListWindow::popup(const QRect& anchor, int heightLimit, QScreen* screen)
{
    UIComboBoxListWindowPrivate* d = m_d.get();
    QStandardItemModel* rows = d->list->model();
    if (!rows)
        return false;
    const int count = rows->rowCount();
    // Three rows of 24 ask for 72; an empty model still opens a list four rows high, 96. Either is
    // cut to heightLimit.
    const int rowsHeight = qMin(count > 0 ? count * d->itemHeight : kEmptyListRows * d->itemHeight, heightLimit);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen there is nothing to fit into: below it goes.
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(anchor.width(), 1 << 20));
    const QRect geometry = placement(anchor, rowsHeight, available, &d->above);
    if (screen && this->screen() != screen)
        setScreen(screen);
    setGeometry(geometry);
    show();
    // resizeEvent selects the row too, but a list reopened at its former size need not get a
    // resize event.
    d->list->selectIndex(d->currentIndex);
    return true;
}

void UIComboBoxListWindow::followAnchor(const QRect& anchor)
{
    // height() already includes the insets, so this gives the same distance as placement() without
    // counting the rows again.
    const int y = m_d->above ? anchor.y() - kGap - height() : anchor.y() + anchor.height() + kGap;
    move(anchor.x(), y);
}

// Only the sign of delta counts. From no row, down goes to row 0 and up changes nothing; from row
// 0, up goes to -1. At the last row, down keeps the target, so no signal follows.
void UIComboBoxListWindow::moveSelection(int delta)
{
    QStandardItemModel* rows = m_d->list->model();
    const int count = rows ? rows->rowCount() : 0;
    if (count == 0)
        return;
    const int current = m_d->currentIndex;
    int target = current;
    if (delta < 0 && current >= 0)
        target = current - 1;
    else if (delta > 0 && current < count - 1)
        target = current + 1;
    selectAndAnnounce(target);
}

void UIComboBoxListWindow::selectAndAnnounce(int index)
{
    const int old = m_d->currentIndex;
    // Skipped for an unchanged row, since setCurrentIndex would overwrite previousIndex and make a
    // choice still to be announced look old.
    if (index != old)
        setCurrentIndex(index);
    m_d->list->selectIndex(m_d->currentIndex);
    if (index != old)
        Q_EMIT selectedChanged(index);
}

// Stores the row even when it is the current one, which makes both indexes equal, so the combo
// sees no change. Hiding sends focusOut before the click is reported.
void UIComboBoxListWindow::on_comboxlist_itemClicked(int index)
{
    setCurrentIndex(index);
    hide();
    Q_EMIT comboxlist_itemClicked(index);
}

// The old row numbers mean nothing after a reset. Setting both to -1 leaves no difference to
// announce.
void UIComboBoxListWindow::on_modelReset()
{
    m_d->currentIndex = -1;
    m_d->previousIndex = -1;
}

bool UIComboBoxListWindow::event(QEvent* event)
{
    // A second click soon after the one that opened the list comes as a
    // double click: outside, it closes the list the same way.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A popup also receives presses made outside it, with positions relative to the window, so
        // rect() tells the two apart.
        if (!rect().contains(press->position().toPoint())) {
            hide();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void UIComboBoxListWindow::keyPressEvent(QKeyEvent* event)
{
    QStandardItemModel* rows = m_d->list->model();
    const int count = rows ? rows->rowCount() : 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a current row, Return does nothing and the list stays open.
        if (m_d->currentIndex >= 0) {
            hide();
            Q_EMIT comboxlist_itemClicked(m_d->currentIndex);
        }
        break;
    case Qt::Key_Escape:
        hide();
        break;
    case Qt::Key_Home:
        if (count > 0)
            selectAndAnnounce(0);
        break;
    case Qt::Key_End:
        if (count > 0)
            selectAndAnnounce(count - 1);
        break;
    case Qt::Key_Up:
        moveSelection(-1);
        break;
    case Qt::Key_Down:
        moveSelection(1);
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void UIComboBoxListWindow::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    UIComboBoxListWindowPrivate* d = m_d.get();
    // The scene covers exactly the window, so scene units are window pixels and nothing scrolls. A
    // window of 120 by 76 leaves the list 116 by 72.
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    d->scene->setSceneRect(area);
    d->background->setGeometry(area);
    d->list->setGeometry(area.adjusted(kInset, kInset, -kInset, -kInset));
    d->list->selectIndex(d->currentIndex);
}

// focusIn and focusOut stand for the window being shown and hidden, not for keyboard focus.
void UIComboBoxListWindow::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    Q_EMIT focusIn();
}

void UIComboBoxListWindow::hideEvent(QHideEvent* event)
{
    QGraphicsView::hideEvent(event);
    Q_EMIT focusOut();
}
