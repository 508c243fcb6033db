/*
 * Passes each content call to the next handler; at the end of the chain the call does nothing or
 * returns false. A subclass deals with the kind of content it knows and calls the base version for
 * the rest, so that one request can collect contributions from several handlers.
 */
#include "texteditcopypastehandler.h"

class TextEditCopyPasteHandlerPrivate {
public:
    TextEditCopyPasteHandler* next = nullptr;  // not owned
    UIRichTextEdit* edit = nullptr;
};

TextEditCopyPasteHandler::TextEditCopyPasteHandler(UIRichTextEdit* edit)
    : m_d(std::make_unique<TextEditCopyPasteHandlerPrivate>())
{
    m_d->edit = edit;
}

TextEditCopyPasteHandler::~TextEditCopyPasteHandler() = default;

void TextEditCopyPasteHandler::appendHtml(int position, const QString& text, QString& html)
{
    if (m_d->next)
        m_d->next->appendHtml(position, text, html);
}

void TextEditCopyPasteHandler::fillMimeData(QMimeData* mime)
{
    if (m_d->next)
        m_d->next->fillMimeData(mime);
}

void TextEditCopyPasteHandler::writeToStream(int position, const QString& text, QDataStream& out)
{
    if (m_d->next)
        m_d->next->writeToStream(position, text, out);
}

void TextEditCopyPasteHandler::insertFromMimeData(const QMimeData* source)
{
    if (m_d->next)
        m_d->next->insertFromMimeData(source);
}

void TextEditCopyPasteHandler::readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in)
{
    if (m_d->next)
        m_d->next->readFromStream(tag, cursor, in);
}

bool TextEditCopyPasteHandler::canInsertFromMimeData(const QMimeData* source)
{
    return m_d->next && m_d->next->canInsertFromMimeData(source);
}

bool TextEditCopyPasteHandler::canReadTag(const QString& tag)
{
    return m_d->next && m_d->next->canReadTag(tag);
}

void TextEditCopyPasteHandler::setNextHandler(TextEditCopyPasteHandler* next)
{
    // The link is a bare pointer, so next has to outlive its use here, and the chain must not lead
    // back to itself, as each default would then call on without end.
    m_d->next = next;
}

TextEditCopyPasteHandler* TextEditCopyPasteHandler::nextHandler() const
{
    return m_d->next;
}

UIRichTextEdit* TextEditCopyPasteHandler::textEdit() const
{
    return m_d->edit;
}
