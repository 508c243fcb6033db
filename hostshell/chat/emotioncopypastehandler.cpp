/*
 * Carries emotion pictures through copy and paste of a rich-text edit, as one link in a chain of
 * handlers. On the way out a run of text is split at its embedded objects: pictures are written
 * here as html or as tagged stream records, and the text between them goes to the next handler.
 * Html and clipboard data point to copies of the picture files in a private temporary folder, so
 * other programs can load them. On the way in a tagged record is looked up in the emotion table,
 * and the picture inserted is built from the row found there.
 */
#include "emotioncopypastehandler.h"

#include "atomicfile.h"

#include "chattuning.h"
#include "emotiontable.h"

#include "richtextformat.h"
#include "uirichtextcursor.h"
#include "uirichtextedit.h"

#include "userfolders.h"

#include "logger.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

// Opens each picture's record in the stream; canReadTag() and readFromStream() recognise a record
// by this same text, so writer and readers must change together.
const QString EmotionCopyPasteHandler::kEmotionTag = QStringLiteral("[Emotion]");
const QString EmotionCopyPasteHandler::kEmotionEndTag = QStringLiteral("[/Emotion]");
const QString EmotionCopyPasteHandler::kOutsideChatFormat = QStringLiteral("QQ_RichEdit_Format");

namespace {

// The emotion picture a character format shows, or a null format.
QTextImageFormat emotionFormat(const QTextCharFormat& format)
{
    if (!format.isImageFormat())
        return QTextImageFormat();
    const QTextImageFormat image = format.toImageFormat();
    return isEmotionName(image.name()) ? image : QTextImageFormat();
}

// The encoded form is percent-escaped and therefore plain ASCII, which is why fillMimeData() can
// turn it into Latin-1 bytes without losing characters of the path.
QString fileUrl(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

} // namespace

// Being a QObject child of the edit, the handler is deleted along with it.
EmotionCopyPasteHandler::EmotionCopyPasteHandler(UIRichTextEdit* edit)
    : QObject(edit)
    , TextEditCopyPasteHandler(edit)
{
}

// Guards only the reading side: a read-only edit takes no emotion records, but copying out of it
// still works.
bool EmotionCopyPasteHandler::takesInput() const
{
    return textEdit() && !textEdit()->isReadOnly();
}

// Calls emotion and passOn in document order. The cursor reports the format of the character
// before it, so position must be one past the place of the first character of text. Example: text
// starting at document position 10 holds "a", "b", a picture and "c", and position is 11. passOn
// gets (11, "ab"), the cursor goes to 13 for the picture at 12, and passOn gets (14, "c"). Without
// a document the whole text is passed on as one run.
template <typename Emotion, typename PassOn>
void EmotionCopyPasteHandler::walkObjects(int position, const QString& text, Emotion emotion, PassOn passOn) const
{
    QTextDocument* document = textEdit() ? textEdit()->document() : nullptr;
    if (!document) {
        passOn(position, text);
        return;
    }
    QTextCursor cursor(document);
    // The last position a cursor can take. Beyond it setPosition() would leave the cursor where it
    // was and the format read would belong to another character, so the loop stops and the rest is
    // passed on as it is.
    const int end = document->characterCount() - 1;
    int start = 0;
    for (int i = int(text.indexOf(QChar::ObjectReplacementCharacter)); i != -1;
         i = int(text.indexOf(QChar::ObjectReplacementCharacter, i + 1))) {
        if (start < i) {
            passOn(position + start, text.mid(start, i - start));
            // The object now leads the pending run: if it is not an image, it goes out together
            // with the text behind it.
            start = i;
        }
        if (position + i > end)
            break;
        cursor.setPosition(position + i);
        const QTextCharFormat format = cursor.charFormat();
        if (!format.isImageFormat())
            continue;  // another object stays in the pending run
        const QTextImageFormat picture = emotionFormat(format);
        if (picture.isValid())
            emotion(picture);
        else
            passOn(position + i, text.mid(i, 1));
        start = i + 1;
    }
    if (start < text.size())
        passOn(position + start, text.mid(start));
}

// A picture whose file cannot be copied is left out of the html, and the text around it is still
// written. Without a next handler the text pieces add nothing.
void EmotionCopyPasteHandler::appendHtml(int position, const QString& text, QString& html)
{
    TextEditCopyPasteHandler* next = nextHandler();
    walkObjects(
        position, text,
        [&html](const QTextImageFormat& picture) {
            const QString copy = copyToTempFolder(picture.stringProperty(richtext::SourceFileProperty));
            if (!copy.isEmpty())
                html += QStringLiteral("<img src=\"%1\" />").arg(fileUrl(copy).toHtmlEscaped());
        },
        [next, &html](int at, const QString& piece) {
            if (next)
                next->appendHtml(at, piece, html);
        });
}

// Each picture becomes four strings: opening tag, name, source path, end tag. readFromStream()
// takes the last three in this order, the tag having been read before it is called.
void EmotionCopyPasteHandler::writeToStream(int position, const QString& text, QDataStream& out)
{
    TextEditCopyPasteHandler* next = nextHandler();
    walkObjects(
        position, text,
        [&out](const QTextImageFormat& picture) {
            out << kEmotionTag << picture.name() << picture.stringProperty(richtext::SourceFileProperty)
                << kEmotionEndTag;
        },
        [next, &out](int at, const QString& piece) {
            if (next)
                next->writeToStream(at, piece, out);
        });
}

void EmotionCopyPasteHandler::fillMimeData(QMimeData* mime)
{
    if (UIRichTextEdit* edit = textEdit()) {
        const UIRichTextCursor cursor = edit->textCursor();
        // True only when the selection is exactly one embedded object; a picture selected along
        // with text gets none of the extra formats below.
        if (cursor.selectedText() == QString(QChar::ObjectReplacementCharacter)) {
            QTextCursor at(cursor);
            // A selection made backwards has its cursor in front of the picture; the end of the
            // selection is behind it either way, where charFormat() describes the picture.
            at.setPosition(cursor.selectionEnd());
            const QTextImageFormat picture = emotionFormat(at.charFormat());
            const QString path = picture.stringProperty(richtext::SourceFileProperty);
            if (picture.isValid() && !path.isEmpty()) {
                const QString copy = copyToTempFolder(path);
                if (!copy.isEmpty()) {
                    mime->setData(QStringLiteral("text/uri-list"), fileUrl(copy).toLatin1());
                    mime->setData(kOutsideChatFormat,
                                  QStringLiteral("<QQRichEditFormat><Info version=\"1001\"></Info><EditElement "
                                                 "type=\"1\" filepath=\"%1\" shortcut=></EditElement>"
                                                 "</QQRichEditFormat>")
                                      .arg(copy.toHtmlEscaped())
                                      .toUtf8());
                }
                // The image data comes from the original file, so it is offered even when no
                // temporary copy could be made.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) {
                    const QImage image = QImage::fromData(file.readAll());
                    if (!image.isNull())
                        mime->setImageData(image);
                }
            }
        }
    }
    TextEditCopyPasteHandler::fillMimeData(mime);
}

void EmotionCopyPasteHandler::readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in)
{
    if (!takesInput() || tag != kEmotionTag) {
        TextEditCopyPasteHandler::readFromStream(tag, cursor, in);
        return;
    }
    QString name;
    QString itemPath;
    QString end;
    in >> name >> itemPath >> end;
    // A record cut short inserts nothing, and neither does a name without a row in the table.
    if (in.status() != QDataStream::Ok)
        return;
    // The item's own path is not read: the picture is the table's.
    const EmotionInfo row = emotionByTag(name);
    if (row.tag.isEmpty())
        return;
    QTextImageFormat picture;
    picture.setName(row.filePath);
    picture.setProperty(richtext::EmotionMarkProperty, richtext::EmotionMarkValue);
    cursor.insertImage(picture, row.tag);
}

// Has to accept the emotion tag under the same condition as readFromStream(), which otherwise
// hands the record to the base class.
bool EmotionCopyPasteHandler::canReadTag(const QString& tag)
{
    if (takesInput() && tag == kEmotionTag)
        return true;
    return TextEditCopyPasteHandler::canReadTag(tag);
}

// Returns an empty string when there is no private base folder, or when the folder cannot be made
// or fails the check after it; copyToTempFolder() then writes nothing.
QString EmotionCopyPasteHandler::tempFolder()
{
    const std::string base = kxplat::privateTempDir();
    if (base.empty())
        return QString();
    const std::string folder = base + "/" + chat::tuning::kEmotionCopyFolder;
    if (!kxplat::makePrivateDirs(folder) || !kxplat::isPrivateDir(folder)) {
        logError("EmotionCopyPasteHandler::tempFolder folder = %s is not private: no copies", folder.c_str());
        return QString();
    }
    return QString::fromStdString(folder);
}

QString EmotionCopyPasteHandler::copyToTempFolder(const QString& path)
{
    QFile source(path);
    if (path.isEmpty() || !source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    source.close();
    const QString folder = tempFolder();
    if (folder.isEmpty())
        return QString();
    // Named by content: copying the same picture again reuses one file name, and different
    // pictures that share a file name stay apart. The suffix is kept so that other programs can
    // tell the picture's type.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QString target = folder + QLatin1Char('/') + md5 + QLatin1Char('.') + QFileInfo(path).suffix();
    // Made anew and renamed into place, never through something already at that name.
    const kxplat::AtomicWriteStatus status =
        kxplat::writeFileAtomically(QFile::encodeName(target).toStdString(), bytes.constData(), size_t(bytes.size()));
    if (!kxplat::isWritten(status)) {
        logError("EmotionCopyPasteHandler::copyToTempFolder target = %s cannot be written: %s",
                 target.toUtf8().constData(), kxplat::atomicWriteStatusText(status));
        return QString();
    }
    return target;
}
