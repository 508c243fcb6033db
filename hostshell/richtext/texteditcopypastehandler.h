#pragma once
// One link of the chain through which a rich-text widget copies, drags and
// pastes its content. Each handler writes and reads one kind of content and
// hands everything else to the next handler; the chain ends at a plain-text
// handler. The widget calls only the first handler of its chain.
//
// "text" is document text as QTextCursor::selectedText() gives it (inline
// objects as U+FFFC, paragraph ends as U+2029); "position" is the document
// position of its first character plus one, so that a cursor at
// position + i reports the format of character i.

#include <QString>

#include <memory>

class QDataStream;
class QMimeData;
class UIRichTextCursor;
class UIRichTextEdit;
class TextEditCopyPasteHandlerPrivate;

class TextEditCopyPasteHandler {
public:
    explicit TextEditCopyPasteHandler(UIRichTextEdit* edit);
    virtual ~TextEditCopyPasteHandler();
    TextEditCopyPasteHandler(const TextEditCopyPasteHandler&) = delete;
    TextEditCopyPasteHandler& operator=(const TextEditCopyPasteHandler&) = delete;

    // Each default hands the call to the next handler, when there is one.
    virtual void appendHtml(int position, const QString& text, QString& html);
    virtual void fillMimeData(QMimeData* mime);
    virtual void writeToStream(int position, const QString& text, QDataStream& out);
    virtual void insertFromMimeData(const QMimeData* source);
    virtual void readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in);
    // False without a next handler.
    virtual bool canInsertFromMimeData(const QMimeData* source);
    virtual bool canReadTag(const QString& tag);

    void setNextHandler(TextEditCopyPasteHandler* next);
    TextEditCopyPasteHandler* nextHandler() const;
    // The rich-text control that owns the handler.
    UIRichTextEdit* textEdit() const;

private:
    std::unique_ptr<TextEditCopyPasteHandlerPrivate> m_d;
};
