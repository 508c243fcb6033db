// The settings store and the XML document under it, on files of their own.
#include "safefilereplace.h"
#include "settings.h"
#include "settingsimplmanager.h"
#include "xmldocument.h"

#include "qtwait.h"
#include "tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString qpath(const testsupport::TempDir& dir, const std::string& name)
{
    return QString::fromStdString(dir.file(name));
}

TEST(XmlDocument, KeysReachTextAndAttributes)
{
    XmlDocument xml;
    // Missing elements are created on the way, and the first path element becomes the root.
    ASSERT_TRUE(xml.set(L"config/layers/layersnum", L"3"));
    EXPECT_EQ(xml.get(L"config/layers/layersnum"), L"3");
    ASSERT_NE(xml.root(), nullptr);
    EXPECT_EQ(xml.root()->name(), L"config");
    // a/b:c is attribute c of b; a/b stays the element's text.
    XmlDocument attributes;
    ASSERT_TRUE(attributes.set(L"a/b:c", L"1"));
    EXPECT_EQ(attributes.get(L"a/b:c"), L"1");
    // An element created only to carry an attribute exists with empty text.
    EXPECT_EQ(attributes.get(L"a/b"), L"");
    ASSERT_TRUE(attributes.set(L"a/b", L"text"));
    EXPECT_EQ(attributes.get(L"a/b"), L"text");
    // Setting the text afterwards must not replace the element, or the attribute would be lost.
    EXPECT_EQ(attributes.root()->child(L"b")->attribute(L"c"), L"1");
    // A path under another root starts the document again.
    ASSERT_TRUE(xml.set(L"other/x", L"y"));
    EXPECT_EQ(xml.get(L"other/x"), L"y");
    // The former tree is gone as a whole; a key under the old root now reads as empty.
    EXPECT_EQ(xml.get(L"config/layers/layersnum"), L"");
    EXPECT_EQ(xml.root()->name(), L"other");
}

TEST(XmlDocument, RecordsFollowDocumentOrder)
{
    XmlDocument xml;
    const std::string text = "<ColorRows><row colors=\"a\"/><row colors=\"b\"/><!-- c --><row colors=\"c\">t</row></ColorRows>";
    ASSERT_TRUE(xml.loadUtf8(text.data(), text.size()));
    XmlNodeData* root = xml.root();
    ASSERT_NE(root, nullptr);
    // The comment between the rows is not counted as a child, so index 2 below is the row after
    // it.
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->childAt(0)->attribute(L"colors"), L"a");
    EXPECT_EQ(root->childAt(2)->attribute(L"colors"), L"c");
    EXPECT_EQ(root->childAt(2)->text(), L"t");
    // An index beyond either end gives null, so callers can loop until null instead of asking for
    // the count.
    EXPECT_EQ(root->childAt(3), nullptr);
    EXPECT_EQ(root->childAt(-1), nullptr);
    XmlNodeData* added = root->appendChild(L"row");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(root->childCount(), 4);
    // Index 3 was null a moment ago: a new child goes to the end and the earlier ones keep their
    // places.
    EXPECT_EQ(root->childAt(3), added);
}

TEST(XmlDocument, BrokenTextKeepsWhatWasRead)
{
    struct Case {
        const char* text;
        bool loads;
    };
    // A document needs a complete root element: a declaration alone fails, while an empty root
    // loads.
    const Case cases[] = {
        {"", false},
        {"garbage", false},
        {"<config><layers><layersnum>2</layersnum></layers>", false},  // truncated
        {"<config><layers><layersnum>2</lay", false},
        {"<?xml version=\"1.0\"?>", false},
        {"<config/>", true},
    };
    for (const Case& c : cases) {
        XmlDocument xml;
        EXPECT_EQ(xml.loadUtf8(c.text, std::strlen(c.text)), c.loads) << c.text;
        // The error text is empty exactly when loading succeeded, so either one can be tested for
        // failure.
        EXPECT_EQ(xml.loadError().empty(), c.loads) << c.text;
    }
    XmlDocument truncated;
    const std::string text = "<config><layers><layersnum>2</layersnum></layers>";
    // The result is ignored because the table above already expects false for this text. What
    // matters here is that elements read before the break stay reachable.
    truncated.loadUtf8(text.data(), text.size());
    EXPECT_EQ(truncated.get(L"config/layers/layersnum"), L"2");
}

TEST(XmlDocument, SavesWithMarkDeclarationAndTabs)
{
    XmlDocument xml;
    xml.set(L"config/layers/parentwidth1", L"746");
    xml.set(L"config/layers/layer0/name", L"a & <b>");
    // The comparison is exact, so it fixes the byte order mark, one tab per level and the final
    // newline. Children come out in the order they were set, parentwidth1 before layer0, and the
    // ampersand and both angle brackets are escaped.
    const std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<config>\n\t<layers>\n\t\t<parentwidth1>746</parentwidth1>\n"
        "\t\t<layer0>\n\t\t\t<name>a &amp; &lt;b&gt;</name>\n\t\t</layer0>\n\t</layers>\n</config>\n";
    EXPECT_EQ(xml.saveToString(), expected);
}

TEST(Settings, DocumentsAreCachedPerFile)
{
    testsupport::TempDir dir;
    const QString path = qpath(dir, "store.xml");
    Settings first(path);
    first.setValue(QStringLiteral("config/layers/layersnum"), QStringLiteral("1"));
    // A second handle sees the change without any file.
    Settings second(path);
    EXPECT_EQ(second.value(QStringLiteral("config/layers/layersnum")), QStringLiteral("1"));
    // Setting a value changes only the shared document; the file first appears at flush.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(first.flush());
    ASSERT_TRUE(QFile::exists(path));
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("store.xml").c_str(), &info), 0);
    // Only the owner may read or write the file. The mask drops the file type bits that st_mode
    // also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Neither side file of the replacement may be left behind after a successful save.
    EXPECT_FALSE(QFile::exists(path + ".new"));
    EXPECT_FALSE(QFile::exists(path + ".old"));

    // Writing the value it has leaves the document clean: nothing to flush.
    first.setValue(QStringLiteral("config/layers/layersnum"), QStringLiteral("1"));
    // False here means that nothing was written, not that writing failed. A failed write returns
    // false as well, so the result alone does not tell the two apart.
    EXPECT_FALSE(first.flush());

    // The file is read once: a change on disk is not seen while cached.
    testsupport::writeFile(dir.file("store.xml"), "<config><layers><layersnum>9</layersnum></layers></config>");
    // The file now says 9, yet a new handle still answers 1 from the cached document.
    EXPECT_EQ(Settings(path).value(QStringLiteral("config/layers/layersnum")), QStringLiteral("1"));

    // Removing drops the document and the file; the next open starts empty.
    first.remove();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(QFile::exists(path));
    // The default comes back, which rules out both the cached 1 and the 9 that was on disk.
    EXPECT_EQ(Settings(path).value(QStringLiteral("config/layers/layersnum"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST(Settings, ClearReplacesTheFileOnlyAtFlush)
{
    testsupport::TempDir dir;
    const QString path = qpath(dir, "scene.xml");
    testsupport::writeFile(dir.file("scene.xml"), "<config><layers><layersnum>4</layersnum></layers></config>");
    Settings store(path);
    // Reading 4 first shows that the document really came from the file before it is cleared.
    EXPECT_EQ(store.value(QStringLiteral("config/layers/layersnum")), QStringLiteral("4"));
    store.clear();
    store.setValue(QStringLiteral("config/layers/layersnum"), QStringLiteral("1"));
    // After clear and setValue the disk still holds the old scene, so stopping before the flush
    // would lose nothing stored.
    EXPECT_NE(testsupport::readFile(dir.file("scene.xml")).find("<layersnum>4<"), std::string::npos);
    ASSERT_TRUE(store.flush());
    EXPECT_NE(testsupport::readFile(dir.file("scene.xml")).find("<layersnum>1<"), std::string::npos);
}

TEST(Settings, FailedWriteLeavesTheFileAndStaysDirty)
{
    testsupport::TempDir dir;
    const QString path = qpath(dir, "scene.xml");
    testsupport::writeFile(dir.file("scene.xml"), "<config><v>old</v></config>");
    Settings store(path);
    store.setValue(QStringLiteral("config/v"), QStringLiteral("new"));
    // A folder in the way of "<file>.new": the new file cannot be written.
    ASSERT_EQ(::mkdir(dir.file("scene.xml.new").c_str(), 0700), 0);
    // The inner folder keeps "scene.xml.new" from being empty, so a plain remove cannot clear it
    // out of the way.
    ASSERT_EQ(::mkdir(dir.file("scene.xml.new/x").c_str(), 0700), 0);
    EXPECT_FALSE(store.flush());
    // The old content has to survive the failed save byte for byte.
    EXPECT_EQ(testsupport::readFile(dir.file("scene.xml")), "<config><v>old</v></config>");
    ::rmdir(dir.file("scene.xml.new/x").c_str());
    ::rmdir(dir.file("scene.xml.new").c_str());
    // No value is set in between: this flush has something to write only because the failed one
    // left the document dirty.
    EXPECT_TRUE(store.flush());
    EXPECT_NE(testsupport::readFile(dir.file("scene.xml")).find("<v>new</v>"), std::string::npos);
}

TEST(Settings, ChangesAreMarkedByTheirFirstTwoPathElements)
{
    testsupport::TempDir dir;
    // The manager is shared by all stores, so marks left by other tests could show up here; hence
    // the clean start below.
    SettingsImplManager* manager = SettingsImplManager::instance();
    ASSERT_NE(manager, nullptr);
    Settings store(qpath(dir, "marks.xml"));
    // Start from no marks: a save's notification pass forgets the others' marks.
    store.setValue(QStringLiteral("start/a/b"), QStringLiteral("1"));
    ASSERT_TRUE(store.flush());
    // The marks may go only some time after flush has returned, so this waits up to 2 seconds
    // instead of checking once.
    ASSERT_TRUE(testsupport::waitFor([&] { return manager->changedPrefixes().isEmpty(); }, 2000));
    store.setValue(QStringLiteral("config/x"), QStringLiteral("1"));
    // A key of just two elements, such as config/x, leaves no mark.
    EXPECT_TRUE(manager->changedPrefixes().isEmpty());
    store.setValue(QStringLiteral("config/layers/layersnum"), QStringLiteral("1"));
    store.setValue(QStringLiteral("config/layers/layer0/type"), QStringLiteral("4"), false);
    // Both keys shorten to config/layers, and the set holds that prefix once.
    EXPECT_EQ(manager->changedPrefixes(), QSet<QString>({QStringLiteral("config/layers")}));
    // The notification pass after a save forgets them.
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(testsupport::waitFor([&] { return manager->changedPrefixes().isEmpty(); }, 2000));
}

TEST(Settings, TagsNameFiles)
{
    // An absolute path serves as its own tag and comes back unchanged.
    EXPECT_EQ(SettingsImplManager::getFilenameForTag(QStringLiteral("/abs/file.xml")), QStringLiteral("/abs/file.xml"));
    // Only the end is compared, which leaves the folder in front of it open.
    EXPECT_TRUE(SettingsImplManager::getFilenameForTag(QStringLiteral("preview")).endsWith("/configure/preview.xml"));
    // An unknown tag yields an empty name; no file name is made up from it.
    EXPECT_TRUE(SettingsImplManager::getFilenameForTag(QStringLiteral("other")).isEmpty());
}

} // namespace
