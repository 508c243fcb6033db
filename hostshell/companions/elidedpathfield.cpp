/*
 * Shows a path shortened to the width of a line edit and keeps the full text apart from what is
 * displayed. Setting a path, resizing the editor or changing its font all lead to show(), which
 * measures the room and cuts the full path afresh, so a field that grows wider regains its text.
 */
#include "elidedpathfield.h"

#include "uilineeditcontrol.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The room the editor leaves its text: its frame and inner margins.
int textWidth(const QLineEdit& editor)
{
    QStyleOptionFrame option;
    option.initFrom(&editor);
    option.lineWidth = editor.hasFrame() ? editor.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &editor)
                                         : 0;
    const QRect text = editor.style()->subElementRect(QStyle::SE_LineEditContents, &option, &editor);
    const QMargins margins = editor.textMargins();
    // Qt keeps two pixels on either side of the text inside the contents.
    constexpr int kInnerMarginPx = 2;
    // With contents 200 pixels wide and no text margins, 200 - 0 - 0 - 2 * 2 leaves 196 for the
    // text.
    return text.width() - margins.left() - margins.right() - 2 * kInnerMarginPx;
}

} // namespace

ElidedPathField::ElidedPathField(UILineEditControl* edit, QObject* parent) : QObject(parent), m_edit(edit)
{
    if (m_edit && m_edit->realWidget())
        m_edit->realWidget()->installEventFilter(this);
}

void ElidedPathField::setPath(const QString& path)
{
    m_path = path;
    show();
}

bool ElidedPathField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        show();
    // The event is only observed: the base returns false, so the editor still handles it.
    return QObject::eventFilter(watched, event);
}

void ElidedPathField::show()
{
    QLineEdit* editor = m_edit ? m_edit->realWidget() : nullptr;
    if (!editor)
        return;
    // Before the editor has a usable size the width can be zero or less; the path is then shown
    // whole until a resize brings a real width.
    const int width = textWidth(*editor);
    const QString shown =
        width > 0 ? editor->fontMetrics().elidedText(m_path, Qt::ElideMiddle, width) : m_path;
    m_edit->setText(shown);
    // Setting the text leaves the cursor at its end, which could scroll the start out of sight.
    editor->setCursorPosition(0);
    m_edit->setToolTip(shown == m_path ? QString() : m_path);
}
