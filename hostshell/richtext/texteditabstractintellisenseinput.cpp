/*
 * Splits inserted text at the matches of a pattern, offers each match to handleMatch and passes
 * the rest down the chain. Change notifications travel on to the next input as they came. A
 * disabled input steps aside and hands over the whole text.
 */
#include "texteditabstractintellisenseinput.h"

#include "uirichtextcursor.h"

TextEditAbstractIntellisenseInput::TextEditAbstractIntellisenseInput(QObject* parent)
    : QObject(parent)
{
}

void TextEditAbstractIntellisenseInput::singleCharChanged(bool* stop)
{
    if (m_next)
        m_next->singleCharChanged(stop);
}

void TextEditAbstractIntellisenseInput::insertText(const QString& text, UIRichTextCursor& cursor,
                                                   const QTextCharFormat& format)
{
    if (!m_enabled && m_next) {
        m_next->insertText(text, cursor, format);
        return;
    }
    // start is the first character not yet dealt with. With a match from 2 to 4 in "ab:)cd", "ab"
    // is passed on; an accepted match moves start to 4 and leaves "cd", a declined one keeps start
    // at 2 and ":)cd" goes on in one piece.
    int start = 0;
    if (!m_pattern.pattern().isEmpty()) {
        int from = 0;
        for (QRegularExpressionMatch match = m_pattern.match(text, from); match.hasMatch() && from <= text.size();
             match = m_pattern.match(text, from)) {
            const int at = int(match.capturedStart());
            if (start < at && m_next) {
                m_next->insertText(text.mid(start, at - start), cursor, format);
                start = at;
            }
            const int end = at + int(match.capturedLength());
            if (handleMatch(cursor, format))
                start = end;
            // An empty match must not hold the search in place.
            from = match.capturedLength() > 0 ? end : end + 1;
        }
    }
    if (text.size() > start && m_next)
        m_next->insertText(text.mid(start), cursor, format);
}

void TextEditAbstractIntellisenseInput::contentsChanged(int position, int charsAdded, int charsRemoved)
{
    if (m_next)
        m_next->contentsChanged(position, charsAdded, charsRemoved);
}

QString TextEditAbstractIntellisenseInput::objectText(int, bool*)
{
    return QString();
}

bool TextEditAbstractIntellisenseInput::handleMatch(UIRichTextCursor&, const QTextCharFormat&)
{
    return false;
}
