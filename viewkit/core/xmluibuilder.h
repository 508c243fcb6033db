#pragma once
// Builds windows and control trees from XML layout files. Element names are
// registered class names, attribute names are property names; attributes are
// applied in document order, `layout` first.

#include "uibasewindow.h"
#include "viewkit_global.h"

#include <QString>

class QObject;
class UIControl;
struct LayoutElement;

class VIEWKIT_EXPORT XmlUIBuilder {
public:
    // A new window from a window file, with `parent` as its parent widget;
    // null (and a log line) on any failure.
    static UIBaseWindow* createFromFile(const QString& path, UIBaseWindow* parent);
    // The same as the class it must be: null (and nothing left behind) when
    // the file builds no window of that class.
    template <typename Window>
    static Window* createWindowFromFile(const QString& path, UIBaseWindow* parent)
    {
        UIBaseWindow* window = createFromFile(path, parent);
        auto* built = qobject_cast<Window*>(window);
        if (!built)
            delete window;
        return built;
    }
    // Builds the controls of a control file into `target`; false (and a log
    // line) when the file cannot be read, is malformed, has no "ui" root or
    // would include itself again.
    static bool createFromFile(const QString& path, UIControl* target);

private:
    static UIBaseWindow* createWindow(const QString& tag, UIBaseWindow* parent);
    static void createControl(const LayoutElement& element, UIControl* parent);
    static void applyAttributes(QObject* object, const LayoutElement& element);
    static void applyAttribute(QObject* object, const QString& name, const QString& text);
};
