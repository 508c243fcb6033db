/*
 * Turns document text into plain text, HTML and tagged stream items for a copy, and turns plain
 * text or a tagged item back into an insertion for a paste. The writing paths share normalizeText,
 * which strips or replaces the document's special characters; the reading paths share takesInput,
 * which keeps a read-only control unchanged.
 */
#include "texteditdefaultcopypastehandler.h"

#include "richtextformat.h"
#include "uirichtextedit.h"

#include <QDataStream>
#include <QMimeData>

const QString TextEditDefaultCopyPasteHandler::kTextTag = QStringLiteral("[Text]");
const QString TextEditDefaultCopyPasteHandler::kTextEndTag = QStringLiteral("[/Text]");

TextEditDefaultCopyPasteHandler::TextEditDefaultCopyPasteHandler(UIRichTextEdit* edit)
    : QObject(edit)
    , TextEditCopyPasteHandler(edit)
{
}

void TextEditDefaultCopyPasteHandler::normalizeText(QString& text, const QString& lineBreak)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text.remove(QChar(0xFDD0));
    for (const QChar c : {QChar(0xFDD1), QChar(0x200B), QChar(QChar::ParagraphSeparator)})
        text.replace(c, lineBreak);
}

bool TextEditDefaultCopyPasteHandler::takesInput() const
{
    return textEdit() && !textEdit()->isReadOnly();
}

void TextEditDefaultCopyPasteHandler::appendHtml(int, const QString& text, QString& html)
{
    // Escaping has to come first: done after normalizeText, it would turn the inserted line break
    // tags into visible text.
    QString escaped = text.toHtmlEscaped();
    normalizeText(escaped, QStringLiteral("<br>"));
    html += escaped;
}

void TextEditDefaultCopyPasteHandler::fillMimeData(QMimeData* mime)
{
    if (UIRichTextEdit* edit = textEdit()) {
        const UIRichTextCursor cursor = edit->textCursor();
        const QString selected = cursor.selectedText();
        const int start = cursor.selectionStart();
        // Inline objects contribute the text form they carry, if any.
        QString text;
        text.reserve(selected.size());
        QTextCursor at = cursor;
        for (int i = 0; i < selected.size(); ++i) {
            if (selected.at(i) != QChar::ObjectReplacementCharacter) {
                text.append(selected.at(i));
                continue;
            }
            // A cursor reports the format of the character before it, hence the plus one: for a
            // selection from 10 with an object at index 3, the cursor goes to 14 to read the
            // character at 13. An object without the property yields an empty string and drops
            // out.
            at.setPosition(start + i + 1);
            text.append(at.charFormat().stringProperty(richtext::ObjectTextProperty));
        }
        normalizeText(text, QStringLiteral("\n"));
        mime->setText(text);
    }
    TextEditCopyPasteHandler::fillMimeData(mime);
}

void TextEditDefaultCopyPasteHandler::writeToStream(int, const QString& text, QDataStream& out)
{
    QString normalized = text;
    normalizeText(normalized, QStringLiteral("\n"));
    // Text that held nothing but stripped characters writes no item at all.
    if (!normalized.isEmpty())
        out << kTextTag << normalized << kTextEndTag;
}

void TextEditDefaultCopyPasteHandler::insertFromMimeData(const QMimeData* source)
{
    // A read-only control takes nothing, however the paste reached it.
    if (source->hasText() && takesInput())
        textEdit()->textCursor().insertPlainText(source->text());
    TextEditCopyPasteHandler::insertFromMimeData(source);
}

void TextEditDefaultCopyPasteHandler::readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in)
{
    if (!takesInput())
        return;
    if (tag != kTextTag) {
        TextEditCopyPasteHandler::readFromStream(tag, cursor, in);
        return;
    }
    // The end tag is read too, so that the stream stands behind the whole item afterwards; its
    // value is not compared. A stream cut short leaves a status other than Ok, and nothing is
    // inserted.
    QString text;
    QString end;
    in >> text >> end;
    if (in.status() == QDataStream::Ok && !text.isEmpty())
        cursor.insertPlainText(text);
}

bool TextEditDefaultCopyPasteHandler::canInsertFromMimeData(const QMimeData* source)
{
    if (takesInput() && source->hasText())
        return true;
    return TextEditCopyPasteHandler::canInsertFromMimeData(source);
}

bool TextEditDefaultCopyPasteHandler::canReadTag(const QString& tag)
{
    if (takesInput() && tag == kTextTag)
        return true;
    return TextEditCopyPasteHandler::canReadTag(tag);
}
