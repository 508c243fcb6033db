#pragma once
// One link of the chain through which text enters a rich-text widget. An
// input may turn parts of the text into something else (emotion tags into
// pictures) and hands the rest to the next input; the chain ends at
// DefaultIntellisenseInput, which inserts plain text. The widget calls
// insertText of its first input for every text inserted through the inputs,
// singleCharChanged when one character was typed or removed, contentsChanged
// for other changes and objectText when its content is read back as text.

#include <QObject>
#include <QRegularExpression>

class QTextCharFormat;
class UIRichTextCursor;

class TextEditAbstractIntellisenseInput : public QObject {
    Q_OBJECT
public:
    explicit TextEditAbstractIntellisenseInput(QObject* parent = nullptr);

    virtual void singleCharChanged(bool* stop);
    // Pattern-driven: every match of pattern() is offered to handleMatch;
    // text around the matches, and matches it declines, go to the next input.
    virtual void insertText(const QString& text, UIRichTextCursor& cursor, const QTextCharFormat& format);
    virtual void contentsChanged(int position, int charsAdded, int charsRemoved);
    // Text form of the object before position; sets *handled when answered.
    virtual QString objectText(int position, bool* handled);
    virtual bool handleMatch(UIRichTextCursor& cursor, const QTextCharFormat& format);

    void setNextInput(TextEditAbstractIntellisenseInput* next) { m_next = next; }
    TextEditAbstractIntellisenseInput* nextInput() const { return m_next; }
    void setPattern(const QRegularExpression& pattern) { m_pattern = pattern; }
    const QRegularExpression& pattern() const { return m_pattern; }
    bool isEnabled() const { return m_enabled; }

private:
    QRegularExpression m_pattern;
    TextEditAbstractIntellisenseInput* m_next = nullptr;  // not owned
    bool m_enabled = true;
};
