/*
 * Puts a RichTextEdit widget over a control in a graphics scene, with a frame picture that
 * reflects hover, focus and read-only state. Calls on the control are handed to the widget. In the
 * other direction the widget's signals land in on_ slots, which pass mouse and key events to the
 * edit functions and from there back to the widget's default handling; for double clicks the word
 * selection is done here instead. The widget does not move with the scene by itself, so it is
 * placed anew when the control is resized, moved or shown.
 */
#include "uirichtextedit.h"

#include "editmenu.h"
#include "hostedwidget.h"
#include "richtextedit.h"
#include "richtextresources.h"
#include "texteditdefaultcopypastehandler.h"
#include "uiframecontrol.h"
#include "uimenu.h"
#include "uirichtextedit_p.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QTextDocument>

namespace {

const QString kFrameImage = QStringLiteral(":/theme/guiextend/richedit_frame.png");
const QString kScrollBarStyle = QStringLiteral(":/theme/guiextend/css/vscrollbar.css");

// Word classes of the double-click selection: a word is a run of one class.
enum class CharClass { Punctuation, Letter, Digit, Control, Space, ParagraphEnd, Object, Other };

// The tests run from special to general: digits and letters are gone by the time what is left
// below 0x7F counts as punctuation, so '_' (0x5F) is Punctuation. Cyrillic or Chinese letters are
// Other, so an unbroken run of them is one word.
CharClass classOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return CharClass::Control;
    if (u == 0x20)
        return CharClass::Space;
    if (u >= '0' && u <= '9')
        return CharClass::Digit;
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return CharClass::Letter;
    if (u < 0x7F)
        return CharClass::Punctuation;
    if (u == QChar::ParagraphSeparator)
        return CharClass::ParagraphEnd;
    if (u == QChar::ObjectReplacementCharacter)
        return CharClass::Object;
    return CharClass::Other;
}

class WordScanner {
public:
    // The count is read once and includes the paragraph end that closes the document, so a scanner
    // holds good while the text does not change.
    explicit WordScanner(const QTextDocument* doc)
        : m_doc(doc)
        , m_count(doc->characterCount())
    {
    }
    // b is a position of the document and its character has a's class.
    bool alike(int a, int b) const
    {
        // The range test covers b alone; a has to be valid already. With 6 characters, alike(5, 6)
        // and alike(0, -1) are false, which ends a scan at either end of the document.
        return b >= 0 && b < m_count && classOf(m_doc->characterAt(a)) == classOf(m_doc->characterAt(b));
    }
    // Non-breaking spaces, line separators and tabs end a word in any case.
    bool isStop(int position) const
    {
        // Non-breaking spaces and line separators have the class Other, so the class test alone
        // would let a word of Cyrillic letters run through them.
        const QChar c = m_doc->characterAt(position);
        return c == QChar::Nbsp || c == QChar::LineSeparator || c == QChar::Tabulation;
    }

private:
    const QTextDocument* m_doc;
    const int m_count;
};

} // namespace

UIRichTextEdit::UIRichTextEdit(QGraphicsItem* parent)
    : UIControl(*new UIRichTextEditPrivate, parent)
{
    init();
}

UIRichTextEdit::UIRichTextEdit(UIRichTextEditPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIRichTextEdit::~UIRichTextEdit()
{
    // The widget calls this control's handlers: it goes first, and tells
    // nothing to a control half taken down.
    if (RichTextEdit* widget = d_func()->widget) {
        widget->disconnect(this);
        delete widget;
    }
}

UIControl* UIRichTextEdit::creatorOfUIRichTextEdit(UIControl* parent)
{
    return new UIRichTextEdit(parent);
}

void UIRichTextEdit::init()
{
    richtext::initRichTextResources();
    UIRichTextEditPrivate* d = d_func();
    d->frame = new UIFrameControl(kFrameImage, FrameDrawer::NinePieces, this);

    auto* widget = new RichTextEdit(graphicsView());
    d->widget = widget;
    // This handler ends the widget's copy/paste chain. It is a Qt child of the control and asks
    // the control whether a paste is allowed.
    widget->setBaseCopyPasteHandler(new TextEditDefaultCopyPasteHandler(this));
    setUpWidget(widget);

    connect(widget, &RichTextEdit::clickedLink, this, &UIRichTextEdit::linkClicked);
    connect(widget, &RichTextEdit::htmlLinkClicked, this, &UIRichTextEdit::htmlLinkClicked);
    connect(widget, &RichTextEdit::returnPressed, this, &UIRichTextEdit::returnPressed);
    connect(widget, &QTextEdit::currentCharFormatChanged, this, &UIRichTextEdit::currentCharFormatChanged);
    connect(widget, &QTextEdit::textChanged, this, &UIRichTextEdit::textChanged);
    connect(widget, &RichTextEdit::zoomIconPressed, this, &UIRichTextEdit::zoomIconPressed);
    connect(widget, &RichTextEdit::contextMenu, this, &UIRichTextEdit::on_contextMenu);
    connect(widget, &RichTextEdit::keyPress, this, &UIRichTextEdit::on_keyPress);
    connect(widget, &RichTextEdit::mousePress, this, &UIRichTextEdit::on_mousePress);
    connect(widget, &RichTextEdit::mouseRelease, this, &UIRichTextEdit::on_mouseRelease);
    connect(widget, &RichTextEdit::mouseDoubleClick, this, &UIRichTextEdit::on_mouseDoubleClick);
    connect(widget, &RichTextEdit::mouseMove, this, &UIRichTextEdit::on_mouseMove);
    connect(widget, &RichTextEdit::hoverEnter, this, &UIRichTextEdit::on_hoverEnter);
    connect(widget, &RichTextEdit::hoverLeave, this, &UIRichTextEdit::on_hoverLeave);
    connect(widget, &RichTextEdit::focusIn, this, &UIRichTextEdit::on_focusIn);
    connect(widget, &RichTextEdit::focusOut, this, &UIRichTextEdit::on_focusOut);
    connect(widget, &QTextEdit::cursorPositionChanged, this, &UIRichTextEdit::on_cursorPositionChanged);

    setDragFlag(NotDrag);
    setFocusPolicy(Qt::TabFocus);
    // Qt reports ItemScenePositionHasChanged only to items with this flag; without it the widget
    // would stay behind when the control or a parent item moves.
    setFlag(ItemSendsScenePositionChanges);
    // With a parent that is already in a scene, the scene was set during the base constructor,
    // where this class's itemChange is not reached yet. Later scene changes are handled there.
    joinView();
}

void UIRichTextEdit::setUpWidget(RichTextEdit* widget)
{
    // The frame picture shows through its transparent base.
    hostedwidget::setUpTextEditor(widget, kScrollBarStyle);
    // A widget gets hover events only with this attribute, and the frame's hover state depends on
    // them.
    widget->setAttribute(Qt::WA_Hover);
    widget->setAcceptDrops(false);
}

// --- Placing the widget ------------------------------------------------------

void UIRichTextEdit::joinView()
{
    hostedwidget::joinView(this, d_func()->widget);
}

void UIRichTextEdit::placeWidget()
{
    const UIRichTextEditPrivate* d = d_func();
    hostedwidget::place(this, d->widget);
    if (d->frame)
        d->frame->setGeometry(rect());
}

void UIRichTextEdit::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    placeWidget();
}

QVariant UIRichTextEdit::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemVisibleHasChanged:
    case ItemScenePositionHasChanged:
        placeWidget();
        break;
    case ItemSceneHasChanged:
        joinView();
        break;
    default:
        break;
    }
    // The value goes on to the base unchanged, since for changes announced beforehand Qt applies
    // the value that is returned.
    return UIControl::itemChange(change, value);
}

void UIRichTextEdit::focusInEvent(QFocusEvent* event)
{
    // A click reaches the widget itself; Tab lands on the control and hands
    // the keys on to the widget.
    if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason)
        return;
    UIControl::focusInEvent(event);
    if (RichTextEdit* widget = d_func()->widget)
        widget->setFocus(Qt::OtherFocusReason);
}

// --- Properties ----------------------------------------------------------------

bool UIRichTextEdit::isReadOnly() const
{
    // The qualified call picks QTextEdit's own answer even if RichTextEdit declares a function of
    // that name. The default paste handler checks this result before it inserts; without a widget
    // it is false.
    const RichTextEdit* widget = d_func()->widget;
    return widget && widget->QTextEdit::isReadOnly();
}

void UIRichTextEdit::setReadOnly(bool readOnly)
{
    const UIRichTextEditPrivate* d = d_func();
    if (d->widget)
        d->widget->setReadOnly(readOnly);
    d->frame->setEnable(!readOnly);
}

QString UIRichTextEdit::frameImage() const
{
    const UIFrameControl* frame = d_func()->frame;
    return frame ? frame->imagePath() : QString();
}

void UIRichTextEdit::setFrameImage(const QString& image)
{
    if (UIFrameControl* frame = d_func()->frame)
        frame->setImage(image);
}

QString UIRichTextEdit::plainText() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget ? widget->toPlainText() : QString();
}

void UIRichTextEdit::setPlainText(const QString& text)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->setPlainText(text);
    placeWidget();
}

bool UIRichTextEdit::hasZoomIcon() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget && widget->hasZoomIcon();
}

void UIRichTextEdit::setHasZoomIcon(bool on)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->setHasZoomIcon(on);
}

bool UIRichTextEdit::tabChangesFocus() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget && widget->tabChangesFocus();
}

void UIRichTextEdit::setTabChangesFocus(bool on)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->setTabChangesFocus(on);
}

// --- Forwarding ----------------------------------------------------------------

RichTextEdit* UIRichTextEdit::realWidget() const
{
    // The pointer is borrowed: this control's destructor deletes the widget.
    return d_func()->widget;
}

UIRichTextCursor UIRichTextEdit::textCursor() const
{
    RichTextEdit* widget = d_func()->widget;
    // Without a widget the result is a null cursor, which has no document. Otherwise it is a
    // separate cursor: moving it leaves the widget's caret alone, while edits through it change
    // the document.
    return widget ? widget->richTextCursor() : UIRichTextCursor();
}

QTextDocument* UIRichTextEdit::document() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget ? widget->document() : nullptr;
}

UIRichTextCursor UIRichTextEdit::cursorForPosition(const QPoint& viewportPoint) const
{
    RichTextEdit* widget = d_func()->widget;
    return widget ? widget->cursorForPosition(viewportPoint) : UIRichTextCursor();
}

QScrollBar* UIRichTextEdit::verticalScrollBar() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget ? widget->verticalScrollBar() : nullptr;
}

void UIRichTextEdit::scrollToBottom()
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->scrollToBottom();
}

QString UIRichTextEdit::contentText() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget ? widget->contentText() : QString();
}

void UIRichTextEdit::addIntellisenseInput(TextEditAbstractIntellisenseInput* input)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->addIntellisenseInput(input);
}

void UIRichTextEdit::addCopyPasteHandler(TextEditCopyPasteHandler* handler)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->addCopyPasteHandler(handler);
}

GifPool* UIRichTextEdit::gifPool() const
{
    const RichTextEdit* widget = d_func()->widget;
    return widget ? widget->gifPool() : nullptr;
}

QPointF UIRichTextEdit::mapToContents(const QPointF& viewportPoint) const
{
    const RichTextEdit* widget = d_func()->widget;
    // Contents coordinates are viewport coordinates plus the scrolled distance: (10, 20) with a
    // scroll offset of (0, 300) gives (10, 320).
    return widget ? viewportPoint + widget->scrollOffset() : viewportPoint;
}

void UIRichTextEdit::setDefaultContextMenu(bool on)
{
    d_func()->defaultContextMenu = on;
}

void UIRichTextEdit::copy()
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->copy();
}

void UIRichTextEdit::cut()
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->cut();
}

void UIRichTextEdit::clear()
{
    clearText();
}

void UIRichTextEdit::clearText()
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->clear();
}

void UIRichTextEdit::paste()
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->paste();
}

// --- The edit menu ---------------------------------------------------------------

void UIRichTextEdit::on_contextMenu(QContextMenuEvent* event)
{
    const UIRichTextEditPrivate* d = d_func();
    // With the default menu off, the event is passed on as a signal and nothing is shown from
    // here.
    if (!d->defaultContextMenu) {
        Q_EMIT contextMenu(event);
        return;
    }
    RichTextEdit* widget = d->widget;
    if (!widget)
        return;
    // The full menu (Cut, Copy, Paste, Select all), read-only or not.
    UIMenu* menu = editmenu::create(false, this);
    if (!menu)
        return;
    // Listeners get the menu before the editor rules are applied, so entries they add are in place
    // when the rules run; the popup comes last.
    Q_EMIT aboutToShowMenu(event, menu);
    editmenu::applyEditorRules(menu, {isReadOnly(), widget->textCursor().hasSelection(), widget->document()->isEmpty()},
                               {RichTextEdit::kMimeFormat});
    menu->popup();
}

void UIRichTextEdit::on_inputCutAction_triggered(bool)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->cut();
}

void UIRichTextEdit::on_inputCopyAction_triggered(bool)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->copy();
}

void UIRichTextEdit::on_inputPasteAction_triggered(bool)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->paste();
}

void UIRichTextEdit::on_inputSelectAll_triggered(bool)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->selectAll();
}

// --- The widget's events -----------------------------------------------------------

void UIRichTextEdit::on_mousePress(QMouseEvent* ev)
{
    // The press makes a round trip: the widget signals it, this slot hands it to
    // editMousePressEvent, and that calls the widget's default handling. Releases, moves and key
    // presses go the same way.
    editMousePressEvent(ev);
}

void UIRichTextEdit::on_mouseRelease(QMouseEvent* ev)
{
    editMouseReleaseEvent(ev);
}

void UIRichTextEdit::on_mouseMove(QMouseEvent* ev)
{
    editMouseMoveEvent(ev);
}

void UIRichTextEdit::on_mouseDoubleClick(QMouseEvent* ev)
{
    // Unlike the other mouse events, this one does not return to a default handler of the widget;
    // the word selection takes its place.
    editMouseDoubleClickEvent(ev);
}

void UIRichTextEdit::on_keyPress(QKeyEvent* ev)
{
    editKeyPressEvent(ev);
}

void UIRichTextEdit::on_cursorPositionChanged()
{
    // The first argument is a fixed 0, not the position the cursor came from: a move to 12 gives
    // (0, 12). Focus changes use the same signal, with (-1, 12) on gaining and (0, -1) on losing
    // focus.
    if (const RichTextEdit* widget = d_func()->widget)
        Q_EMIT cursorPositionChanged(0, widget->textCursor().position());
}

void UIRichTextEdit::on_hoverEnter(QHoverEvent* ev)
{
    editHoverEnterEvent(ev);
    // The frame is switched here and not in editHoverEnterEvent, so its state does not depend on
    // what that function does.
    d_func()->frame->setHovered(true);
}

void UIRichTextEdit::on_hoverLeave(QHoverEvent* ev)
{
    editHoverLeaveEvent(ev);
    d_func()->frame->setHovered(false);
}

void UIRichTextEdit::on_focusIn(QFocusEvent*)
{
    const UIRichTextEditPrivate* d = d_func();
    if (!d->frame)
        return;
    // The checked state marks the frame while the widget has the focus; on_focusOut takes it back.
    d->frame->setChecked(true);
    if (d->widget)
        Q_EMIT cursorPositionChanged(-1, d->widget->textCursor().position());
}

void UIRichTextEdit::on_focusOut(QFocusEvent*)
{
    const UIRichTextEditPrivate* d = d_func();
    if (!d->frame)
        return;
    d->frame->setChecked(false);
    Q_EMIT cursorPositionChanged(0, -1);
}

void UIRichTextEdit::editMousePressEvent(QMouseEvent* ev)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->defaultMousePressEvent(ev);
}

void UIRichTextEdit::editMouseReleaseEvent(QMouseEvent* ev)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->defaultMouseReleaseEvent(ev);
}

void UIRichTextEdit::editMouseMoveEvent(QMouseEvent* ev)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->defaultMouseMoveEvent(ev);
}

void UIRichTextEdit::editKeyPressEvent(QKeyEvent* ev)
{
    if (RichTextEdit* widget = d_func()->widget)
        widget->defaultKeyPressEvent(ev);
}

void UIRichTextEdit::editHoverEnterEvent(QHoverEvent*)
{
}

void UIRichTextEdit::editHoverLeaveEvent(QHoverEvent*)
{
}

void UIRichTextEdit::editMouseDoubleClickEvent(QMouseEvent*)
{
    // Selects the run of one character class at the cursor. Between two classes the run on the
    // left is taken: in "ab cd" a cursor at 2 gives "ab". At 4 the scan goes back to 3 and forward
    // to 5 and gives "cd".
    RichTextEdit* widget = d_func()->widget;
    if (!widget)
        return;
    const WordScanner words(widget->document());
    QTextCursor c = widget->textCursor();
    const int p = c.position();
    // Every step checks that the cursor moved: the document's end stops a
    // scan however alike its last characters are.
    if (p == 0) {
        // Nothing lies left of position 0, so the anchor stays there and the selection grows to
        // the right. The step comes before the test, so a document with text gets at least one
        // character selected.
        while (c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) {
            const int i = c.position();
            if (!words.alike(i - 1, i) || words.isStop(i))
                break;
        }
    } else {
        // s walks back to the start of the run and takes the anchor along, as these moves do not
        // keep it.
        int s = p;
        // At a border between classes, one step back makes the character on the left the one to
        // match.
        if (!words.alike(p, p - 1) && c.movePosition(QTextCursor::PreviousCharacter))
            s = c.position();
        while (words.alike(s, s - 1) && !words.isStop(s) && c.movePosition(QTextCursor::PreviousCharacter))
            s = c.position();
        // The anchor stays at s while the cursor returns to p, where the scan to the right begins.
        c.setPosition(p, QTextCursor::KeepAnchor);
        // i is read back from the cursor rather than counted up, since one step over a surrogate
        // pair covers two positions.
        int i = p;
        while (words.alike(i - 1, i) && !words.isStop(i) &&
               c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor))
            i = c.position();
    }
    // Until here a copy was moved about; the widget's selection changes in one go.
    widget->setTextCursor(c);
}
