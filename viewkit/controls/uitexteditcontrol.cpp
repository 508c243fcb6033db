/*
 * Lets a QTextEditEx, an ordinary widget, act as a control in a graphics scene. init() builds a
 * frame item and the editor and connects the editor's signals; after that, most of the interface
 * forwards to the editor and does nothing, or returns an empty result, when there is none. Scene
 * changes hand the editor to hostedwidget::joinView(), while changes of position, size and
 * visibility go through followControl(). The frame mirrors the editor's state: read-only, pressed
 * or focused, and hovered.
 */
#include "uitexteditcontrol.h"

#include "editmenu.h"
#include "hostedwidget.h"
#include "qtexteditex.h"
#include "uiframecontrol.h"
#include "uimenu.h"
#include "uitexteditcontrol_p.h"
#include "viewkitlog.h"

#include <QGraphicsSceneResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

TypeElement<UIControlCreator> UITextEditControl::s_creatorUITextEditControl(
    L"UITextEditControl", &UITextEditControl::creatorOfUITextEditControl);

namespace {

const QString kFrameImage = QStringLiteral(":/theme/gui_edit_frame.png");
const QString kScrollBarStyle = QStringLiteral(":/theme/css/vscrollbar.css");
// How the event filter knows the editor among the widgets it watches.
const QString kEditorName = QStringLiteral("_ObjectName_QTextEditEx");

} // namespace

UITextEditControlPrivate::~UITextEditControlPrivate()
{
    // init() creates the editor without a parent, so it is deleted here; deleting a null pointer
    // does nothing.
    delete editor;
}

UITextEditControl::UITextEditControl(QGraphicsItem* parent)
    : UIControl(*new UITextEditControlPrivate, parent)
{
    init();
}

// For derived classes that bring a larger private object. init() runs before the derived
// constructor's body, which can therefore count on the frame and the editor.
UITextEditControl::UITextEditControl(UITextEditControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UITextEditControl::~UITextEditControl() = default;

void UITextEditControl::init()
{
    UITextEditControlPrivate* d = d_func();
    // The frame has to exist before setReadOnly() below, which uses it without a null test.
    d->frame = new UIFrameControl(kFrameImage, FrameDrawer::NinePieces, this);

    auto* editor = new QTextEditEx;
    // Stored at once, because setReadOnly() and joinView() take the editor from the private
    // object.
    d->editor = editor;
    hostedwidget::setUpTextEditor(editor, kScrollBarStyle);
    editor->setAcceptDrops(true);
    editor->setFrameStyle(0);
    // eventFilter() compares this name; an editor renamed later would no longer change the frame's
    // pressed look.
    editor->setObjectName(kEditorName);
    setReadOnly(false);

    // Both objects are watched because a scroll area gets its mouse events on the viewport but its
    // focus events on the widget itself.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    connect(editor, &QTextBrowser::anchorClicked, this, &UITextEditControl::anchorClicked);
    connect(editor, &QTextEditEx::returnPressed, this, &UITextEditControl::returnPressed);
    connect(editor, &QTextEditEx::keyPressed, this, &UITextEditControl::keyPressed);
    connect(editor, &QTextEdit::textChanged, this, &UITextEditControl::textChanged);
    connect(editor, &QTextEditEx::hoverEnter, this, &UITextEditControl::on_edit_hoverEnter);
    connect(editor, &QTextEditEx::hoverLeave, this, &UITextEditControl::on_edit_hoverLeave);
    connect(editor, &QTextEditEx::contextMenu, this, &UITextEditControl::on_contextMenu);

    // Without this flag Qt does not report scene position changes, and the editor would stay
    // behind when a parent item moves.
    setFlag(ItemSendsScenePositionChanges);
    setDragFlag(NotDrag);
    setFocusPolicy(Qt::TabFocus);
    setAcceptHoverEvents(true);
    // A scene taken over from the parent during base construction is not reported to this class's
    // itemChange(), so the first join is made here.
    joinView();
}

UIControl* UITextEditControl::creatorOfUITextEditControl(UIControl* parent)
{
    return new UITextEditControl(parent);
}

void UITextEditControl::joinView()
{
    hostedwidget::joinView(this, d_func()->editor);
}

// The frame is a child item and takes the control's local rectangle; the editor is not one, so
// hostedwidget::place() is given the control itself to work from.
void UITextEditControl::followControl()
{
    hostedwidget::place(this, d_func()->editor);
    d_func()->frame->setGeometry(rect());
}

bool UITextEditControl::defaultContextMenuEnable() const
{
    return d_func()->defaultContextMenuEnable;
}

void UITextEditControl::setDefaultContextMenuEnable(bool enable)
{
    d_func()->defaultContextMenuEnable = enable;
}

bool UITextEditControl::isReadOnly() const
{
    // Also false when there is no editor, so false alone does not mean that text can be entered.
    return d_func()->editor && d_func()->editor->isReadOnly();
}

void UITextEditControl::setReadOnly(bool readOnly)
{
    const UITextEditControlPrivate* d = d_func();
    QTextEditEx* editor = d->editor;
    if (!editor)
        return;
    editor->setReadOnly(readOnly);
    // Set after QTextEdit's setReadOnly(), which replaces the interaction flags with its own
    // choice. Links answer the mouse in both modes; reaching them by keyboard is added for
    // read-only text, where the keys are not needed for editing.
    editor->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                                   | Qt::LinksAccessibleByKeyboard
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                   | Qt::LinksAccessibleByMouse | Qt::TextEditable);
    editor->setReadOnlyMirror(readOnly);
    // Read-only is shown by the frame's disabled look; the control itself stays enabled, so text
    // can still be selected and links followed.
    d->frame->setEnable(!readOnly);
}

QString UITextEditControl::frameImage() const
{
    return d_func()->frame->imagePath();
}

void UITextEditControl::setFrameImage(const QString& image)
{
    d_func()->frame->setImage(image);
}

QString UITextEditControl::plainText() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor ? editor->toPlainText() : QString();
}

void UITextEditControl::setPlainText(const QString& text)
{
    // Replaces the whole text and, as QTextEdit does, clears the undo history; insertHtml()
    // instead adds at the text cursor.
    if (QTextEditEx* editor = d_func()->editor)
        editor->setPlainText(text);
}

QString UITextEditControl::placeholderText() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor ? editor->placeholderText() : QString();
}

void UITextEditControl::setPlaceholderText(const QString& text)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setPlaceholderText(text);
}

void UITextEditControl::insertHtml(const QString& html)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->insertHtml(html);
}

QString UITextEditControl::toHtml() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor ? editor->toHtml() : QString();
}

// Keyboard focus goes to the editor widget and not to this graphics item, and hasFocus() asks the
// editor for the same reason.
void UITextEditControl::setFocus()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setFocus();
}

bool UITextEditControl::hasFocus() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor && editor->hasFocus();
}

void UITextEditControl::setTextCursor(const QTextCursor& cursor)
{
    // The way to apply a cursor obtained from textCursor(): that one is a copy, and moving it
    // leaves the editor's own cursor where it was.
    if (QTextEditEx* editor = d_func()->editor)
        editor->setTextCursor(cursor);
}

QTextCursor UITextEditControl::textCursor() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor ? editor->textCursor() : QTextCursor();
}

// The position is in the coordinates of the editor's viewport, not the control's, so with scrolled
// text it counts from the visible part.
QTextCursor UITextEditControl::cursorForPosition(const QPoint& pos) const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor ? editor->cursorForPosition(pos) : QTextCursor();
}

QTextDocument* UITextEditControl::document() const
{
    const QTextEditEx* editor = d_func()->editor;
    // Callers must allow for null here; the other getters fall back to a plain value.
    return editor ? editor->document() : nullptr;
}

void UITextEditControl::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setVerticalScrollBarPolicy(policy);
}

void UITextEditControl::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setHorizontalScrollBarPolicy(policy);
}

void UITextEditControl::setStyleSheet(const QString& styleSheet)
{
    // Replaces any sheet set earlier on the editor itself; rules to be kept must be part of the
    // new text.
    if (QTextEditEx* editor = d_func()->editor)
        editor->setStyleSheet(styleSheet);
}

void UITextEditControl::setWordWrapMode(QTextOption::WrapMode mode)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setWordWrapMode(mode);
}

void UITextEditControl::copy()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->copy();
}

void UITextEditControl::cut()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->cut();
}

void UITextEditControl::paste()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->paste();
}

void UITextEditControl::clear()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->clear();
}

void UITextEditControl::selectAll()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->selectAll();
}

void UITextEditControl::scrollToEnd()
{
    // The maximum grows with the text, so call this after adding text, not before.
    if (QTextEditEx* editor = d_func()->editor)
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
}

void UITextEditControl::scrollToTop()
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->minimum());
}

void UITextEditControl::setAcceptEnter(bool accept)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setAcceptEnter(accept);
}

bool UITextEditControl::acceptEnter() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor && editor->acceptEnter();
}

void UITextEditControl::makeCtrlEnterAsEnter(bool on)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setCtrlEnterAsEnter(on);
}

bool UITextEditControl::getCtrlEnterAsEnter() const
{
    const QTextEditEx* editor = d_func()->editor;
    return editor && editor->ctrlEnterAsEnter();
}

void UITextEditControl::setMaxLength(int length)
{
    if (QTextEditEx* editor = d_func()->editor)
        editor->setMaxLength(length);
}

int UITextEditControl::maxLength() const
{
    const QTextEditEx* editor = d_func()->editor;
    // -1 stands for no editor.
    return editor ? editor->maxLength() : -1;
}

void UITextEditControl::setBackgroundColor(QColor color)
{
    QTextEditEx* editor = d_func()->editor;
    if (!editor)
        return;
    // Each palette is copied and changed in the Base role alone, so text and selection colours
    // stay. The viewport is given the colour directly as well, because a palette set on it
    // overrides what it would inherit from the editor.
    QPalette viewportPalette = editor->viewport()->palette();
    viewportPalette.setColor(QPalette::Base, color);
    editor->viewport()->setPalette(viewportPalette);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, color);
    editor->setPalette(palette);
}

// Watches without consuming: the frame's look is updated and the event then goes on to the base
// class, whose answer is returned.
bool UITextEditControl::eventFilter(QObject* watched, QEvent* event)
{
    const UITextEditControlPrivate* d = d_func();
    QTextEditEx* editor = d->editor;
    // The name is read from the editor even when the viewport is the watched object, since the
    // viewport has an object name of its own.
    const bool isEditor = editor && (watched == editor || watched == editor->viewport())
                          && editor->objectName() == kEditorName;
    if (isEditor) {
        switch (event->type()) {
        // A press and gaining focus share one look, and either a release or losing focus ends it.
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
            d->frame->setPressed(true);
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::FocusOut:
            d->frame->setPressed(false);
            break;
        default:
            break;
        }
    }
    return UIControl::eventFilter(watched, event);
}

void UITextEditControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    followControl();
}

void UITextEditControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverEnterEvent(event);
    // The item's hover events and the editor's hover signals set the same frame state, so the
    // frame lights up whichever of the two the pointer enters.
    d_func()->frame->setHovered(true);
}

void UITextEditControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIControl::hoverLeaveEvent(event);
    d_func()->frame->setHovered(false);
}

QVariant UITextEditControl::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    // These notices arrive after the change, so followControl() reads the new position and
    // visibility; Qt ignores the value returned for them.
    case ItemScenePositionHasChanged:
    case ItemVisibleHasChanged:
        followControl();
        break;
    // Also sent when the control leaves its scene, so joinView() can run while there is no scene.
    case ItemSceneHasChanged:
        joinView();
        break;
    default:
        break;
    }
    return UIControl::itemChange(change, value);
}

void UITextEditControl::on_edit_hoverEnter()
{
    d_func()->frame->setHovered(true);
}

void UITextEditControl::on_edit_hoverLeave()
{
    d_func()->frame->setHovered(false);
}

void UITextEditControl::on_contextMenu(QContextMenuEvent* event)
{
    const UITextEditControlPrivate* d = d_func();
    QTextEditEx* editor = d->editor;
    // With the built-in menu off, the event is passed on through the contextMenu signal and no
    // menu is made here.
    if (!d->defaultContextMenuEnable) {
        Q_EMIT contextMenu(event);
        return;
    }
    if (!editor)
        return;
    // The full menu even when read-only; its rules below disable what cannot be done.
    UIMenu* menu = editmenu::create(false, this);
    if (!menu)
        return;
    // The rules are fed the state at the moment of opening; an empty read-only editor without a
    // selection passes true, false, true.
    editmenu::applyEditorRules(menu, {editor->isReadOnly(), editor->textCursor().hasSelection(),
                                      editor->document()->isEmpty()});
    menu->popup();
}

// This slot and the three after it drop the checked flag and call the public edit methods, which
// test for the editor again. Their names have the on_object_signal form that Qt can connect by
// name, so a rename may cut a connection without a compile error.
void UITextEditControl::on_inputCutAction_triggered(bool)
{
    cut();
}

void UITextEditControl::on_inputCopyAction_triggered(bool)
{
    copy();
}

void UITextEditControl::on_inputPasteAction_triggered(bool)
{
    paste();
}

void UITextEditControl::on_inputSelectAll_triggered(bool)
{
    selectAll();
}
