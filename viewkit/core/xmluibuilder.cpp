/*
 * Turns a parsed layout document into live windows and controls. Opening a file puts it on a stack
 * of files in progress; each element's tag is then looked up in a creator map, and the new control
 * is placed in its parent, given its attributes and filled with its children. Setup comes last and
 * may open another file through xmlPath, which is how files nest. Attribute text is translated,
 * then converted to the property's type and written. An unknown control is skipped while the rest
 * is still built, but a wrong root fails the whole call.
 */
#include "xmluibuilder.h"

#include "layoutdocument.h"
#include "propertytranslationhelper.h"
#include "propertytypeconversionhelper.h"
#include "typeelement.h"
#include "uibasewindow.h"
#include "uicontrol.h"
#include "viewkitlog.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QStringList>

namespace {

const QString kLayoutAttribute = QStringLiteral("layout");

// The layout files being built right now, outermost first. A file that is
// already on the stack would recurse without end, so it is refused.
class LayoutFileGuard {
public:
    explicit LayoutFileGuard(const QString& path)
        : m_key(keyOf(path))
    {
        // If a.xml nests b.xml and a control in b.xml names a.xml again, the stack holds a and b,
        // so the second a is refused. Using one file twice side by side is allowed, because the
        // first use has left the stack by then.
        if (stack().contains(m_key)) {
            qCWarning(lcViewkit, "layout file %s includes itself through xmlPath; refused", qUtf8Printable(path));
            return;
        }
        stack().append(m_key);
        m_entered = true;
    }
    // Guards are local objects and end in reverse order, so the last entry is the one this guard
    // pushed. A refused guard pushed nothing and must not remove the entry of an outer one.
    ~LayoutFileGuard()
    {
        if (m_entered)
            stack().removeLast();
    }
    LayoutFileGuard(const LayoutFileGuard&) = delete;
    LayoutFileGuard& operator=(const LayoutFileGuard&) = delete;

    bool entered() const { return m_entered; }
    // Gives the innermost file for log lines, in its key form, which can differ from the path as
    // the caller wrote it.
    static QString current() { return stack().isEmpty() ? QString() : stack().last(); }

private:
    static QStringList& stack()
    {
        static QStringList files;
        return files;
    }
    // Two spellings of one file must give the same key, so links and dots are resolved. The
    // canonical path is empty for a file that does not exist, and the absolute path then takes its
    // place. Resource paths are used as written.
    static QString keyOf(const QString& path)
    {
        if (path.startsWith(QLatin1String(":/")))
            return path;
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    }

    QString m_key;
    bool m_entered = false;
};

// Reads a layout file and checks its root; logs what is wrong.
bool loadLayout(const QString& path, LayoutDocument& document)
{
    if (!document.load(path))
        return false;
    if (document.root().tag != QLatin1String("ui")) {
        qCWarning(lcViewkit, "layout file %s has the root <%s>, not <ui>; nothing built", qUtf8Printable(path),
                  qUtf8Printable(document.root().tag));
        return false;
    }
    return true;
}

// Key names to a value, matched exactly; -1 when a key is unknown, as layout
// files expect (layout="vBox" means no layout).
int enumValueOf(const QMetaEnum& enumerator, const QString& text)
{
    // Only flag types take several keys: "AlignLeft|AlignTop" is split and combined to 0x01 | 0x20
    // = 0x21. Spaces around the bar are not trimmed and make a key unknown.
    const QStringList keys = enumerator.isFlag() ? text.split(QLatin1Char('|')) : QStringList{text};
    int value = 0;
    for (const QString& key : keys) {
        bool found = false;
        for (int i = 0; i < enumerator.keyCount(); ++i) {
            if (QLatin1String(enumerator.key(i)) == key) {
                value |= enumerator.value(i);
                found = true;
                break;
            }
        }
        // One unknown key fails the whole text, even when other keys matched.
        if (!found)
            return -1;
    }
    return value;
}

} // namespace

UIBaseWindow* XmlUIBuilder::createFromFile(const QString& path, UIBaseWindow* parent)
{
    // Has to live until the return, because nested files are opened during the build and are
    // checked against this entry.
    LayoutFileGuard guard(path);
    if (!guard.entered())
        return nullptr;
    LayoutDocument document;
    if (!loadLayout(path, document))
        return nullptr;
    if (document.root().children.empty()) {
        qCWarning(lcViewkit, "window file %s holds no window element", qUtf8Printable(path));
        return nullptr;
    }
    // Only the first element under the root is built; further ones are ignored.
    const LayoutElement& element = document.root().children.front();
    UIBaseWindow* window = createWindow(element.tag, parent);
    if (!window) {
        qCWarning(lcViewkit, "window file %s names the unknown window class %s", qUtf8Printable(path),
                  qUtf8Printable(element.tag));
        return nullptr;
    }
    applyAttributes(window, element);
    for (const LayoutElement& child : element.children)
        createControl(child, window->rootContainter());
    // Runs after the window's attributes are applied and its controls are built, so the setup can
    // rely on both.
    window->make_ui_setup();
    return window;
}

bool XmlUIBuilder::createFromFile(const QString& path, UIControl* target)
{
    if (!target)
        return false;
    LayoutFileGuard guard(path);
    if (!guard.entered())
        return false;
    LayoutDocument document;
    if (!loadLayout(path, document))
        return false;
    // Only the root's children become controls; attributes on the root itself are not applied to
    // the target.
    for (const LayoutElement& child : document.root().children)
        createControl(child, target);
    return true;
}

UIBaseWindow* XmlUIBuilder::createWindow(const QString& tag, UIBaseWindow* parent)
{
    const WindowCreatorMap& map = windowCreatorMap();
    const auto it = map.find(tag.toStdWString());
    return it == map.end() ? nullptr : it->second(parent);
}

void XmlUIBuilder::createControl(const LayoutElement& element, UIControl* parent)
{
    const ControlCreatorMap& map = controlCreatorMap();
    const auto it = map.find(element.tag.toStdWString());
    if (it == map.end()) {
        qCWarning(lcViewkit, "layout file %s names the unknown control class %s; skipped with its children",
                  qUtf8Printable(LayoutFileGuard::current()), qUtf8Printable(element.tag));
        return;
    }
    UIControl* control = it->second(parent);
    if (!control)
        return;
    // The object parent makes findChild() work; adding after that lets
    // itemSpacing and alignment act on the parent's layout.
    control->setParent(parent);
    parent->addItem(control);
    applyAttributes(control, element);
    for (const LayoutElement& child : element.children)
        createControl(child, control);
    // Children are complete before their parent is set up: for B inside A, the ui_setup of B runs
    // before that of A. Controls from A's own xmlPath file are built in this call, so they are
    // added after B.
    control->do_ui_setup();
}

void XmlUIBuilder::applyAttributes(QObject* object, const LayoutElement& element)
{
    // Installing a layout resets margins and spacing, so it goes first
    // wherever the file put it.
    for (const auto& attribute : element.attributes) {
        if (attribute.first == kLayoutAttribute)
            applyAttribute(object, attribute.first, attribute.second);
    }
    for (const auto& attribute : element.attributes) {
        if (attribute.first != kLayoutAttribute)
            applyAttribute(object, attribute.first, attribute.second);
    }
}

void XmlUIBuilder::applyAttribute(QObject* object, const QString& name, const QString& text)
{
    if (!object)
        return;
    const QString value = PropertyTranslationHelper::translationText(name, text);
    const QByteArray propertyName = name.toUtf8();
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(propertyName.constData());
    if (index < 0) {
        // Names that are no property are kept as harmless dynamic properties.
        object->setProperty(propertyName.constData(), value);
        return;
    }

    const QMetaProperty property = meta->property(index);
    QVariant converted;
    if (property.isEnumType()) {
        int number = enumValueOf(property.enumerator(), value);
        // This only logs. The -1 is still written, and the setter decides what it means:
        // setLayout, for one, takes it as no layout.
        if (number == -1) {
            qCDebug(lcViewkit, "layout file %s: \"%s\" is no key of %s; -1 written",
                    qUtf8Printable(LayoutFileGuard::current()), qUtf8Printable(value), property.enumerator().name());
        }
        const QMetaType type = property.metaType();
        // QVariant copies as many bytes as the type has from the given address, so this form is
        // kept for types as wide as int. Others get a plain int, which write() has to convert.
        converted = type.sizeOf() == int(sizeof(int)) ? QVariant(type, &number) : QVariant(number);
    } else {
        converted = PropertyTypeConversionHelper::convert(property.metaType().id(), value);
        // Unlike an unknown enum key, a failed conversion leaves the property at its old value.
        if (!converted.isValid()) {
            qCDebug(lcViewkit, "layout file %s: \"%s\" is no value for %s; skipped",
                    qUtf8Printable(LayoutFileGuard::current()), qUtf8Printable(value), propertyName.constData());
            return;
        }
    }
    if (!property.write(object, converted)) {
        qCDebug(lcViewkit, "layout file %s: %s of %s does not take \"%s\"", qUtf8Printable(LayoutFileGuard::current()),
                propertyName.constData(), meta->className(), qUtf8Printable(value));
    }
}
