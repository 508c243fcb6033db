/*
 * Forwards text and format unchanged to the cursor's insertTextWithinLimits, so this class keeps
 * no limit of its own.
 */
#include "defaultintellisenseinput.h"

#include "uirichtextcursor.h"

DefaultIntellisenseInput::DefaultIntellisenseInput(QObject* parent)
    : TextEditAbstractIntellisenseInput(parent)
{
}

void DefaultIntellisenseInput::insertText(const QString& text, UIRichTextCursor& cursor, const QTextCharFormat& format)
{
    cursor.insertTextWithinLimits(text, format);
}
