/*
 * Hosts a line edit widget inside a graphics proxy and draws a frame image behind it. Both
 * constructors run init, which builds the children and forwards the editor's signals as signals of
 * the control. The text lives in the editor alone, so getters and setters go straight to it and
 * nothing has to be kept in step. Hover, focus and read-only changes are passed to the frame as
 * its hovered, checked and enabled states. A change of size or of the contents rectangle leads to
 * relayout, which places the frame and the proxy. A context menu request from the editor builds a
 * menu fitted to the selection, the clipboard and the read-only state.
 */
#include "uilineeditcontrol.h"

#include "editmenu.h"
#include "editpalette.h"
#include "qlineeditex.h"
#include "uiframecontrol.h"
#include "uilineeditcontrol_p.h"
#include "uimenu.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneResizeEvent>
#include <QMimeData>

TypeElement<UIControlCreator> UILineEditControl::s_creatorUILineEditControl(
    L"UILineEditControl", &UILineEditControl::creatorOfUILineEditControl);

namespace {

const QString kFrameImage = QStringLiteral(":/theme/gui_edit_frame.png");
// What the rich chat input puts on the clipboard besides (or instead of) text.
const QString kRichClipboardFormat = QStringLiteral("MIME/TextEdit");

} // namespace

UILineEditControl::UILineEditControl(QGraphicsItem* parent)
    : UIControl(*new UILineEditControlPrivate, parent)
{
    init();
}

// For derived classes that bring a larger private record. The record reaches the base before init
// runs, so d_func() already works there.
UILineEditControl::UILineEditControl(UILineEditControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UILineEditControl::~UILineEditControl() = default;

void UILineEditControl::init()
{
    UILineEditControlPrivate* d = d_func();
    // Created before the proxy, because siblings of equal z value are painted in the order they
    // were added: the frame has to lie under the editor.
    d->frame = new UIFrameControl(kFrameImage, FrameDrawer::NinePieces, this);

    d->edit = new QLineEditEx;
    // The frame control draws the border, so the widget's own one is switched off.
    d->edit->setFrame(false);
    d->edit->setPalette(editpalette::transparentPalette());
    // The arrow stays until the editor gets the focus; on_edit_focusIn then picks the cursor.
    d->edit->setCursor(Qt::ArrowCursor);
    // Hover events of a widget arrive only with this attribute.
    d->edit->setAttribute(Qt::WA_Hover);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    d->edit->setFont(font);

    d->proxy = new QGraphicsProxyWidget(this);
    // The widget is created without a parent because a proxy embeds only top-level widgets. From
    // here on the proxy owns it.
    d->proxy->setWidget(d->edit);
    // Wide margins cannot squeeze the editor away. In a control 50 wide with 20 on each side
    // relayout asks for 10, and the proxy still gets 20.
    d->proxy->setMinimumWidth(20);

    connect(d->edit, &QLineEdit::editingFinished, this, &UILineEditControl::editingFinished);
    connect(d->edit, &QLineEdit::returnPressed, this, &UILineEditControl::returnPressed);
    // textEdited reports typing by the user only, while textChanged also follows setText. A
    // handler that writes the text back should therefore listen to textEdited.
    connect(d->edit, &QLineEdit::textEdited, this, &UILineEditControl::textEdited);
    connect(d->edit, &QLineEdit::textChanged, this, &UILineEditControl::textChanged);
    connect(d->edit, &QLineEditEx::leftButtonClicked, this, &UILineEditControl::leftButtonClicked);
    // The editor has several focusOut and focusIn signals; qOverload picks the ones without
    // arguments, which fit the slots.
    connect(d->edit, qOverload<>(&QLineEditEx::focusOut), this, &UILineEditControl::on_edit_focusOut);
    connect(d->edit, qOverload<>(&QLineEditEx::focusIn), this, &UILineEditControl::on_edit_focusIn);
    connect(d->edit, &QLineEditEx::contextMenu, this, &UILineEditControl::on_contextMenu);

    // Without this flag Qt does not tell the item that its scene position changed when an ancestor
    // moves.
    setFlag(ItemSendsScenePositionChanges);
    setDragFlag(NotDrag);
    setFocusPolicy(Qt::TabFocus);
    // The hover handlers below, which switch the frame's look, are delivered only to items that
    // accept hover events.
    setAcceptHoverEvents(true);
}

// The new control belongs to the parent item; with a null parent the caller has to delete it.
UIControl* UILineEditControl::creatorOfUILineEditControl(UIControl* parent)
{
    return new UILineEditControl(parent);
}

bool UILineEditControl::defaultContextMenuEnable() const
{
    return d_func()->defaultContextMenuEnable;
}

void UILineEditControl::setDefaultContextMenuEnable(bool enable)
{
    d_func()->defaultContextMenuEnable = enable;
}

bool UILineEditControl::isReadOnly() const
{
    return d_func()->edit->isReadOnly();
}

// Only the frame is disabled. The editor stays enabled, so its text can still be selected and
// copied.
void UILineEditControl::setReadOnly(bool readOnly)
{
    const UILineEditControlPrivate* d = d_func();
    d->edit->setReadOnly(readOnly);
    d->frame->setEnable(!readOnly);
}

QString UILineEditControl::frameImage() const
{
    return d_func()->frame->imagePath();
}

void UILineEditControl::setFrameImage(const QString& image)
{
    d_func()->frame->setImage(image);
}

QString UILineEditControl::text() const
{
    return d_func()->edit->text();
}

void UILineEditControl::setText(const QString& text)
{
    d_func()->edit->setText(text);
}

QString UILineEditControl::placeholderText() const
{
    return d_func()->edit->placeholderText();
}

void UILineEditControl::setPlaceholderText(const QString& text)
{
    d_func()->edit->setPlaceholderText(text);
}

QMargins UILineEditControl::editMargins() const
{
    return d_func()->editMargins;
}

void UILineEditControl::setEditMargins(const QMargins& margins)
{
    d_func()->editMargins = margins;
}

bool UILineEditControl::hasFocus() const
{
    return d_func()->edit->hasFocus();
}

void UILineEditControl::setFocus()
{
    d_func()->edit->setFocus();
}

QLineEdit* UILineEditControl::realWidget() const
{
    return d_func()->edit;
}

void UILineEditControl::setMaxLength(int length)
{
    d_func()->edit->setMaxLength(length);
}

void UILineEditControl::copy()
{
    d_func()->edit->copy();
}

void UILineEditControl::cut()
{
    d_func()->edit->cut();
}

void UILineEditControl::paste()
{
    d_func()->edit->paste();
}

void UILineEditControl::clear()
{
    d_func()->edit->clear();
}

void UILineEditControl::selectAll()
{
    d_func()->edit->selectAll();
}

// Hides the frame image only; the editor keeps its place and its margins.
void UILineEditControl::setEnableFrame(bool enable)
{
    UILineEditControlPrivate* d = d_func();
    d->frameEnabled = enable;
    d->frame->setVisible(enable);
}

// Changes one role in a copy of the current palette, so the text colour and the other roles
// survive. setColor without a colour group sets the role for the active, inactive and disabled
// states alike.
void UILineEditControl::setBackgroundColor(QColor color)
{
    QLineEdit* edit = d_func()->edit;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, color);
    edit->setPalette(palette);
}

void UILineEditControl::setTextColor(const QColor& color)
{
    QLineEdit* edit = d_func()->edit;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

// The frame takes the whole area and the proxy what the margins leave. With a size of 200 x 30 and
// margins 5, 2, 5, 2 the editor sits at (5, 2) and is 190 x 26.
void UILineEditControl::relayout(const QSizeF& size)
{
    const UILineEditControlPrivate* d = d_func();
    const QRectF full(QPointF(0, 0), size);
    d->frame->setGeometry(full);
    const QMargins& m = d->editMargins;
    d->proxy->setGeometry(full.adjusted(m.left(), m.top(), -m.right(), -m.bottom()));
}

bool UILineEditControl::event(QEvent* event)
{
    // A change of the contents margins leaves the size as it is and brings no resize event, so the
    // layout is redone here.
    if (event->type() == QEvent::ContentsRectChange)
        relayout(size());
    return UIControl::event(event);
}

void UILineEditControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    relayout(event->newSize());
}

void UILineEditControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverEnterEvent(event);
    d_func()->frame->setHovered(true);
}

void UILineEditControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    d_func()->frame->setHovered(false);
}

void UILineEditControl::on_edit_focusIn()
{
    const UILineEditControlPrivate* d = d_func();
    // A text cursor would promise typing, so it is shown only if the editor is writable and the
    // frame enabled. The frame is marked as checked in either case.
    const bool writable = !d->edit->isReadOnly() && d->frame->enable();
    d->edit->setCursor(writable ? Qt::IBeamCursor : Qt::ArrowCursor);
    d->frame->setChecked(true);
    // Sent last, so that receivers find the cursor and the frame already switched.
    Q_EMIT focusIn();
}

void UILineEditControl::on_edit_focusOut()
{
    const UILineEditControlPrivate* d = d_func();
    d->edit->setCursor(Qt::ArrowCursor);
    d->frame->setChecked(false);
    Q_EMIT focusOut();
}

// Builds a new menu for each request and sets its actions from the editor's state at that moment.
// The event is not used.
void UILineEditControl::on_contextMenu(QContextMenuEvent*)
{
    const UILineEditControlPrivate* d = d_func();
    if (!d->defaultContextMenuEnable)
        return;
    UIMenu* menu = editmenu::create(d->edit->isReadOnly(), this);
    if (!menu)
        return;
    // Qt copies and cuts nothing out of a password field; the menu says so.
    const bool copyable = d->edit->hasSelectedText() && d->edit->echoMode() == QLineEdit::Normal;
    editmenu::setEnabled(menu, QStringLiteral("inputCopyAction"), copyable);
    editmenu::setEnabled(menu, QStringLiteral("inputCutAction"), copyable);
    if (const QClipboard* clipboard = QApplication::clipboard()) {
        const QMimeData* data = clipboard->mimeData();
        // mimeData may be null, hence the test before the formats are asked for. Rich content
        // counts as well, since it may come without plain text.
        editmenu::setEnabled(menu, QStringLiteral("inputPasteAction"),
                         data && (data->hasText() || data->hasFormat(kRichClipboardFormat)));
    }
    editmenu::setEnabled(menu, QStringLiteral("inputSelectAll"), !d->edit->text().isEmpty());
    // Connected before popup, which would otherwise send aboutToShow with nobody listening.
    connect(menu, &QMenu::aboutToShow, this, &UILineEditControl::menuAboutToShow);
    connect(menu, &QMenu::aboutToHide, this, &UILineEditControl::menuAboutToHide);
    menu->popup();
}

// This slot and the next three carry the action names used in on_contextMenu, in the form Qt uses
// to connect slots by name. Keep both spellings alike when renaming.
void UILineEditControl::on_inputCutAction_triggered(bool)
{
    d_func()->edit->cut();
}

void UILineEditControl::on_inputCopyAction_triggered(bool)
{
    d_func()->edit->copy();
}

void UILineEditControl::on_inputPasteAction_triggered(bool)
{
    d_func()->edit->paste();
}

void UILineEditControl::on_inputSelectAll_triggered(bool)
{
    d_func()->edit->selectAll();
}
