/*
 * Makes the engine's picture resources available before a document asks for them, and gives the
 * paths and URLs that pictures are looked up by.
 */
#include "richtextresources.h"

#include "richtextclasses.h"

#include "logger.h"

#include <QFile>
#include <QtGlobal>

#include <mutex>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that has to be found at
// global scope.
static void registerRichTextResources()
{
    Q_INIT_RESOURCE(richtext);
}

namespace richtext {

void initRichTextResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerRichTextResources();
        if (!QFile::exists(fallbackPicturePath()))
            logError("initRichTextResources fallback picture = %s does not resolve: unknown pictures show nothing",
                     fallbackPicturePath().toUtf8().constData());
    });
    registerRichTextClasses();
}

bool isResourcePath(const QString& fileName)
{
    return fileName.startsWith(QLatin1Char(':'));
}

QString fallbackPicturePath()
{
    return QStringLiteral(":/theme/guiextend/hint_wrong.png");
}

QUrl resourceUrl(const QString& name)
{
    return QUrl::fromEncoded(name.toUtf8());
}

} // namespace richtext
