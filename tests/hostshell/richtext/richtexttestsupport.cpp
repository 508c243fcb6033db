/*
 * Gives the rich-text tests their common helpers: loading the picture resource, feeding the
 * widget's event signals back into its own default handlers, and reading results back as a pixel
 * or a list of strings.
 */
#include "richtexttestsupport.h"

#include "richtexttuning.h"

#include <QDataStream>
#include <QMimeData>
#include <QResource>

namespace richtexttest {

bool registerTestPictures()
{
    // The static runs the registration once per process; later calls return that first result, so
    // a failed load stays failed.
    static const bool registered = QResource::registerResource(qEnvironmentVariable("RICHTEXT_TEST_PICTURES"));
    return registered;
}

QString picture(const char* name)
{
    return QStringLiteral(":/test/") + QLatin1String(name);
}

void hostDefaultHandling(RichTextEdit* edit)
{
    QObject::connect(edit, &RichTextEdit::mousePress, edit, &RichTextEdit::defaultMousePressEvent);
    QObject::connect(edit, &RichTextEdit::mouseRelease, edit, &RichTextEdit::defaultMouseReleaseEvent);
    QObject::connect(edit, &RichTextEdit::mouseMove, edit, &RichTextEdit::defaultMouseMoveEvent);
    QObject::connect(edit, &RichTextEdit::keyPress, edit, &RichTextEdit::defaultKeyPressEvent);
}

QRgb centre(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

QStringList mimeItems(const QMimeData* mime)
{
    QDataStream in(mime->data(RichTextEdit::kMimeFormat));
    in.setVersion(richtext::tuning::kMimeStreamVersion);
    QStringList items;
    // A failed read ends the loop, but its string is still appended, so cut-off data shows up as
    // an extra item.
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        QString s;
        in >> s;
        items << s;
    }
    return items;
}

} // namespace richtexttest
