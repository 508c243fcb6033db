#pragma once
// A text cursor that also knows the rich-text widget it belongs to and that
// widget's pool of animated pictures. Every cursor the widget hands to a
// copy/paste handler or an input is of this type. Its insertions keep to the
// widget's insert limits.

#include <QTextCursor>
#include <QTextImageFormat>

#include <memory>

class GifPool;
class RichTextEdit;

class UIRichTextCursorPrivate {
public:
    virtual ~UIRichTextCursorPrivate() = default;
    RichTextEdit* edit = nullptr;
    GifPool* pool = nullptr;
};

class UIRichTextCursor : public QTextCursor {
public:
    UIRichTextCursor();
    // Stores the widget and no pool (setGifPool gives it one).
    UIRichTextCursor(RichTextEdit* edit, const QTextCursor& cursor);
    UIRichTextCursor(const UIRichTextCursor& other);
    UIRichTextCursor& operator=(const UIRichTextCursor& other);
    ~UIRichTextCursor();

    RichTextEdit* textEdit() const { return m_d->edit; }
    GifPool* gifPool() const { return m_d->pool; }
    void setGifPool(GifPool* pool) { m_d->pool = pool; }

    // Through the widget's inputs (emotion tags become pictures), in one edit
    // block; an invalid format means the widget's default character format.
    void insertText(const QString& text, const QTextCharFormat& format);
    // As it is, with the widget's default character format.
    void insertPlainText(const QString& text);
    // A picture from the file the format names: animated ones play through
    // the gif pool; name is the resource name it is kept under.
    void insertImage(const QTextImageFormat& format, const QString& name);
    // A picture given as image, kept under name.
    void insertImage(const QString& name, const QImage& image, const QTextImageFormat& format);

    // The last step of every insertion: the text as the limits allow.
    void insertTextWithinLimits(const QString& text, const QTextCharFormat& format);

private:
    // True when the widget's limits leave room for one picture.
    bool roomForPicture() const;
    GifPool* poolInUse() const;

    std::unique_ptr<UIRichTextCursorPrivate> m_d;
};
