#include "qtexteditex.h"

#include "viewtabfocus.h"
#include "viewkitlog.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace {

// Resources a document may load: the program's own, never the disk or the
// network (images written ":/x.png" reach us as "qrc:/x.png").
bool isProgramResource(const QUrl& name)
{
    return name.scheme() == QLatin1String("qrc");
}

} // namespace

QTextEditEx::QTextEditEx(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &QTextEditEx::on_link_clicked);
    connect(this, &QTextEdit::textChanged, this, &QTextEditEx::on_textChanged);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { m_lastChangeEnd = position + added; });
}

QTextEditEx::~QTextEditEx() = default;

QString QTextEditEx::placeholderText() const
{
    return m_placeholder;
}

void QTextEditEx::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    viewport()->update();
}

QVariant QTextEditEx::loadResource(int type, const QUrl& name)
{
    if (!isProgramResource(name)) {
        qCDebug(lcViewkit, "text edit: resource %s is not the program's own; not loaded",
                qUtf8Printable(name.toDisplayString()));
        return QVariant();
    }
    return QTextBrowser::loadResource(type, name);
}

void QTextEditEx::on_link_clicked(QUrl)
{
}

void QTextEditEx::on_textChanged()
{
    // A change made in code (a text set whole, inserted HTML): cut where it
    // ended. What the user types or pastes was kept in bounds on the way in.
    if (m_maxLength >= 0)
        cutSurplus(m_lastChangeEnd);
}

void QTextEditEx::cutSurplus(int changeEnd)
{
    // Cutting changes the text again; that change finds nothing more to do.
    if (m_cutting)
        return;
    QScopedValueRollback<bool> guard(m_cutting, true);
    QTextDocument* doc = document();
    int end = changeEnd;
    for (;;) {
        const int length = doc->characterCount() - 1;  // the plain text's length
        const int surplus = length - m_maxLength;
        if (surplus <= 0)
            return;
        // The surplus is taken just before where the change ended: the
        // characters just typed or pasted, or the tail of a text set whole.
        // Nothing before that point (the limit was lowered): the text's tail.
        end = qBound(0, end, length);
        if (end == 0)
            end = length;
        int start = qMax(0, end - surplus);
        // Never half a surrogate pair.
        if (start > 0 && doc->characterAt(start).isLowSurrogate() && doc->characterAt(start - 1).isHighSurrogate())
            --start;
        QTextCursor cut(doc);
        cut.setPosition(start);
        cut.setPosition(end, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        end = start;
    }
}

bool QTextEditEx::wouldPassLimit(int added) const
{
    if (m_maxLength < 0)
        return false;
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1;
    return length - (cursor.selectionEnd() - cursor.selectionStart()) + added > m_maxLength;
}

void QTextEditEx::editWithinLimit(int added, const std::function<void()>& edit)
{
    if (!wouldPassLimit(added)) {
        edit();
        return;
    }
    // The edit and its cut are one step: undo goes back to before both.
    QTextCursor step(document());
    step.beginEditBlock();
    edit();
    cutSurplus(textCursor().position());
    step.endEditBlock();
}

void QTextEditEx::insertFromMimeData(const QMimeData* source)
{
    editWithinLimit(std::numeric_limits<int>::max() / 2, [&] { QTextBrowser::insertFromMimeData(source); });
}

void QTextEditEx::inputMethodEvent(QInputMethodEvent* event)
{
    editWithinLimit(int(event->commitString().size()), [&] { QTextBrowser::inputMethodEvent(event); });
}

void QTextEditEx::typeKey(QKeyEvent* event)
{
    const QString text = event->text();
    const bool inserts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                         || (!text.isEmpty() && text.at(0).isPrint());
    editWithinLimit(inserts ? int(text.size()) : 0, [&] { QTextBrowser::keyPressEvent(event); });
}

bool QTextEditEx::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && tabChangesFocus()) {
        bool handled = false;
        if (viewtabfocus::forwardToScene(this, static_cast<QKeyEvent*>(event), &handled))
            return handled;
    }
    return QTextBrowser::event(event);
}

void QTextEditEx::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT keyPressed(event);
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        typeKey(event);
        return;
    }
    if (m_readOnly || !m_acceptEnter) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    bool submit = false;
    if (modifiers & Qt::ShiftModifier)
        submit = false;
    else if (modifiers & Qt::ControlModifier)
        submit = m_ctrlEnterAsEnter;
    else
        submit = !m_ctrlEnterAsEnter;
    if (submit) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    // A plain new paragraph, whatever was held.
    event->setModifiers(Qt::NoModifier);
    typeKey(event);
}

void QTextEditEx::enterEvent(QEnterEvent* event)
{
    QTextBrowser::enterEvent(event);
    Q_EMIT hoverEnter();
}

void QTextEditEx::leaveEvent(QEvent* event)
{
    QTextBrowser::leaveEvent(event);
    Q_EMIT hoverLeave();
}

void QTextEditEx::paintEvent(QPaintEvent* event)
{
    QTextBrowser::paintEvent(event);
    if (m_placeholder.isEmpty() || !document()->isEmpty() || (hasFocus() && !m_readOnly))
        return;
    QPainter painter(viewport());
    QColor color = palette().color(QPalette::Text);
    color.setAlpha(128);
    painter.setPen(color);
    painter.setFont(font());
    const int lineSpacing = fontMetrics().lineSpacing();
    const int lines = lineSpacing > 0 ? (viewport()->height() - 6) / lineSpacing : 0;
    const QRect area(4, 6, viewport()->width() - 4, lines * lineSpacing);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

void QTextEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    Q_EMIT contextMenu(event);
}
