#pragma once
// The rich-text engine's own resources (fallback picture, zoom icons) and
// the rule for where pictures may come from.

#include <QString>
#include <QUrl>

namespace richtext {

// Registers the engine's resources once per process (they live in a static
// part) and checks that the fallback picture resolves, logging when not;
// registers the engine's classes with the toolkit as well.
void initRichTextResources();

// Pictures are read only from the program's resources (":/..." paths):
// never from a path that outside content (a pasted item) could name.
bool isResourcePath(const QString& fileName);

// The picture shown for a name that has no animated picture.
QString fallbackPicturePath();

// The URL under which a picture name is kept among a document's resources.
QUrl resourceUrl(const QString& name);

} // namespace richtext
