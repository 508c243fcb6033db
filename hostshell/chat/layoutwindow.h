#pragma once
// Builds a window of the library from its layout file, as the class it is.

#include "uibasewindow.h"
#include "xmluibuilder.h"

namespace chat {

// The window of layout `path` with `parent`, or null (and nothing left
// behind) when the file does not build a Window.
template <typename Window>
Window* buildLayoutWindow(const QString& path, UIBaseWindow* parent)
{
    UIBaseWindow* window = XmlUIBuilder::createFromFile(path, parent);
    auto* built = qobject_cast<Window*>(window);
    if (!built)
        delete window;
    return built;
}

} // namespace chat
