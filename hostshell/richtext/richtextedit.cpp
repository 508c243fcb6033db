/*
 * Text widget whose mouse, key, menu and hover events are mainly reported as signals; the usual
 * reactions wait in the default...Event methods until one is called. Typed and composed text
 * passes the insert limits, copy and paste go through a chain of handlers, and document changes
 * are passed to the inputs. Edits, scrolling and resizing request an animation pass, which a timer
 * carries out for the visible blocks. Removing text starts another timer that tells the picture
 * pool which names are still in use.
 */
#include "richtextedit.h"

#include "defaultintellisenseinput.h"
#include "gifpool.h"
#include "guitextimageobject.h"
#include "guitextobject.h"
#include "richtexteditmouseevent.h"
#include "richtextformat.h"
#include "richtextresources.h"
#include "richtexttuning.h"
#include "texteditcopypastehandler.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDrag>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

const QString RichTextEdit::kMimeFormat = QStringLiteral("MIME/TextEdit");

class RichTextEditPrivate {
public:
    GifPool gifPool;
    QTimer* deleteTimer = nullptr;     // child of the widget
    QTimer* animationTimer = nullptr;  // child of the widget
    InsertLimits limits;
    QTextCharFormat defaultCharFormat;
    bool ctrlEnterSubmits = true;
    bool dragPossible = false;
    // True while the inputs are being told of a change, so that an edit made by one of them is not
    // dispatched again.
    bool dispatchRunning = false;
    bool readOnly = false;
    bool needsAnimationPass = true;
    bool inputHandled = false;
    DefaultIntellisenseInput defaultInput;
    QList<TextEditAbstractIntellisenseInput*> inputs;   // not owned
    TextEditCopyPasteHandler* baseHandler = nullptr;
    QList<TextEditCopyPasteHandler*> handlers;          // not owned, head first
    // Corrected for scrolling caused by the press itself; on_link_clicked uses it to find the
    // link's format.
    QPoint lastPressPosition;
    QPoint dragStartPosition;
    QString placeholderText;
    bool acceptReturn = true;
    // A bit mask of the kScrollFlag values; -1 has every bit set, so both horizontal resets are
    // on.
    int scrollFlags = -1;
    // Object under the mouse at the last notification, 0 for none; kept so that the object left
    // can be told.
    unsigned hoveredObjectId = 0;
    int hoveredObjectType = richtext::FirstTextObjectType;
    GuiTextImageObject* imageObject = nullptr;  // child of the widget
};

namespace {

constexpr int kScrollFlagReleaseResetsHorizontal = 1;
constexpr int kScrollFlagBottomResetsHorizontal = 2;

bool isCellObjectType(int type)
{
    return type == richtext::TableObjectType || type == richtext::TableCellObjectType;
}

// The typed text a key press inserts, if any.
QString typedText(const QKeyEvent* ev)
{
    const QString text = ev->text();
    // Shortcuts are not typed text. Keys such as Backspace or Tab carry a control character and
    // are left out by the loop, so they go to the base class's handling.
    if (text.isEmpty() || (ev->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return QString();
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return text;
}

} // namespace

RichTextEdit::RichTextEdit(QWidget* parent)
    : QTextBrowser(parent)
    , m_d(std::make_unique<RichTextEditPrivate>())
{
    // Must exist before on_edit_documentLayoutChanged is called below, which registers it with the
    // layout.
    m_d->imageObject = new GuiTextImageObject(this);
    m_d->deleteTimer = new QTimer(this);
    m_d->deleteTimer->setObjectName(QStringLiteral("deleteTimer"));
    m_d->animationTimer = new QTimer(this);
    m_d->animationTimer->setObjectName(QStringLiteral("animationTimer"));

    // A click on a link then emits anchorClicked without the browser loading the target.
    setOpenLinks(false);
    setOpenExternalLinks(true);
    setReadOnly(false);
    m_d->deleteTimer->setSingleShot(true);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptRichText(false);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);

    connect(this, &QTextBrowser::anchorClicked, this, &RichTextEdit::on_link_clicked);
    connect(m_d->deleteTimer, &QTimer::timeout, this, &RichTextEdit::on_delayDeleteGif);
    connect(m_d->animationTimer, &QTimer::timeout, this, &RichTextEdit::on_updateGif);
    m_d->animationTimer->start(richtext::tuning::kAnimationPeriodMs);

    QTextDocument* doc = document();
    connect(doc, &QTextDocument::contentsChange, this, &RichTextEdit::on_edit_contentsChange);
    connect(doc, &QTextDocument::contentsChanged, this, &RichTextEdit::on_edit_contentsChanged);
    connect(doc, &QTextDocument::documentLayoutChanged, this, &RichTextEdit::on_edit_documentLayoutChanged);
    // The signal announces later layouts; the layout already in place gets its picture handler by
    // this direct call.
    on_edit_documentLayoutChanged();
    connectVerticalScrollBar();
    m_d->scrollFlags = -1;
}

RichTextEdit::~RichTextEdit()
{
    // Nothing of the document or the scroll bar reaches the slots while the
    // base classes take them down after the private record is gone.
    document()->disconnect(this);
    verticalScrollBar()->disconnect(this);
    // The layout must not call the image object while the widget goes.
    if (QAbstractTextDocumentLayout* layout = document()->documentLayout())
        layout->unregisterHandler(richtext::PictureObjectType, m_d->imageObject);
}

void RichTextEdit::connectVerticalScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // The unique connection keeps a repeated call from making the slot run twice per change.
    connect(bar, &QScrollBar::valueChanged, this, &RichTextEdit::on_scrollbar_valueChanged, Qt::UniqueConnection);
    // Queued, so the slot runs after the destruction is over and can look for a replacement bar.
    connect(bar, &QObject::destroyed, this, &RichTextEdit::on_vertical_scrollbar_destroy,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

// --- State -------------------------------------------------------------

void RichTextEdit::setReadOnly(bool readOnly)
{
    QTextBrowser::setReadOnly(readOnly);
    m_d->readOnly = readOnly;
    // Set after the base call, which installs interaction flags of its own. Read-only text can
    // still be selected with the mouse and its links followed.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                Qt::LinksAccessibleByKeyboard);
    else
        setTextInteractionFlags(Qt::TextEditable | Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                Qt::LinksAccessibleByMouse);
}

bool RichTextEdit::isOwnReadOnly() const
{
    return m_d->readOnly;
}

void RichTextEdit::clear()
{
    // The document is emptied before the pool and before the signal on which the text objects
    // delete their items, so no text refers to them by then.
    QTextEdit::clear();
    m_d->gifPool.clear();
    Q_EMIT textEditCleared();
}

GifPool* RichTextEdit::gifPool() const
{
    return &m_d->gifPool;
}

GuiTextImageObject* RichTextEdit::imageObject() const
{
    return m_d->imageObject;
}

QTextCharFormat RichTextEdit::defaultCharFormat() const
{
    return m_d->defaultCharFormat;
}

UIRichTextCursor RichTextEdit::richTextCursor()
{
    UIRichTextCursor cursor(this, textCursor());
    cursor.setGifPool(&m_d->gifPool);
    return cursor;
}

int RichTextEdit::documentPositionAt(const QPoint& viewportPoint) const
{
    // The layout works in document coordinates, so the vertical scroll is added: y 40 with the
    // view scrolled by 200 is 240.
    const QPointF point(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    // One past the character hit, because a cursor's character format is that of the character
    // before it. A hit on character 4 gives 5, and charFormat() there describes character 4. -1
    // means that nothing lies exactly under the point.
    return hit == -1 ? -1 : hit + 1;
}

UIRichTextCursor RichTextEdit::cursorForPosition(const QPoint& viewportPoint)
{
    QTextCursor cursor;
    const int position = documentPositionAt(viewportPoint);
    if (position == -1) {
        // Beside the text the base class finds the nearest position instead.
        cursor = QTextEdit::cursorForPosition(viewportPoint);
    } else {
        cursor = QTextCursor(document());
        // The last cursor position is one below the character count, as the count includes the
        // final paragraph end: "ab" counts 3 and ends at position 2.
        cursor.setPosition(qMin(position, document()->characterCount() - 1));
    }
    UIRichTextCursor rich(this, cursor);
    rich.setGifPool(&m_d->gifPool);
    return rich;
}

QPoint RichTextEdit::scrollOffset() const
{
    const QScrollBar* h = horizontalScrollBar();
    const QScrollBar* v = verticalScrollBar();
    int x = 0;
    // Measured from the right edge in a right-to-left widget: a maximum of 100 and a value of 30
    // give 70.
    if (h)
        x = isRightToLeft() ? h->maximum() - h->value() : h->value();
    return QPoint(x, v ? v->value() : 0);
}

void RichTextEdit::scrollToBottom()
{
    // Requested here as well, because a bar already at its maximum sends no valueChanged.
    m_d->needsAnimationPass = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    if (m_d->scrollFlags & kScrollFlagBottomResetsHorizontal)
        horizontalScrollBar()->setValue(0);
}

QString RichTextEdit::contentText() const
{
    const QTextDocument* doc = document();
    const int count = doc->characterCount() - 1;  // the final paragraph end stays out
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QChar c = doc->characterAt(i);
        if (c != QChar::ObjectReplacementCharacter) {
            text.append(c);
            continue;
        }
        for (TextEditAbstractIntellisenseInput* input : m_d->inputs) {
            bool handled = false;
            // The inputs get the cursor position after the object, one more than its index. The
            // first that reports it as handled supplies the text; an object that none handles adds
            // nothing.
            const QString objectText = input->objectText(i + 1, &handled);
            if (handled) {
                text.append(objectText);
                break;
            }
        }
    }
    return text;
}

// --- Chains ------------------------------------------------------------

void RichTextEdit::setBaseCopyPasteHandler(TextEditCopyPasteHandler* handler)
{
    m_d->baseHandler = handler;
    // Put in the list as well, so that the base handler serves as the head while no other is
    // added.
    m_d->handlers.append(handler);
}

void RichTextEdit::addCopyPasteHandler(TextEditCopyPasteHandler* handler)
{
    // Every added handler ends in the base one. With base B, adding X gives X, B; adding Y then
    // relinks X to Y, giving X, Y, B.
    handler->setNextHandler(m_d->baseHandler);
    // A list holding just the base handler is emptied, so the new handler becomes the head and B
    // is reached through its next link.
    if (m_d->handlers.size() == 1 && m_d->handlers.first() == m_d->baseHandler)
        m_d->handlers.clear();
    else if (!m_d->handlers.isEmpty())
        m_d->handlers.last()->setNextHandler(handler);
    m_d->handlers.append(handler);
}

TextEditCopyPasteHandler* RichTextEdit::firstCopyPasteHandler() const
{
    return m_d->handlers.isEmpty() ? nullptr : m_d->handlers.first();
}

void RichTextEdit::addIntellisenseInput(TextEditAbstractIntellisenseInput* input)
{
    // The former last input is linked to the new one, which in turn leads to the plain-text input,
    // so that one stays at the end of the chain.
    if (!m_d->inputs.isEmpty())
        m_d->inputs.last()->setNextInput(input);
    m_d->inputs.append(input);
    input->setNextInput(&m_d->defaultInput);
}

void RichTextEdit::insertTextThroughInputs(const QString& text, UIRichTextCursor& cursor,
                                           const QTextCharFormat& format)
{
    // The plain-text input ends every chain: without inputs of its own the
    // widget still inserts the text.
    TextEditAbstractIntellisenseInput* first = m_d->inputs.isEmpty() ? &m_d->defaultInput : m_d->inputs.first();
    first->insertText(text, cursor, format);
}

// --- Limits and options ----------------------------------------------------

void RichTextEdit::setInsertLimits(const InsertLimits& limits)
{
    m_d->limits = limits;
}

bool RichTextEdit::applyInsertLimits(QString& text, const QTextCursor& at) const
{
    if (!m_d->limits.isActive())
        return false;
    // The selection is replaced by the text: it does not count as kept.
    const TextMeasure kept = TextMeasure::of(document()->toPlainText()) - TextMeasure::of(at.selectedText());
    return m_d->limits.apply(kept, text);
}

void RichTextEdit::setPlaceholderText(const QString& text)
{
    m_d->placeholderText = text;
    viewport()->update();
}

QString RichTextEdit::placeholderText() const
{
    return m_d->placeholderText;
}

void RichTextEdit::setCtrlEnterSubmits(bool on)
{
    m_d->ctrlEnterSubmits = on;
}

// --- Events: signals only ------------------------------------------------

bool RichTextEdit::event(QEvent* e)
{
    // Hover events have no handler of their own in the base class, so they are sent to the two
    // methods from here and still go on to the base.
    if (e->type() == QEvent::HoverEnter)
        hoverEnterEvent(static_cast<QHoverEvent*>(e));
    else if (e->type() == QEvent::HoverLeave)
        hoverLeaveEvent(static_cast<QHoverEvent*>(e));

    if (e->type() == QEvent::KeyPress && tabChangesFocus()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        auto* view = qobject_cast<QGraphicsView*>(window());
        // Applies when the widget's window is itself a graphics view that is not embedded in
        // another scene; otherwise Tab is handled by the base class.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && view && view->scene() &&
            !view->graphicsProxyWidget()) {
            // Tab moves between the controls of the scene around the widget.
            view->setFocus();
            return QCoreApplication::sendEvent(view->scene(), e);
        }
    }
    return QTextBrowser::event(e);
}

void RichTextEdit::hoverEnterEvent(QHoverEvent* ev)
{
    Q_EMIT hoverEnter(ev);
}

void RichTextEdit::hoverLeaveEvent(QHoverEvent* ev)
{
    // Evaluated again on leaving, so that an icon drawn as hovered returns to normal.
    updateZoomIconHover(ev->position().toPoint());
    Q_EMIT hoverLeave(ev);
}

void RichTextEdit::mousePressEvent(QMouseEvent* ev)
{
    Q_EMIT mousePress(ev);
}

void RichTextEdit::mouseReleaseEvent(QMouseEvent* ev)
{
    Q_EMIT mouseRelease(ev);
}

void RichTextEdit::mouseDoubleClickEvent(QMouseEvent* ev)
{
    Q_EMIT mouseDoubleClick(ev);
}

void RichTextEdit::mouseMoveEvent(QMouseEvent* ev)
{
    Q_EMIT mouseMove(ev);
}

void RichTextEdit::keyPressEvent(QKeyEvent* ev)
{
    Q_EMIT keyPress(ev);
}

void RichTextEdit::contextMenuEvent(QContextMenuEvent* ev)
{
    // Accepted before the signal, so the event does not travel on to the parent widget.
    ev->accept();
    Q_EMIT contextMenu(ev);
}

void RichTextEdit::wheelEvent(QWheelEvent* ev)
{
    // An exact match: Ctrl together with another modifier goes to the base class.
    if (ev->modifiers() == Qt::ControlModifier) {
        ev->accept();  // no zooming
        return;
    }
    QTextBrowser::wheelEvent(ev);
}

void RichTextEdit::focusInEvent(QFocusEvent* ev)
{
    QTextBrowser::focusInEvent(ev);
    Q_EMIT focusIn(ev);
    // The placeholder of an editable widget depends on the focus, so both focus changes repaint.
    viewport()->update();
}

void RichTextEdit::focusOutEvent(QFocusEvent* ev)
{
    QTextBrowser::focusOutEvent(ev);
    Q_EMIT focusOut(ev);
    viewport()->update();
}

// --- Default handling ----------------------------------------------------

void RichTextEdit::defaultMousePressEvent(QMouseEvent* ev)
{
    const QPoint point = ev->position().toPoint();
    // Done before the base press, which may scroll and so move the icon away from the point.
    handleZoomIconPress(point);
    const QPoint offsetBefore = scrollOffset();
    QTextBrowser::mousePressEvent(ev);

    if (!textCursor().hasSelection()) {
        const UIRichTextCursor under = cursorForPosition(point);
        const QTextCharFormat format = under.charFormat();
        // A plain click on an unlinked picture selects it, which makes it possible to drag it. The
        // position lies after the picture, so for a picture at character 4 the selection runs from
        // 4 to 5.
        if (format.isImageFormat() && !format.isAnchor() && under.position() > 0) {
            QTextCursor picture = textCursor();
            picture.setPosition(under.position() - 1);
            picture.setPosition(under.position(), QTextCursor::KeepAnchor);
            setTextCursor(picture);
        }
    }
    if (ev->buttons() & Qt::LeftButton)
        m_d->dragStartPosition = point;
    // Read after the picture was selected, so a press on a picture can begin a drag at once.
    m_d->dragPossible = textCursor().hasSelection();

    const QPoint scrolled = scrollOffset() - offsetBefore;
    // If the press scrolled the view down by 30, what was pressed at y 100 now stands at y 70.
    // Without the correction the text objects would be asked about the wrong place.
    RichTextEditMouseEvent corrected(*ev, ev->position() - QPointF(scrolled));
    m_d->lastPressPosition = corrected.position().toPoint();
    notifyTextObjects(&corrected);
}

void RichTextEdit::defaultMouseReleaseEvent(QMouseEvent* ev)
{
    QTextBrowser::mouseReleaseEvent(ev);
    notifyTextObjects(ev);
    if (m_d->scrollFlags & kScrollFlagReleaseResetsHorizontal)
        horizontalScrollBar()->setValue(0);
}

void RichTextEdit::defaultMouseMoveEvent(QMouseEvent* ev)
{
    const QPoint point = ev->position().toPoint();
    // While a drag is possible, the base class does not see the move and so cannot change the
    // selection that is to be dragged.
    if (!m_d->dragPossible) {
        QTextBrowser::mouseMoveEvent(ev);
    } else if ((ev->buttons() & Qt::LeftButton) &&
               (point - m_d->dragStartPosition).manhattanLength() > QApplication::startDragDistance()) {
        // Moves shorter than the platform's drag distance do not count as a drag. The call returns
        // when the drag has ended.
        startDrag();
        ev->accept();
    }
    notifyTextObjects(ev);
    updateZoomIconHover(point);
}

void RichTextEdit::defaultKeyPressEvent(QKeyEvent* ev)
{
    const bool isReturn = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
    if (!isReturn) {
        const QString text = typedText(ev);
        // insertTypedText takes just the text that a limit changes; the rest goes to the base
        // class as a normal key press.
        if (!text.isEmpty() && !m_d->readOnly && insertTypedText(text)) {
            ev->accept();
            return;
        }
        QTextBrowser::keyPressEvent(ev);
        return;
    }
    if (m_d->readOnly || !m_d->acceptReturn) {
        // Left unaccepted, so that a parent widget may use the key.
        ev->ignore();
        return;
    }
    const Qt::KeyboardModifiers modifiers = ev->modifiers();
    // Shift always breaks the line; Ctrl+Return submits when that is the
    // rule, Return alone when it is not.
    const bool submits = (modifiers & Qt::ShiftModifier)     ? false
                         : (modifiers & Qt::ControlModifier) ? m_d->ctrlEnterSubmits
                                                             : !m_d->ctrlEnterSubmits;
    if (submits) {
        ev->accept();
        Q_EMIT returnPressed();
        return;
    }
    // A line break is subject to the limits like other text; one that is refused is swallowed
    // here.
    if (insertTypedText(QStringLiteral("\n"))) {
        ev->accept();
        return;
    }
    // Sent without modifiers, since the base class treats Shift+Return as a line separator inside
    // the paragraph; stripped, it starts a new paragraph as a plain Return does.
    QKeyEvent plain(ev->type(), ev->key(), Qt::NoModifier, ev->text(), ev->isAutoRepeat(), ev->count());
    QTextBrowser::keyPressEvent(&plain);
    // The copy was what the base class answered, so its result is carried back to the real event.
    ev->setAccepted(plain.isAccepted());
}

// A typed text that the limits shorten is inserted here, shortened (or not
// at all); true when the key is handled so. Unlimited text goes on to the
// base handling.
bool RichTextEdit::insertTypedText(const QString& text)
{
    QString allowed = text;
    // Both tests are needed, as a rule can report that it took effect and still leave the text
    // unchanged.
    if (!applyInsertLimits(allowed, textCursor()) || allowed == text)
        return false;
    // With nothing left to insert, the key still counts as handled and the selection stays.
    if (!allowed.isEmpty()) {
        QTextCursor cursor = textCursor();
        cursor.insertText(allowed);
        setTextCursor(cursor);
    }
    return true;
}

void RichTextEdit::inputMethodEvent(QInputMethodEvent* ev)
{
    QString commit = ev->commitString();
    // Preedit text and commits that fit go to the base class untouched.
    if (commit.isEmpty() || m_d->readOnly || !applyInsertLimits(commit, textCursor()) ||
        commit == ev->commitString()) {
        QTextBrowser::inputMethodEvent(ev);
        return;
    }
    // The event is rebuilt with the shortened commit text; preedit, attributes and replacement
    // range are kept, so the composition itself goes on as before.
    QInputMethodEvent limited(ev->preeditString(), ev->attributes());
    limited.setCommitString(commit, ev->replacementStart(), ev->replacementLength());
    QTextBrowser::inputMethodEvent(&limited);
    ev->setAccepted(limited.isAccepted());
}

// --- Painting and geometry -----------------------------------------------

void RichTextEdit::paintEvent(QPaintEvent* ev)
{
    QTextBrowser::paintEvent(ev);
    // Shown in an empty document while the widget has no focus, or at any time when it is
    // read-only.
    if (m_d->placeholderText.isEmpty() || !document()->isEmpty() || (hasFocus() && !m_d->readOnly))
        return;
    QPainter painter(viewport());
    QColor color = palette().color(QPalette::Text);
    color.setAlpha(128);
    painter.setPen(color);
    const int lineSpacing = qMax(1, fontMetrics().lineSpacing());
    // Rounded down to whole lines, so the last one is not cut through: for a viewport 110 high and
    // lines of 20, 104 / 20 gives 5 lines, or 100. The minimum spacing of 1 prevents a division by
    // zero.
    const int height = lineSpacing * ((viewport()->height() - 6) / lineSpacing);
    painter.drawText(QRect(4, 6, viewport()->width() - 4, height), Qt::TextWordWrap, m_d->placeholderText);
}

void RichTextEdit::resizeEvent(QResizeEvent* ev)
{
    m_d->needsAnimationPass = true;
    const QScrollBar* bar = verticalScrollBar();
    // Noted before the base class lays the text out anew, which can change the bar's range. A view
    // that showed the end then still shows it after the resize.
    const bool atBottom = bar->value() == bar->maximum();
    QTextBrowser::resizeEvent(ev);
    if (atBottom)
        scrollToBottom();
}

// --- Resources -------------------------------------------------------------

QVariant RichTextEdit::loadResource(int type, const QUrl& name)
{
    // Only the program's own pictures: never a file or a web address that
    // outside text could name. The answer is never a null variant, or the
    // document would go on to read the name as a local file itself.
    if (type == QTextDocument::ImageResource) {
        if (name.scheme() == QLatin1String("qrc"))
            return QImage(QLatin1Char(':') + name.path());
        return QImage();
    }
    return QByteArray();
}

// --- Copy, drag and paste --------------------------------------------------

QMimeData* RichTextEdit::createMimeDataFromSelection() const
{
    auto* mime = new QMimeData;
    TextEditCopyPasteHandler* first = firstCopyPasteHandler();
    if (!first)
        return mime;
    // The cursor class takes a non-const widget; the cast is needed because this override is
    // const.
    UIRichTextCursor cursor(const_cast<RichTextEdit*>(this), textCursor());
    cursor.setGifPool(&m_d->gifPool);
    const QString selected = cursor.selectedText();
    // As elsewhere, the position after a character stands for it: a selection from 7 gives 8, or 9
    // for a complex selection.
    const int position = cursor.selectionStart() + 1 + (cursor.hasComplexSelection() ? 1 : 0);

    QByteArray items;
    QDataStream out(&items, QIODevice::WriteOnly);
    // The two methods that read the stream set the same version; a change must be made in all
    // three places.
    out.setVersion(richtext::tuning::kMimeStreamVersion);
    QString html;
    first->fillMimeData(mime);
    first->appendHtml(position, selected, html);
    first->writeToStream(position, selected, out);
    // Set after the handlers ran, so these two formats hold the collected result even if a handler
    // filled them itself.
    mime->setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
    mime->setData(kMimeFormat, items);
    return mime;
}

bool RichTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    TextEditCopyPasteHandler* first = firstCopyPasteHandler();
    if (!first)
        return false;
    const QByteArray items = source->data(kMimeFormat);
    QDataStream in(items);
    in.setVersion(richtext::tuning::kMimeStreamVersion);
    // A damaged stream ends the search as its end does.
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        QString tag;
        QString value;
        in >> tag >> value;
        if (in.status() != QDataStream::Ok)
            break;
        // One known tag is enough; the remaining items are not examined.
        if (first->canReadTag(tag))
            return true;
    }
    // Reached when no item of the own format was recognised, so that foreign data can still be
    // accepted.
    return first->canInsertFromMimeData(source);
}

void RichTextEdit::insertFromMimeData(const QMimeData* source)
{
    TextEditCopyPasteHandler* first = firstCopyPasteHandler();
    if (!first)
        return;
    UIRichTextCursor cursor = richTextCursor();
    // Joins all inserted items into a single undo step; endEditBlock below must be reached on each
    // path.
    cursor.beginEditBlock();
    const QByteArray items = source->data(kMimeFormat);
    // Null means that the format is absent. When it is present, the handlers are not asked about
    // the other formats.
    if (!items.isNull()) {
        QDataStream in(items);
        in.setVersion(richtext::tuning::kMimeStreamVersion);
        while (!in.atEnd() && in.status() == QDataStream::Ok) {
            QString tag;
            in >> tag;
            if (in.status() != QDataStream::Ok)
                break;
            // The loop takes the tag alone; the rest of the item is left in the stream for the
            // handler that knows its layout.
            first->readFromStream(tag, cursor, in);
        }
    } else {
        first->insertFromMimeData(source);
    }
    cursor.endEditBlock();
    if (parentWidget()) {
        activateWindow();
        setFocus();
    }
}

void RichTextEdit::startDrag()
{
    QMimeData* mime = createMimeDataFromSelection();
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // A cursor copy follows edits of the document, so its selection still covers the dragged text
    // after a drop has inserted text before it.
    const QTextCursor before = textCursor();
    const Qt::DropAction action = drag->exec(m_d->readOnly ? Qt::CopyAction : Qt::MoveAction);
    if (action != Qt::MoveAction || !before.hasSelection())
        return;
    const int now = textCursor().position();
    // After a move, the original is removed unless the cursor now stands within it, both ends
    // included. With the original at 10 to 20, a cursor at 25 leads to removal and one at 15 does
    // not.
    if (now < before.selectionStart() || now > before.selectionEnd()) {
        QTextCursor removed = before;
        removed.removeSelectedText();
    }
}

// --- Document changes ------------------------------------------------------

void RichTextEdit::on_edit_contentsChanged()
{
    m_d->needsAnimationPass = true;
    // An emptied document could otherwise go on with the format of the text just removed.
    if (document()->isEmpty() && m_d->defaultCharFormat.isValid())
        setCurrentCharFormat(m_d->defaultCharFormat);
}

void RichTextEdit::on_edit_contentsChange(int position, int charsRemoved, int charsAdded)
{
    m_d->needsAnimationPass = true;
    // Each removal restarts the single-shot timer, so a burst of deletions leads to one scan after
    // the last of them.
    if (charsRemoved > 0)
        m_d->deleteTimer->start(richtext::tuning::kReleaseDelayMs);
    if (m_d->readOnly || document()->isEmpty() || m_d->dispatchRunning)
        return;
    m_d->inputHandled = false;
    m_d->dispatchRunning = true;
    // One character typed counts as single even if it replaces a selection: 1 added and 5 removed
    // qualifies, as does 1 removed and none added.
    const bool singleChar = charsAdded == 1 || (charsAdded == 0 && charsRemoved == 1);
    for (TextEditAbstractIntellisenseInput* input : std::as_const(m_d->inputs)) {
        if (singleChar) {
            input->singleCharChanged(&m_d->inputHandled);
            // For a single character, the first input that handles it keeps it from the rest; a
            // larger change reaches every input.
            if (m_d->inputHandled)
                break;
        } else {
            input->contentsChanged(position, charsAdded, charsRemoved);
        }
    }
    m_d->dispatchRunning = false;
}

void RichTextEdit::on_edit_documentLayoutChanged()
{
    if (QAbstractTextDocumentLayout* layout = document()->documentLayout())
        layout->registerHandler(richtext::PictureObjectType, m_d->imageObject);
}

void RichTextEdit::on_scrollbar_valueChanged(int)
{
    m_d->needsAnimationPass = true;
}

void RichTextEdit::on_vertical_scrollbar_destroy(QObject* obj)
{
    QScrollBar* bar = verticalScrollBar();
    // The comparison with obj avoids connecting to the bar that has just gone.
    if (bar && bar != obj)
        connectVerticalScrollBar();
}

// --- Links -----------------------------------------------------------------

void RichTextEdit::on_link_clicked(const QUrl& url)
{
    QString link = url.toString();
    if (link.endsWith(QLatin1Char(':')))
        link += QLatin1String("//");
    // The signal carries just the address; the format under the last press supplies the attached
    // value and decides which of the two signals is sent.
    const QTextCharFormat format = cursorForPosition(m_d->lastPressPosition).charFormat();
    if (!format.isAnchor())
        return;
    if (format.hasProperty(richtext::LinkValueProperty))
        Q_EMIT clickedLink(link, format.stringProperty(richtext::LinkValueProperty));
    else
        Q_EMIT htmlLinkClicked(link);
}

// --- Zoom icon -------------------------------------------------------------

bool RichTextEdit::hasZoomIcon() const
{
    return m_d->imageObject->hasZoomIcon();
}

void RichTextEdit::setHasZoomIcon(bool on)
{
    m_d->imageObject->setHasZoomIcon(on);
}

namespace {

// The part of a picture's rectangle that reacts as its zoom icon.
QRectF zoomIconArea(const QRectF& picture)
{
    const qreal side = richtext::tuning::kZoomIconAreaSide;
    // A picture no higher than the area reacts over its full height: with a side of 30, one 20
    // high gets an area 30 wide and 20 high.
    if (picture.height() <= side)
        return QRectF(picture.right() - side, picture.top(), side, picture.height());
    return QRectF(picture.right() - side, picture.bottom() - side, side, side);
}

} // namespace

bool RichTextEdit::isOverZoomIcon(const QPoint& viewportPoint) const
{
    const int position = documentPositionAt(viewportPoint);
    // Covers the -1 of a point with no character under it.
    if (position <= 0)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(qMin(position, document()->characterCount() - 1));
    const QTextCharFormat format = cursor.charFormat();
    if (!format.isImageFormat() || format.isAnchor())
        return false;
    // The rectangles are keyed by the character's index, one below the cursor position. A null one
    // means that the picture was last drawn without an icon.
    const QRectF picture = m_d->imageObject->zoomIconRect(position - 1);
    if (picture.isNull())
        return false;
    const QPointF inDocument(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
    return zoomIconArea(picture).contains(inDocument);
}

void RichTextEdit::updateZoomIconHover(const QPoint& viewportPoint)
{
    // Set before the repaint, as drawObject compares it with each picture's position. Away from
    // the text it becomes -2, which matches no picture.
    m_d->imageObject->setHoveredPosition(documentPositionAt(viewportPoint) - 1);
    const bool over = isOverZoomIcon(viewportPoint);
    if (over != m_d->imageObject->isZoomIconHovered()) {
        m_d->imageObject->setZoomIconHovered(over);
        viewport()->update();
    }
}

void RichTextEdit::handleZoomIconPress(const QPoint& viewportPoint)
{
    if (!isOverZoomIcon(viewportPoint))
        return;
    m_d->imageObject->setZoomIconHovered(false);
    const int scroll = verticalScrollBar()->value();
    const QRectF picture = m_d->imageObject->zoomIconRect(documentPositionAt(viewportPoint) - 1);
    const qreal side = richtext::tuning::kZoomIconAreaSide;
    // The stored rectangle is in document coordinates, so the scroll is subtracted for the
    // viewport; the signal below adds it to the point instead and reports document coordinates.
    viewport()->update(QRectF(picture.right() - side, picture.bottom() - side - scroll, side, side).toAlignedRect());
    Q_EMIT zoomIconPressed(QPoint(viewportPoint.x(), viewportPoint.y() + scroll));
}

// --- Text objects ----------------------------------------------------------

GuiTextObject* RichTextEdit::textObjectHandler(int objectType) const
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // Other kinds of handler, such as the picture renderer, are registered with the same layout;
    // the cast gives null for them.
    return layout ? dynamic_cast<GuiTextObject*>(layout->handlerForObject(objectType)) : nullptr;
}

void RichTextEdit::notifyTextObjects(QMouseEvent* ev)
{
    const QTextCharFormat format = cursorForPosition(ev->position().toPoint()).charFormat();
    // A format without the property gives 0, which stands for no object.
    const unsigned id = format.property(richtext::TextObjectIdProperty).toUInt();
    const int type = format.objectType();
    const bool otherThanBefore = id != m_d->hoveredObjectId || type != m_d->hoveredObjectType;
    // The point now lies outside the object, so for a move its items see the mouse outside and can
    // send their hover leave.
    if (otherThanBefore && m_d->hoveredObjectId > 0 && m_d->hoveredObjectType > richtext::FirstTextObjectType) {
        // The object left learns of it by one more event.
        if (GuiTextObject* left = textObjectHandler(m_d->hoveredObjectType))
            left->routeMouseEvent(ev, int(m_d->hoveredObjectId));
    }
    if (id > 0 && type > richtext::FirstTextObjectType) {
        if (GuiTextObject* object = textObjectHandler(type))
            object->routeMouseEvent(ev, int(id));
    }
    // Stored last, since the old values were needed above to find the object left.
    m_d->hoveredObjectId = id;
    m_d->hoveredObjectType = type;
}

// --- Animation ---------------------------------------------------------------

void RichTextEdit::on_updateGif()
{
    if (!m_d->needsAnimationPass || !m_d->gifPool.isAnimating() || !isVisible() || height() == 0)
        return;
    // Cleared before the walk, which sets it again if it finds something animated. With nothing
    // animated in view, the timer ticks stay idle until an edit, a scroll or a resize requests a
    // pass.
    m_d->needsAnimationPass = false;

    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int top = verticalScrollBar()->value();
    const int bottom = top + height();
    // Table cells stand side by side, so a block above the view does not prove that the earlier
    // ones are above it too; such a document is walked to its start.
    const bool cellStructured = doc->blockCount() >= 2 && isCellObjectType(doc->lastBlock().charFormat().objectType()) &&
                                isCellObjectType(doc->findBlockByNumber(1).charFormat().objectType());

    // From the end: the chat grows at its end and shows the end, so the walk
    // stops at the first block above the view.
    for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
        const QRect rect = layout->blockBoundingRect(block).toRect();
        // With the view starting at 500, a block that ends at 480 is above it and ends the walk in
        // plain text.
        if (rect.bottom() < top) {
            if (cellStructured)
                continue;
            break;
        }
        // Still below the view; the blocks before it may be visible.
        if (rect.top() >= bottom)
            continue;
        const QTextCharFormat blockChars = block.charFormat();
        const int type = blockChars.objectType();
        if ((type > richtext::AnimatedTextObjectTypeFloor || type == richtext::TableCellObjectType) &&
            blockChars.hasProperty(richtext::TextObjectIdProperty) && advanceTextObjects(block))
            m_d->needsAnimationPass = true;
        if (block.isVisible() && block.blockFormat().hasProperty(richtext::AnimatedMarkProperty) &&
            stepPictures(block, rect))
            m_d->needsAnimationPass = true;
    }
}

bool RichTextEdit::advanceTextObjects(const QTextBlock& block)
{
    bool anyFrame = false;
    int namedItems = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.objectType() <= richtext::AnimatedTextObjectTypeFloor ||
            !format.hasProperty(richtext::TextObjectIdProperty))
            continue;
        GuiTextObject* object = textObjectHandler(format.objectType());
        if (!object)
            continue;
        // Starts at 0 because updateAnimations does not write it for an object without items.
        int count = 0;
        if (object->updateAnimations(int(format.property(richtext::TextObjectIdProperty).toUInt()), &count))
            anyFrame = true;
        namedItems += count;
    }
    if (anyFrame)
        viewport()->update();
    // Depends on named pictures and not on frames, so the passes go on while a picture has no
    // frame to show yet.
    return namedItems > 0;
}

bool RichTextEdit::stepPictures(const QTextBlock& block, const QRect& blockRect)
{
    QTextDocument* doc = document();
    const QTextLayout* textLayout = block.layout();
    const int scroll = verticalScrollBar()->value();
    int counted = 0;
    QRect repaint[richtext::tuning::kMaxRepaintRectsPerBlock];
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isImageFormat())
            continue;
        const QString name = format.toImageFormat().name();
        // Relative to the block, as the text layout's lines count from the block's start.
        const int first = fragment.position() - block.position();
        // Neighbouring pictures with equal formats share one fragment, so each of its characters
        // is a picture with a place of its own.
        for (int i = first; i < first + fragment.length(); ++i) {
            bool changed = false;
            const QPixmap frame = m_d->gifPool.currentFrame(name, &changed);
            if (frame.isNull())
                continue;
            // Drawing takes the picture from the document's resources, so the new frame has to
            // replace the old one there before the repaint.
            if (changed)
                doc->addResource(QTextDocument::ImageResource, richtext::resourceUrl(name), frame);
            const QTextLine line = textLayout ? textLayout->lineForTextPosition(i) : QTextLine();
            if (!line.isValid())
                continue;
            // Rectangles past the array's size are not stored, but the count goes on, which shows
            // below that they did not fit.
            if (counted < richtext::tuning::kMaxRepaintRectsPerBlock)
                repaint[counted] = QRect(int(blockRect.x() + line.cursorToX(i)), int(blockRect.y() + line.y() - scroll),
                                         frame.width(), int(line.height()));
            ++counted;
        }
    }
    // With too many pictures the whole block is repainted once, moved from document to viewport
    // coordinates. The layout cannot be null here, as counting needed a valid line.
    if (counted > richtext::tuning::kMaxRepaintRectsPerBlock) {
        const QTextLine firstLine = textLayout->lineAt(0);
        viewport()->update(blockRect.translated(int(firstLine.cursorToX(0)), -scroll));
    } else {
        for (int i = 0; i < counted; ++i)
            viewport()->update(repaint[i]);
    }
    // True for any visible picture with a frame, changed or not, so that the next pass comes even
    // when no frame was due in this one.
    return counted > 0;
}

// --- Release of pictures no longer shown --------------------------------------

void RichTextEdit::on_delayDeleteGif()
{
    // Counts the uses by name. A fragment of 3 equal pictures adds 3, and each block of an
    // animated text object adds 1 for every name its handler lists.
    QHash<QString, int> inUse;
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (!name.isEmpty())
                inUse[name] += fragment.length();
        }
    }
    for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
        const int type = block.charFormat().objectType();
        if (type <= richtext::AnimatedTextObjectTypeFloor)
            continue;
        if (const GuiTextObject* object = textObjectHandler(type)) {
            // The pictures of text objects do not appear as image formats in the document, so
            // their names come from the handler's property.
            const QStringList names = object->property("AnimationTextObject").toStringList();
            for (const QString& name : names)
                ++inUse[name];
        }
    }
    // Passed on after both walks, so the pool judges by the complete count; a name missing from it
    // is no longer used in the document.
    m_d->gifPool.retain(inUse);
}
