// The production layout files against the code that builds them. Each file
// a library lists in its resources is built as the program builds it, a
// window file into its window, a control file into the control named after
// it (or a plain control), a menu file into a menu, and two things are
// checked:
//
//   - every control the code looks up while the file is built (through
//     findRequiredChild / findOptionalChild, recorded as it happens) is
//     there with its class; an optional one may be absent, never of
//     another class;
//   - every attribute names a property of its control (an attribute that
//     names none is kept as a dynamic property and does nothing, which is
//     how a typo goes unseen), but for the few the layout files are known
//     to carry.
//
// The libraries are listed in kLibraries; another library's layouts join by
// an entry that names its resource files and makes its classes known. The
// engines' libraries are loaded as the broadcast facade loads them: their
// classes and layouts are known from their loading on, as in the program.

#include "hostshellclasses.h"

#include "tempdir.h"
#include "testpaths.h"

#include "cdllhelper.h"
#include "paths.h"
#include "typeelement.h"
#include "uibasewindow.h"
#include "uichildlookup.h"
#include "uicontrol.h"
#include "uimenu.h"
#include "xmluibuilder.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Outside any namespace, as Qt's resource registration must be.
static void registerShellResources()
{
    // The application object registers them in the program.
    Q_INIT_RESOURCE(shell);
}

namespace {

// Attributes of the system's layout files that name no property and have no
// effect; every other such name is a mistake.
const QSet<QString> kKnownAttributesWithoutProperty = {
    QStringLiteral("colorizePolicy"), QStringLiteral("styleId"), QStringLiteral("acceptHover"),
    // Misspellings the layout files are known to hold.
    QStringLiteral("itemSpcing"), QStringLiteral("mintitlebarHeight")};

struct LayoutLibrary {
    const char* name;
    // The library's resource files (from the source tree); their
    // layout/*.xml entries are its production layouts...
    std::vector<const char*> resourceFiles;
    // ...but for these, which its code reads as data (their root is no ui).
    std::vector<const char*> dataFiles;
    // Makes the library's classes and resources known; null when loading
    // the library did.
    void (*prepare)();
    // Its code looks its controls up through the lookup helper, so that
    // building its layouts records lookups.
    bool looksUpThroughTheHelper;
};

// A failing entry is named, not dumped byte by byte.
void PrintTo(const LayoutLibrary& library, std::ostream* out)
{
    *out << library.name;
}

void prepareHostshell()
{
    registerShellResources();
    registerHostshellClasses();
}

// Loads lib<baseName>.so from the product folder and keeps it to the end of
// the run: what it registered goes when it is unloaded.
void loadProductLibrary(const char* baseName)
{
    static std::list<CDLLHelper> loaded;
    const std::string path = kxplat::joinPath(testsupport::productBinDir(), kxplat::libraryFileName(baseName));
    EXPECT_TRUE(loaded.emplace_back().LoadDll(QString::fromStdString(path).toStdWString())) << "cannot load " << path;
}

// The engines register their windows and controls, and their layouts, as
// their libraries load.
void prepareScenemix()
{
    loadProductLibrary("scenemix");
}

void prepareScreengrab()
{
    loadProductLibrary("screengrab");
}

const LayoutLibrary kLibraries[] = {
    {"hostshell",
     {"hostshell/shell/shell.qrc", "hostshell/chat/chat.qrc", "hostshell/companions/companions.qrc"},
     {},
     &prepareHostshell,
     true},
    {"toolbelt", {"toolbelt/themedwindows/themedwindows.qrc"}, {}, nullptr, true},
    {"viewkit", {"viewkit/menus/menus.qrc"}, {}, nullptr, false},
    // The text settings' colour grid is a table of colours.
    {"scenemix", {"scenemix/dialogs/dialogs.qrc"}, {":/layout/fontcolors.xml"}, &prepareScenemix, true},
    {"screengrab", {"screengrab/desktoplive/desktoplive.qrc"}, {}, &prepareScreengrab, true},
};

// The resource paths of the layout files a resource file lists.
QStringList layoutFilesOf(const std::string& resourceFile)
{
    QFile file(QString::fromStdString(testsupport::sourceDir() + "/" + resourceFile));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << resourceFile;
        return {};
    }
    QStringList layouts;
    QString prefix;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("qresource")) {
            prefix = reader.attributes().value(QLatin1String("prefix")).toString();
        } else if (reader.name() == QLatin1String("file")) {
            const QString alias = reader.attributes().value(QLatin1String("alias")).toString();
            const QString entry = reader.readElementText();
            const QString name = alias.isEmpty() ? entry : alias;
            QString path = QStringLiteral(":") + prefix + QStringLiteral("/") + name;
            path.replace(QStringLiteral("//"), QStringLiteral("/"));
            if (path.startsWith(QLatin1String(":/layout/")) && path.endsWith(QLatin1String(".xml")))
                layouts.append(path);
        }
    }
    EXPECT_FALSE(reader.hasError()) << resourceFile << ": " << reader.errorString().toStdString();
    return layouts;
}

// The tag of the first element inside <ui>.
QString firstElementOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("ui") || !reader.readNextStartElement())
        return QString();
    return reader.name().toString();
}

// The registered control class named like the file (in lower case), if any.
QString ownerClassOf(const QString& path)
{
    const QString base = QFileInfo(path).completeBaseName();
    for (const auto& entry : controlCreatorMap()) {
        const QString name = QString::fromStdWString(entry.first);
        if (name.toLower() == base)
            return name;
    }
    return QString();
}

std::string describe(const QObject* object)
{
    std::string text = object->metaObject()->className();
    if (!object->objectName().isEmpty())
        text += " \"" + object->objectName().toStdString() + "\"";
    return text;
}

struct BuiltLayout {
    QString path;
    bool built = false;
    std::vector<UIChildLookup> lookups;
    // "UILabelControl \"title\": fontSzie" for each attribute that named no property.
    std::vector<std::string> strayAttributes;
};

class LayoutBuilder {
public:
    BuiltLayout build(const QString& path)
    {
        BuiltLayout layout;
        layout.path = path;
        UIChildLookupRecorder recorder;
        const QString first = firstElementOf(path);
        if (first == QLatin1String("ActionGroup") || first == QLatin1String("Action")) {
            std::unique_ptr<UIMenu> menu(UIMenu::createFromFile(path, nullptr));
            layout.built = menu != nullptr;
            if (menu)
                collectStrayAttributes(menu.get(), layout);
        } else if (windowCreatorMap().count(first.toStdWString())) {
            std::unique_ptr<UIBaseWindow> window(XmlUIBuilder::createFromFile(path, static_cast<UIBaseWindow*>(nullptr)));
            layout.built = window != nullptr;
            if (window)
                collectStrayAttributes(window.get(), layout);
        } else {
            auto holder = std::make_unique<UIControl>();
            layout.built = buildControlFile(path, holder.get());
            for (QObject* child : holder->children())
                collectStrayAttributes(child, layout);
        }
        layout.lookups = recorder.lookups();
        return layout;
    }

private:
    // As its owner builds it: a control named after the file makes its own
    // children from it when made, or takes them through xmlPath; any other
    // file is a part of a bigger layout, built into a plain control here.
    bool buildControlFile(const QString& path, UIControl* holder)
    {
        const QString owner = ownerClassOf(path);
        if (owner.isEmpty())
            return XmlUIBuilder::createFromFile(path, holder);
        UIControl* made = controlCreatorMap().at(owner.toStdWString())(holder);
        if (made && !made->childItems().isEmpty()) {
            made->setParent(holder);
            return true;
        }
        delete made;
        return buildWrapped(QStringLiteral("<ui><%1 xmlPath=\"%2\"/></ui>").arg(owner, path), holder);
    }

    bool buildWrapped(const QString& text, UIControl* holder)
    {
        const std::string file = m_dir.file("wrapper" + std::to_string(m_wrappers++) + ".xml");
        testsupport::writeFile(file, text.toStdString());
        return XmlUIBuilder::createFromFile(QString::fromStdString(file), holder);
    }

    static void collectStrayAttributes(QObject* root, BuiltLayout& layout)
    {
        QList<QObject*> objects = root->findChildren<QObject*>();
        objects.prepend(root);
        for (const QObject* object : std::as_const(objects)) {
            for (const QByteArray& name : object->dynamicPropertyNames()) {
                // Qt's own bookkeeping.
                if (name.startsWith("_q_"))
                    continue;
                if (!kKnownAttributesWithoutProperty.contains(QString::fromUtf8(name)))
                    layout.strayAttributes.push_back(describe(object) + ": " + name.toStdString());
            }
        }
    }

    testsupport::TempDir m_dir;
    int m_wrappers = 0;
};

std::string lookupText(const UIChildLookup& lookup)
{
    std::string text = lookup.ownerClass.toStdString() + " looks for " + lookup.expectedClass.toStdString() + " \""
        + lookup.name.toStdString() + "\" (" + (lookup.need == UIChildNeed::Required ? "required" : "optional")
        + "): ";
    return text + (lookup.foundClass.isEmpty() ? "missing" : "a " + lookup.foundClass.toStdString());
}

// What one layout breaks of the contract, one line each.
std::vector<std::string> faultsOf(const BuiltLayout& layout)
{
    std::vector<std::string> faults;
    if (!layout.built)
        faults.push_back("it does not build");
    for (const UIChildLookup& lookup : layout.lookups) {
        const bool absentOptional = lookup.need == UIChildNeed::Optional && lookup.foundClass.isEmpty();
        if (!lookup.matched && !absentOptional)
            faults.push_back(lookupText(lookup));
    }
    for (const std::string& attribute : layout.strayAttributes)
        faults.push_back("no such property: " + attribute);
    return faults;
}

std::string faultReport(const std::vector<BuiltLayout>& layouts)
{
    std::string report;
    for (const BuiltLayout& layout : layouts) {
        for (const std::string& fault : faultsOf(layout))
            report += "\n  " + layout.path.toStdString() + ": " + fault;
    }
    return report;
}

class LayoutContractTest : public ::testing::TestWithParam<LayoutLibrary> {};

TEST_P(LayoutContractTest, EveryLookupFindsItsControlAndEveryAttributeNamesAProperty)
{
    const LayoutLibrary& library = GetParam();
    if (library.prepare)
        library.prepare();
    QStringList paths;
    for (const char* resourceFile : library.resourceFiles)
        paths += layoutFilesOf(resourceFile);
    for (const char* dataFile : library.dataFiles)
        EXPECT_TRUE(paths.removeOne(QString::fromLatin1(dataFile))) << library.name << " lists no " << dataFile;
    ASSERT_FALSE(paths.isEmpty()) << library.name << " lists no layout file";

    LayoutBuilder builder;
    std::vector<BuiltLayout> layouts;
    size_t lookups = 0;
    for (const QString& path : std::as_const(paths)) {
        layouts.push_back(builder.build(path));
        lookups += layouts.back().lookups.size();
    }
    EXPECT_EQ(faultReport(layouts), "");
    if (library.looksUpThroughTheHelper) {
        EXPECT_GT(lookups, 0u) << "building " << library.name << "'s layouts looked nothing up";
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, LayoutContractTest, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<LayoutLibrary>& library) { return library.param.name; });

// The checks themselves, on an about window with a fault of each kind: its
// version label missing, its ok button of another class, a misspelt
// attribute.
TEST(LayoutContractCheckTest, NamesAMissingControlAControlOfAnotherClassAndAMisspeltAttribute)
{
    prepareHostshell();
    testsupport::TempDir dir;
    const std::string path = dir.file("aboutwindow.xml");
    testsupport::writeFile(path, "<ui><AboutWindow fixSize=\"360,200\">"
                                 "<UIControl layout=\"VBox\">"
                                 "<UILabelControl objectName=\"okButton\" text=\"ok\" fixSzie=\"80,30\"/>"
                                 "</UIControl></AboutWindow></ui>");

    LayoutBuilder builder;
    const std::vector<std::string> faults = faultsOf(builder.build(QString::fromStdString(path)));
    EXPECT_EQ(faults, (std::vector<std::string>{
                          "AboutWindow looks for UIButtonControl \"okButton\" (required): a UILabelControl",
                          "AboutWindow looks for UILabelControl \"versionLabel\" (required): missing",
                          "no such property: UILabelControl \"okButton\": fixSzie"}));
}

} // namespace
