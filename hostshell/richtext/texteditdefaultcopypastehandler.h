#pragma once
// The plain-text end of every copy/paste chain of a rich-text control.
// A copy writes the selection as plain text (inline objects as their text
// form, when they carry one), as escaped HTML with "<br>" line breaks and as
// "[Text]" items of the control's own format; a paste inserts "[Text]" items
// or the clipboard's plain text with the control's default character format,
// within its insert limits. A read-only control takes nothing.

#include "texteditcopypastehandler.h"

#include <QObject>

class TextEditDefaultCopyPasteHandler : public QObject, public TextEditCopyPasteHandler {
    Q_OBJECT
public:
    // The control is the handler's Qt parent and its owner.
    explicit TextEditDefaultCopyPasteHandler(UIRichTextEdit* edit);

    // Removes U+FFFC and U+FDD0; U+FDD1, U+200B and paragraph ends (U+2029)
    // become lineBreak.
    static void normalizeText(QString& text, const QString& lineBreak);

    static const QString kTextTag;     // "[Text]"
    static const QString kTextEndTag;  // "[/Text]"

    void appendHtml(int position, const QString& text, QString& html) override;
    void fillMimeData(QMimeData* mime) override;
    void writeToStream(int position, const QString& text, QDataStream& out) override;
    void insertFromMimeData(const QMimeData* source) override;
    void readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in) override;
    bool canInsertFromMimeData(const QMimeData* source) override;
    bool canReadTag(const QString& tag) override;

private:
    bool takesInput() const;
};
