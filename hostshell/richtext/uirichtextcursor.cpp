/*
 * Inserts text and pictures at a text cursor within the limits of the widget it belongs to. Text
 * given to insertText runs through the widget's inputs, while insertPlainText goes straight to the
 * limit check. Pictures ask for room first, then their image is put among the document's resources
 * and a format naming it is inserted. Without a widget no limits apply.
 */
#include "uirichtextcursor.h"

#include "gifpool.h"
#include "richtextedit.h"
#include "richtextformat.h"
#include "richtextresources.h"

#include "logger.h"

#include <QTextBlock>
#include <QTextDocument>

UIRichTextCursor::UIRichTextCursor()
    : m_d(std::make_unique<UIRichTextCursorPrivate>())
{
}

UIRichTextCursor::UIRichTextCursor(RichTextEdit* edit, const QTextCursor& cursor)
    : QTextCursor(cursor)
    , m_d(std::make_unique<UIRichTextCursorPrivate>())
{
    m_d->edit = edit;
}

// The private part is cloned, so a later setGifPool on one cursor does not reach the other; the
// widget and the pool themselves are shared.
UIRichTextCursor::UIRichTextCursor(const UIRichTextCursor& other)
    : QTextCursor(other)
    , m_d(std::make_unique<UIRichTextCursorPrivate>(*other.m_d))
{
}

UIRichTextCursor& UIRichTextCursor::operator=(const UIRichTextCursor& other)
{
    QTextCursor::operator=(other);
    *m_d = *other.m_d;
    return *this;
}

UIRichTextCursor::~UIRichTextCursor() = default;

GifPool* UIRichTextCursor::poolInUse() const
{
    // A pool set on the cursor itself takes precedence over the widget's.
    if (m_d->pool)
        return m_d->pool;
    return m_d->edit ? m_d->edit->gifPool() : nullptr;
}

void UIRichTextCursor::insertTextWithinLimits(const QString& text, const QTextCharFormat& format)
{
    QString allowed = text;
    if (m_d->edit)
        m_d->edit->applyInsertLimits(allowed, *this);
    if (!allowed.isEmpty())
        QTextCursor::insertText(allowed, format);
}

bool UIRichTextCursor::roomForPicture() const
{
    if (!m_d->edit)
        return true;
    // A picture takes one object replacement character in the document, so the limits are asked
    // about a string of just that; if it comes back empty, there is no room.
    QString picture(QChar::ObjectReplacementCharacter);
    m_d->edit->applyInsertLimits(picture, *this);
    return !picture.isEmpty();
}

void UIRichTextCursor::insertText(const QString& text, const QTextCharFormat& format)
{
    if (!m_d->edit) {
        insertTextWithinLimits(text, format);
        return;
    }
    // The inputs may insert the text in several pieces; the edit block makes them one undo step.
    beginEditBlock();
    m_d->edit->insertTextThroughInputs(text, *this, format.isValid() ? format : m_d->edit->defaultCharFormat());
    endEditBlock();
}

void UIRichTextCursor::insertPlainText(const QString& text)
{
    insertTextWithinLimits(text, m_d->edit ? m_d->edit->defaultCharFormat() : QTextCharFormat());
}

namespace {

// The format a picture is inserted with: kept under name, sized by its
// resource unless said otherwise.
QTextImageFormat pictureFormat(const QTextImageFormat& format, const QString& name)
{
    QTextImageFormat picture = format;
    picture.clearProperty(QTextFormat::ImageWidth);
    picture.clearProperty(QTextFormat::ImageHeight);
    picture.setName(name);
    return picture;
}

} // namespace

void UIRichTextCursor::insertImage(const QTextImageFormat& format, const QString& name)
{
    if (!roomForPicture())
        return;
    QTextImageFormat picture = pictureFormat(format, name);
    // pictureFormat has replaced the name in its copy, so the file path is taken from the original
    // format.
    const QString file = format.name();
    picture.setProperty(richtext::SourceFileProperty, file);

    QTextDocument* doc = document();
    GifPool* pool = poolInUse();
    if (GifPool::isAnimatedImage(file) && pool) {
        // The movie is added first because the frame is then asked for under the same name; that
        // frame fixes the picture's size and becomes its document resource.
        pool->addMovie(name, file);
        const QImage frame = pool->frameImage(name);
        picture.setWidth(frame.width());
        picture.setHeight(frame.height());
        picture.setProperty(richtext::AnimatedMarkProperty, 1);
        doc->addResource(QTextDocument::ImageResource, richtext::resourceUrl(name), frame);
        QTextBlockFormat block = blockFormat();
        if (!block.hasProperty(richtext::AnimatedMarkProperty))
            block.setProperty(richtext::AnimatedMarkProperty, 1);
        setBlockFormat(block);
    } else if (richtext::isResourcePath(file)) {
        // An animated resource picture also lands here when there is no pool, and is shown as a
        // still. An unreadable file adds no resource, yet the picture is inserted below.
        const QImage image(file);
        if (!image.isNull())
            doc->addResource(QTextDocument::ImageResource, richtext::resourceUrl(name), image);
    } else if (!file.isEmpty()) {
        logWarning("UIRichTextCursor::insertImage file = %s is no program resource: shown empty",
                   file.toUtf8().constData());
    }
    QTextCursor::insertImage(picture);
}

void UIRichTextCursor::insertImage(const QString& name, const QImage& image, const QTextImageFormat& format)
{
    if (!roomForPicture())
        return;
    document()->addResource(QTextDocument::ImageResource, richtext::resourceUrl(name), image);
    QTextCursor::insertImage(pictureFormat(format, name));
}
