#pragma once
// The end of every chain of inputs: inserts the text as it is, with the
// given format, within the widget's insert limits.

#include "texteditabstractintellisenseinput.h"

class DefaultIntellisenseInput : public TextEditAbstractIntellisenseInput {
    Q_OBJECT
public:
    explicit DefaultIntellisenseInput(QObject* parent = nullptr);

    void insertText(const QString& text, UIRichTextCursor& cursor, const QTextCharFormat& format) override;
};
