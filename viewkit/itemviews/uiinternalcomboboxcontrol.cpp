/*
 * Builds a combo box from a frame, a line edit, a drop-down button and a separate list window, and
 * keeps them in step. The button, a click on read-only text and the arrow keys drive the list
 * window, whose signals come back to on_dropDownList_clicked(), where the text is shown and the
 * change announced. The list window holds the current row; this class holds the full text of the
 * item, which the edit may show shortened. Hover, edit focus and list focus are kept as separate
 * states, and updateFrameState() turns them into the look of frame and button, so it has to follow
 * a change to one of them.
 */
#include "uiinternalcomboboxcontrol.h"

#include "uibuttoncontrol.h"
#include "uicomboboxlistwindow.h"
#include "uiframecontrol.h"
#include "uiinternalcomboboxcontrol_p.h"
#include "uilineeditcontrol.h"
#include "uitooltip.h"

#include <QGraphicsSceneResizeEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QWindow>

namespace {

const char* const kFrameImage = ":/theme/gui_combobox_bkframe.png";
const char* const kButtonImage = ":/theme/gui_combox_pushbutton.png";
constexpr qreal kButtonWidth = 29;
constexpr qreal kButtonHeight = 26;
// QLineEdit keeps this much room on either side of its text.
constexpr int kLineEditInnerMarginPx = 2;

using Private = UIInternalComboBoxControlPrivate;

} // namespace

UIInternalComboBoxControl::UIInternalComboBoxControl(QGraphicsItem* parent)
    : UIControl(*new UIInternalComboBoxControlPrivate, parent)
{
    init();
}

UIInternalComboBoxControl::UIInternalComboBoxControl(UIInternalComboBoxControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIInternalComboBoxControl::~UIInternalComboBoxControl()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    UIComboBoxListWindow* window = d->listWindow;
    // Cleared before the deletion because itemChange() tests this pointer.
    d->listWindow = nullptr;
    // Deleting an open window can still hide it, and its signals must not reach a combo that is
    // half destroyed.
    disconnect(window, nullptr, this, nullptr);
    if (QStandardItemModel* model = window->model())
        disconnect(model, nullptr, this, nullptr);
    // The window has no parent to delete it, so the combo does.
    delete window;
}

void UIInternalComboBoxControl::init()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    d->frame = new UIFrameControl(QString::fromLatin1(kFrameImage), FrameDrawer::NinePieces, this);
    d->frame->setParent(this);
    d->frame->setObjectName(QStringLiteral("frame"));

    d->lineEdit = new UILineEditControl(this);
    d->lineEdit->setParent(this);
    d->lineEdit->setObjectName(QStringLiteral("lineEdit"));
    d->lineEdit->setEnableFrame(false);
    d->lineEdit->setEditMargins(QMargins(2, 0, 2, 0));
    connect(d->lineEdit, &UILineEditControl::textEdited, this, &UIInternalComboBoxControl::on_lineEdit_textChanged);
    connect(d->lineEdit, &UILineEditControl::leftButtonClicked, this,
            &UIInternalComboBoxControl::on_editLeftButton_clicked);
    connect(d->lineEdit, &UILineEditControl::focusIn, this, &UIInternalComboBoxControl::on_lineEdit_focusIn);
    connect(d->lineEdit, &UILineEditControl::focusOut, this, &UIInternalComboBoxControl::on_lineEdit_focusOut);

    d->button = new UIButtonControl(this, FrameDrawer::NinePieces);
    d->button->setParent(this);
    d->button->setObjectName(QStringLiteral("dropDownButton"));
    d->button->setButtonStyle(UIButtonControl::ButtonCheckable);
    d->button->setFocusPolicy(Qt::ClickFocus);
    d->button->setImagePath(QString::fromLatin1(kButtonImage));
    connect(d->button, &UIButtonControl::clicked, this, &UIInternalComboBoxControl::on_dropDownList_toggle);

    d->listWindow = new UIComboBoxListWindow(this);
    connect(d->listWindow, &UIComboBoxListWindow::focusOut, this, &UIInternalComboBoxControl::on_listWindow_focusOut);
    connect(d->listWindow, &UIComboBoxListWindow::focusIn, this, &UIInternalComboBoxControl::on_listWindow_focusIn);
    connect(d->listWindow, &UIComboBoxListWindow::comboxlist_itemClicked, this,
            &UIInternalComboBoxControl::on_dropDownList_clicked);
    // A row chosen by key in the open list takes the same path as a clicked one.
    connect(d->listWindow, &UIComboBoxListWindow::selectedChanged, this,
            &UIInternalComboBoxControl::on_dropDownList_clicked);

    setDragFlag(NotDrag);
    d->lineEdit->setReadOnly(true);
    setAcceptHoverEvents(true);
    // The open list follows the combo when it moves in its scene.
    setFlag(ItemSendsScenePositionChanges);
    // relayout() reads the button's size, so it is set first.
    d->button->resize(kButtonWidth, kButtonHeight);
    relayout(size());
}

void UIInternalComboBoxControl::setCurrentItem(QStandardItem* item)
{
    if (!item)
        return;
    showItemText(item->text());
}

// Keeps the whole text apart from what the edit shows, so that a wider combo can bring back what
// was cut.
void UIInternalComboBoxControl::showItemText(const QString& text)
{
    d_func()->itemText = text;
    fitItemText();
}

// Shortens the text with an ellipsis when the edit is read-only, and offers the whole text as a
// tooltip while it is cut. An editable field gets the full text, since the user works on it.
void UIInternalComboBoxControl::fitItemText()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    QLineEdit* field = d->lineEdit->realWidget();
    QString shown = d->itemText;
    if (d->lineEdit->isReadOnly()) {
        // The field's own font may come from a style sheet applied at polish.
        field->ensurePolished();
        const QMargins margins = field->textMargins();
        const int frame =
            field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
        // The width QLineEdit really has for text: contents 100 wide, text margins of 2 on each
        // side and no frame leave 100 - 4 - 4 = 92.
        const int room = field->contentsRect().width() - margins.left() - margins.right() - frame -
                         2 * kLineEditInnerMarginPx;
        if (room > 0)
            shown = field->fontMetrics().elidedText(d->itemText, Qt::ElideRight, room);
    }
    const bool cut = shown != d->itemText;
    // A tooltip given by the layout file is left alone.
    if (cut && (toolTip().isEmpty() || d->tipShowsItemText)) {
        // Attached only on the step from whole to cut; while the text stays cut, later calls just
        // renew the tooltip.
        if (!d->tipShowsItemText) {
            if (UIToolTip* tip = toolTipInstance())
                tip->attachWidget(this);
        }
        setToolTip(d->itemText);
        d->tipShowsItemText = true;
    } else if (!cut && d->tipShowsItemText) {
        setToolTip(QString());
        d->tipShowsItemText = false;
    }
    d->lineEdit->setText(shown);
    // setText leaves the cursor at the end, which would scroll a long text so that its beginning
    // is out of sight.
    field->setCursorPosition(0);
}

void UIInternalComboBoxControl::updateFrameState()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    const bool hovered = d->hoverState == Private::Hovered;
    d->frame->setHovered(hovered);
    d->button->setHovered(hovered);
    // Focus in either the edit or the list keeps the combo looking active, so closing the list
    // changes nothing while the edit has the focus.
    if (d->editFocusState == Private::HasFocus || d->listFocusState == Private::HasFocus) {
        d->frame->setChecked(true);
        d->button->setChecked(true);
    } else {
        d->frame->setChecked(false);
        d->button->setChecked(false);
        d->button->setPressed(false);
    }
    update();
}

QRect UIInternalComboBoxControl::anchorRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size().toSize());
}

QScreen* UIInternalComboBoxControl::anchorScreen() const
{
    // The screen of the combo's window; where several screens make one
    // desktop, the one the combo lies on.
    QScreen* own = nullptr;
    if (const QGraphicsView* view = graphicsView()) {
        // A widget has no window handle before its native window exists; the primary screen then
        // stands in.
        if (const QWindow* window = view->window()->windowHandle())
            own = window->screen();
    }
    if (!own)
        own = QGuiApplication::primaryScreen();
    if (!own)
        return nullptr;
    const QPoint centre = anchorRect().center();
    // The siblings include the screen itself. A centre that lies on none of them, as with a combo
    // dragged partly off the desktop, falls back to the window's screen.
    for (QScreen* screen : own->virtualSiblings()) {
        if (screen->geometry().contains(centre))
            return screen;
    }
    return own;
}

void UIInternalComboBoxControl::on_dropDownList_toggle()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    // Sent before popup() counts the rows, so a slot can still fill the model. It is also sent
    // when the click is about to close the list.
    Q_EMIT aboutToDropDown();
    // By the list, not by the button: the button also shows the edit's
    // focus, and a click then must still open the list.
    if (d->listWindow->isVisible()) {
        // Hiding leads to on_listWindow_focusOut(), which releases the button.
        d->listWindow->hide();
        return;
    }
    if (!d->listWindow->popup(anchorRect(), d->listHeightLimit, anchorScreen())) {
        // Nothing to show: the button does not stay down.
        d->button->setChecked(false);
        updateFrameState();
    }
}

// activated goes out for each choice, currentIndexChanged only for a new one. With current and
// previous row 2, a click on 4 gives 4 and 2: the text changes and both signals are sent. A second
// click on 4 gives 4 and 4, and only activated is sent. The same holds for Return on a row the
// arrow keys have already announced.
void UIInternalComboBoxControl::on_dropDownList_clicked(int index)
{
    UIInternalComboBoxControlPrivate* d = d_func();
    UIComboBoxListWindow* window = d->listWindow;
    Q_EMIT activated(index);
    if (window->currentIndex() != window->previousIndex()) {
        QStandardItemModel* rows = window->model();
        const int current = window->currentIndex();
        // The row is read after activated, whose slots may have changed the model. With -1,
        // reached by going up from the first row, the old text stays although the change is
        // announced.
        if (rows && current >= 0 && current < rows->rowCount())
            setCurrentItem(rows->item(current));
        if (window->hasFocus())
            window->clearFocus();
        // Marked before the signal, so that a slot that makes another choice is compared with this
        // row.
        window->markAnnounced();
        Q_EMIT currentIndexChanged(index);
    }
    d->lineEdit->setFocus();
    if (!d->lineEdit->isReadOnly())
        d->lineEdit->selectAll();
}

void UIInternalComboBoxControl::on_lineEdit_textChanged(QString text)
{
    UIInternalComboBoxControlPrivate* d = d_func();
    d->itemText = text;
    // Typed text belongs to no row. Choosing the former row afterwards counts as new: row 3
    // becomes -1 on typing, and picking 3 again gives current 3 and previous -1.
    d->listWindow->setCurrentIndex(-1);
    Q_EMIT editTextChanged(text);
}

void UIInternalComboBoxControl::on_editLeftButton_clicked()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    // In an editable combo the click is for placing the cursor; only read-only text acts as a
    // second button.
    if (!d->lineEdit->isReadOnly())
        return;
    // The button was not clicked itself, so it is set down here; the toggle releases it again if
    // no list opens.
    d->button->setChecked(true);
    on_dropDownList_toggle();
}

void UIInternalComboBoxControl::on_listWindow_focusOut()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    // Released first; updateFrameState() sets it down again if the edit still has the focus.
    d->button->setChecked(false);
    d->listFocusState = Private::LostFocus;
    Q_EMIT focusOut();
    updateFrameState();
}

void UIInternalComboBoxControl::on_listWindow_focusIn()
{
    d_func()->listFocusState = Private::HasFocus;
    updateFrameState();
}

void UIInternalComboBoxControl::on_lineEdit_focusIn()
{
    UIInternalComboBoxControlPrivate* d = d_func();
    d->editFocusState = Private::HasFocus;
    d->hoverState = Private::NotHovered;
    updateFrameState();
}

void UIInternalComboBoxControl::on_lineEdit_focusOut()
{
    d_func()->editFocusState = Private::LostFocus;
    Q_EMIT focusOut();
    updateFrameState();
}

// Takes whichever rows were removed, not just the current one. Rows below a parent item are
// ignored because the indexes count top-level rows. The text in the edit stays even when its row
// is gone.
void UIInternalComboBoxControl::on_currentItem_removed(QModelIndex parent, int start, int end)
{
    // By row, not by text: another row may carry the same text.
    if (!parent.isValid())
        d_func()->listWindow->rowsRemoved(start, end);
}

void UIInternalComboBoxControl::on_currentItem_inserted(QModelIndex parent, int start, int end)
{
    if (!parent.isValid())
        d_func()->listWindow->rowsInserted(start, end);
}

// The edit takes what margins and button leave, and the button is centred in height beside it. A
// combo of 150 by 30 without margins and with a button of 29 by 26 gives an edit 121 wide and the
// button at x 121, y (30 - 26) / 2 = 2.
void UIInternalComboBoxControl::relayout(const QSizeF& size)
{
    const UIInternalComboBoxControlPrivate* d = d_func();
    const QRectF full(QPointF(0, 0), size);
    d->frame->setGeometry(full);
    const QMargins& m = d->contentMargins;
    const QSizeF button = d->button->size();
    const QRectF text = full.adjusted(m.left(), m.top(), -m.right() - button.width(), -m.bottom());
    d->lineEdit->setGeometry(text);
    d->button->setPos(text.right(), m.top() + (text.height() - button.height()) / 2);
    // The cut depends on the width, so it is worked out again. Editable text is left alone, as
    // setting it would move the user's cursor.
    if (d->lineEdit->isReadOnly() && !d->itemText.isEmpty())
        fitItemText();
}

void UIInternalComboBoxControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    relayout(event->newSize());
}

void UIInternalComboBoxControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverEnterEvent(event);
    d_func()->hoverState = Private::Hovered;
    updateFrameState();
}

void UIInternalComboBoxControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    d_func()->hoverState = Private::NotHovered;
    updateFrameState();
}

void UIInternalComboBoxControl::keyPressEvent(QKeyEvent* event)
{
    UIComboBoxListWindow* window = d_func()->listWindow;
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        UIControl::keyPressEvent(event);
        return;
    }
    // An open list is placed again first (and told so by aboutToDropDown);
    // a closed one stays closed while the keys choose the row.
    if (window->isVisible()) {
        Q_EMIT aboutToDropDown();
        window->popup(anchorRect(), d_func()->listHeightLimit, anchorScreen());
    }
    // Works on a closed list too: the selectedChanged signal that follows a move shows the row's
    // text and announces it.
    window->moveSelection(key == Qt::Key_Up ? -1 : 1);
    event->accept();
}

QVariant UIInternalComboBoxControl::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this change only because init() sets ItemSendsScenePositionChanges; it also comes
    // when a parent item moves.
    if (change == ItemScenePositionHasChanged) {
        UIComboBoxListWindow* window = d_func()->listWindow;
        if (window && window->isVisible())
            window->followAnchor(anchorRect());
    }
    return UIControl::itemChange(change, value);
}
