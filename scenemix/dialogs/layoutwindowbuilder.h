#pragma once
// Builds one of the library's windows from its layout file, as its class.

#include "uibasewindow.h"
#include "xmluibuilder.h"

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
