#pragma once
// The input that turns emotion tags ("[wx]") in inserted text into their
// animated pictures, and reads such a picture back as its tag. Text around
// the tags goes on to the next input unchanged.

#include "texteditabstractintellisenseinput.h"

class UIRichTextEdit;

class EmotionIntellisenseInputHandler : public TextEditAbstractIntellisenseInput {
    Q_OBJECT
public:
    // The control is the handler's Qt parent and its owner.
    explicit EmotionIntellisenseInputHandler(UIRichTextEdit* owner);

    void insertText(const QString& text, UIRichTextCursor& cursor, const QTextCharFormat& format) override;
    QString objectText(int position, bool* handled) override;

private:
    UIRichTextEdit* m_owner;
};
