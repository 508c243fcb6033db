/*
 * Swaps a label for a line edit in place and back again. A press, Return or onLabelClicked() leads
 * to beginEdit(), which lays an editor over the hidden label. The editor's signals, or a click on
 * the window caption, lead to on_edit_editingFinished(), which closes the editor and then copies a
 * changed text to the label. The label holds the text and its look throughout, so an editor can be
 * thrown away after each edit.
 */
#include "uieditlabelcontrol.h"

#include "bytelengthvalidator.h"
#include "uieditlabelcontrol_p.h"
#include "uiframecontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

TypeElement<UIControlCreator> UIEditLabelControl::s_creatorUIEditLabelControl(
    L"UIEditLabelControl", &UIEditLabelControl::creatorOfUIEditLabelControl);

namespace {

const QString kBackgroundImage = QStringLiteral(":/theme/gui_editlabel_background.png");
// QLineEdit's own limit, which stands for "none".
constexpr int kNoMaxLength = 32767;

// Finishing one edit label can finish another (the focus moves); those
// nested finishes return at once.
bool s_finishing = false;

// The view may be any QGraphicsView, so the signal is looked up by name at run time; connecting to
// one that does not exist would only make Qt print a warning.
bool hasCaptionSignal(const QGraphicsView* view)
{
    return view && view->metaObject()->indexOfSignal("captionAreaClicked()") >= 0;
}

} // namespace

UIEditLabelControl::UIEditLabelControl(QGraphicsItem* parent)
    : UIControl(*new UIEditLabelControlPrivate, parent)
{
    init();
}

UIEditLabelControl::UIEditLabelControl(UIEditLabelControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIEditLabelControl::~UIEditLabelControl() = default;

void UIEditLabelControl::init()
{
    UIEditLabelControlPrivate* d = d_func();
    setDragFlag(NotDrag);
    setFocusPolicy(Qt::StrongFocus);
    d->background = new UIFrameControl(kBackgroundImage, FrameDrawer::NinePieces, this);
    d->background->setAcceptHoverEvents(false);
    d->background->hide();
    d->label = new UILabelControl(this);
    d->label->setAcceptClick(false);
    d->label->setAcceptHoverEvents(false);
    // With no buttons accepted here, a press on the label falls through to this control, whose
    // mousePressEvent() opens the editor.
    d->label->setAcceptedMouseButtons(Qt::NoButton);
    d->label->setFocusPolicy(Qt::ClickFocus);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

UIControl* UIEditLabelControl::creatorOfUIEditLabelControl(UIControl* parent)
{
    return new UIEditLabelControl(parent);
}

QString UIEditLabelControl::text() const
{
    return d_func()->label->text();
}

void UIEditLabelControl::setText(const QString& text)
{
    const UIEditLabelControlPrivate* d = d_func();
    d->label->setText(text);
    if (d->editing && d->editor)
        d->editor->resize(size());
}

Qt::Alignment UIEditLabelControl::lableAlignment() const
{
    return d_func()->label->alignment();
}

void UIEditLabelControl::setLableAlignment(Qt::Alignment alignment)
{
    d_func()->label->setAlignment(alignment);
}

bool UIEditLabelControl::bold() const
{
    return d_func()->label->bold();
}

void UIEditLabelControl::setBold(bool bold)
{
    d_func()->label->setBold(bold);
}

QColor UIEditLabelControl::textColor() const
{
    return d_func()->label->textColor();
}

void UIEditLabelControl::setTextColor(const QColor& color)
{
    d_func()->label->setTextColor(color);
}

QString UIEditLabelControl::backgroundImage() const
{
    return d_func()->background->imagePath();
}

void UIEditLabelControl::setBackgroundImage(const QString& image)
{
    d_func()->background->setImage(image);
}

QFont UIEditLabelControl::font() const
{
    return d_func()->label->font();
}

void UIEditLabelControl::setFont(const QFont& font)
{
    d_func()->label->setFont(font);
    QGraphicsWidget::setFont(font);
}

int UIEditLabelControl::maxLength() const
{
    return d_func()->maxLength;
}

// The two limits exclude each other and the last call wins: setMaxLength(20) followed by
// setMaxBytes(60) leaves maxLength at -1 and only the 60 bytes in force. A value of -1 means no
// limit.
void UIEditLabelControl::setMaxLength(int length)
{
    UIEditLabelControlPrivate* d = d_func();
    d->maxLength = length;
    d->maxBytes = -1;
    applyLimits();
}

int UIEditLabelControl::maxBytes() const
{
    return d_func()->maxBytes;
}

void UIEditLabelControl::setMaxBytes(int bytes)
{
    UIEditLabelControlPrivate* d = d_func();
    d->maxBytes = bytes;
    d->maxLength = -1;
    applyLimits();
}

bool UIEditLabelControl::isEditing() const
{
    return d_func()->editing;
}

// Does nothing without an open editor; beginEdit() calls it again for each new one, so limits set
// earlier still take effect.
void UIEditLabelControl::applyLimits()
{
    const UIEditLabelControlPrivate* d = d_func();
    if (!d->editing || !d->editor)
        return;
    QLineEdit* edit = d->editor->realWidget();
    edit->setMaxLength(d->maxLength != -1 ? d->maxLength : kNoMaxLength);
    // QLineEdit does not own its validator. The old one is a child of the edit and would pile up
    // there with each change of limit; deleting null is harmless.
    delete edit->validator();
    edit->setValidator(d->maxBytes != -1 ? new ByteLengthValidator(d->maxBytes, edit) : nullptr);
}

// Tests the pointer, not the editing flag: the pointer stays set until the deferred deletion has
// run, so a request that arrives just after an edit closed is dropped as well.
void UIEditLabelControl::beginEdit()
{
    UIEditLabelControlPrivate* d = d_func();
    if (d->editor)
        return;
    d->background->hide();
    auto* editor = new UILineEditControl(this);
    d->editor = editor;
    d->editing = true;
    editor->setFocusPolicy(Qt::ClickFocus);
    // resizeEvent() keeps the background at the control's full rectangle even while it is hidden,
    // so its geometry serves as the editor's.
    editor->setGeometry(d->background->geometry());
    applyLimits();
    editor->setText(d->label->text());
    editor->setFocus();
    editor->selectAll();
    // The label's font: the control's own once `font` was set, and the
    // label's default look otherwise.
    editor->realWidget()->setFont(d->label->font());
    d->label->hide();
    // Connected only after text, focus and selection are in place, so that nothing in this set-up
    // can end the edit.
    connect(editor, &UILineEditControl::editingFinished, this, &UIEditLabelControl::on_edit_editingFinished);
    // The editor reports an unchanged text on no focus loss; leaving it
    // ends the edit all the same.
    connect(editor, &UILineEditControl::focusOut, this, &UIEditLabelControl::on_edit_editingFinished);
    connect(editor, &UILineEditControl::menuAboutToShow, this, &UIEditLabelControl::onEditMenuAboutToShow);
    connect(editor, &UILineEditControl::menuAboutToHide, this, &UIEditLabelControl::onEditMenuAboutToHide);
    QGraphicsView* view = graphicsView();
    if (hasCaptionSignal(view))
        connect(view, SIGNAL(captionAreaClicked()), this, SLOT(on_frameWindow_captionAreaClicked()));
    // Sent last, so a handler already finds isEditing() true.
    Q_EMIT clicked();
}

// Shared by finishing and cancelling; it never touches the label's text. Deletion is deferred
// because this usually runs inside a signal of the editor itself, which must outlive the call. The
// editing flag drops first, so a finish that arrives meanwhile returns early.
void UIEditLabelControl::closeEditor()
{
    UIEditLabelControlPrivate* d = d_func();
    d->editing = false;
    d->menuOpen = false;
    d->label->show();
    if (UILineEditControl* editor = d->editor) {
        // Hiding it takes its focus away; that must not finish anything.
        editor->disconnect(this);
        editor->hide();
        editor->deleteLater();
    }
    if (QGraphicsView* view = graphicsView())
        disconnect(view, nullptr, this, nullptr);
    UIControl::setFocus();
}

// Ends the edit and keeps the text. Losing focus to the editor's own context menu does not count,
// hence the menuOpen test. Going from "abc" to "abd" emits editLeft(), closes the editor, updates
// the label and emits submit(); an unchanged "abc" emits editLeft() alone.
void UIEditLabelControl::on_edit_editingFinished()
{
    UIEditLabelControlPrivate* d = d_func();
    if (s_finishing || !d->editing || !d->editor || d->menuOpen)
        return;
    QScopedValueRollback<bool> guard(s_finishing, true);
    // Read before editLeft(), so a handler of that signal cannot alter what gets submitted.
    const QString edited = d->editor->text();
    Q_EMIT editLeft();
    const bool changed = edited != d->label->text();
    closeEditor();
    if (changed) {
        // Set before submit(), so a handler that calls text() gets the new value.
        d->label->setText(edited);
        Q_EMIT submit();
    }
}

// The typed text is dropped simply by not copying it to the label.
void UIEditLabelControl::on_edit_editingCanceled()
{
    closeEditor();
}

void UIEditLabelControl::on_frameWindow_captionAreaClicked()
{
    on_edit_editingFinished();
}

void UIEditLabelControl::onEditMenuAboutToShow()
{
    d_func()->menuOpen = true;
}

void UIEditLabelControl::onEditMenuAboutToHide()
{
    d_func()->menuOpen = false;
}

void UIEditLabelControl::onLabelClicked()
{
    beginEdit();
}

// The label is inset by 3 at the sides and 2 at top and bottom: a 100 by 24 control gives it 94 by
// 20, starting at (3, 2). Background and editor take the full size.
void UIEditLabelControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    const UIEditLabelControlPrivate* d = d_func();
    const QRectF full(QPointF(0, 0), event->newSize());
    d->background->setGeometry(full);
    d->label->setGeometry(full.adjusted(3, 2, -3, -2));
    if (d->editor)
        d->editor->resize(event->newSize());
}

// The hover background stays away while an editor is visible, as it would mark the control as
// waiting for a click.
void UIEditLabelControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverEnterEvent(event);
    const UIEditLabelControlPrivate* d = d_func();
    if (d->editor && d->editor->isVisible())
        return;
    d->background->setHovered(true);
    d->background->show();
}

void UIEditLabelControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    const UIEditLabelControlPrivate* d = d_func();
    d->background->hide();
    d->background->setHovered(false);
}

void UIEditLabelControl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        beginEdit();
        break;
    case Qt::Key_Escape:
        on_edit_editingCanceled();
        break;
    default:
        UIControl::keyPressEvent(event);
        break;
    }
}

void UIEditLabelControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    UIControl::mousePressEvent(event);
    beginEdit();
    // Taken, so the scene does not move the focus away from the new editor.
    event->accept();
}
