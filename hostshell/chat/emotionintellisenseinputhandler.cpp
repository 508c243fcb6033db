/*
 * Splits inserted text at emotion tags: pictures go straight to the cursor, and the text between
 * them goes to the next input in the chain. Tags are looked up through findFirstEmotion(), one at
 * a time from the left. insertText() marks each picture it inserts, and objectText() relies on
 * that mark to recognise one later.
 */
#include "emotionintellisenseinputhandler.h"

#include "emotiontable.h"

#include "richtextformat.h"
#include "uirichtextcursor.h"
#include "uirichtextedit.h"

#include <QTextDocument>

EmotionIntellisenseInputHandler::EmotionIntellisenseInputHandler(UIRichTextEdit* owner)
    : TextEditAbstractIntellisenseInput(owner)
    , m_owner(owner)
{
}

void EmotionIntellisenseInputHandler::insertText(const QString& text, UIRichTextCursor& cursor,
                                                 const QTextCharFormat& format)
{
    TextEditAbstractIntellisenseInput* next = nextInput();
    if (!isEnabled() && next) {
        next->insertText(text, cursor, format);
        return;
    }
    QString rest = text;
    int position = -1;
    EmotionInfo row = findFirstEmotion(rest, &position);
    // Each round consumes the text up to and including one tag. With a tag "[wx]", "hi[wx]yo"
    // gives position 2: "hi" is passed on, the picture is inserted, and "yo" stays in rest for the
    // call after the loop.
    while (position != -1 && !row.tag.isEmpty()) {
        const QString before = rest.left(position);
        rest = rest.mid(position + row.tag.size());
        if (!before.isEmpty() && next)
            next->insertText(before, cursor, format);

        // Starts from a blank format, so of the surrounding text's format only the link reaches
        // the picture.
        QTextImageFormat picture;
        // A tag inside a link keeps the link on its picture.
        if (format.isAnchor()) {
            picture.setAnchor(true);
            picture.setAnchorHref(format.anchorHref());
            picture.setProperty(richtext::LinkValueProperty, format.stringProperty(richtext::LinkValueProperty));
        }
        picture.setName(row.filePath);
        picture.setProperty(richtext::EmotionMarkProperty, richtext::EmotionMarkValue);
        cursor.insertImage(picture, row.tag);

        row = findFirstEmotion(rest, &position);
    }
    if (!rest.isEmpty() && next)
        next->insertText(rest, cursor, format);
}

QString EmotionIntellisenseInputHandler::objectText(int position, bool* handled)
{
    QTextDocument* document = m_owner ? m_owner->document() : nullptr;
    // characterCount() includes the closing paragraph separator, so the end of the text is the
    // last position accepted.
    if (!document || position < 0 || position >= document->characterCount())
        return QString();
    QTextCursor cursor(document);
    cursor.setPosition(position);
    const QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat() && format.intProperty(richtext::EmotionMarkProperty) == richtext::EmotionMarkValue) {
        // Written only on a match; the caller has to set it to false beforehand.
        if (handled)
            *handled = true;
        return format.toImageFormat().name();
    }
    return QString();
}
