// Seeded mutation of real scene files through what reads them: the XML
// document with its element records, and the engine's start, which checks
// the stored scene, builds its layers and saves it back. Files nested beyond
// reason and named pipes in place of files run here too. Run under
// AddressSanitizer in CI; any crash, hang or leak of bounds fails. The seeds
// are fixed so that a failure repeats.

#include "logger.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "settings.h"
#include "xmldocument.h"

#include "fifotrap.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

constexpr int kDocumentInputs = 10000;
// Each start runs the composition's thread: fewer, for the whole road.
constexpr int kEngineInputs = 500;

const std::vector<std::string>& sceneCorpus()
{
    static const std::vector<std::string> corpus = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<config>\n\t<layers>\n\t\t<parentwidth1>746</parentwidth1>\n"
        "\t\t<parentheight1>420</parentheight1>\n\t\t<layer0>\n\t\t\t<type>4</type>\n\t\t\t<alpha>100</alpha>\n"
        "\t\t\t<pos>0,0</pos>\n\t\t\t<size>746,420</size>\n\t\t\t<combine>1</combine>\n\t\t\t<name>game</name>\n"
        "\t\t</layer0>\n\t\t<layersnum>1</layersnum>\n\t</layers>\n</config>\n",
        "<config><layers><layer0><type>1</type><path>:/theme/preview/no_camera_data.png</path><alpha>80</alpha>"
        "<caneditsize>1</caneditsize><pos>10,20</pos><size>160,90</size><combine>1</combine><name>logo</name>"
        "</layer0><layer1><type>2</type><fontfamily>宋体</fontfamily><fontsize>28</fontsize>"
        "<fontcolor>1,2,3</fontcolor><fontblod>1</fontblod><text>one[n]two</text><pos>30,40</pos>"
        "<combine>1</combine></layer1><layersnum>2</layersnum></layers></config>",
        "<config><layers><layer0><type>3</type><alpha>90</alpha><device>cam0</device><devicewidth>640</devicewidth>"
        "<deviceheight>480</deviceheight><keyColor>65280</keyColor><sensitivity>0.05</sensitivity><blend>0.8</blend>"
        "<pos>400,250</pos><size>320,240</size><combine>0</combine></layer0><layersnum>1</layersnum></layers></config>",
        "<ColorRows><row colors=\"#ff0000,#00ff00\"/><!-- c --><row colors=\"a\">t<![CDATA[x<y]]></row></ColorRows>",
        // Hand-edited: instructions and comments between texts and elements.
        "<?xml version=\"1.0\"?><?edited by=\"hand\"?><config><layers><layer0><type>4<?t?></type><pos>0,<!--x-->0</pos>"
        "<size>746,420</size><combine><c/>1<?c?></combine></layer0><layersnum><n/>1<?n?>0</layersnum></layers>"
        "</config>",
    };
    return corpus;
}

// Mutates a scene file as a text of tags and the texts between them:
// elements dropped, repeated, moved, renamed and wrapped, texts replaced by
// the values that hurt a reader, now and then a byte of noise.
class SceneMutator {
public:
    explicit SceneMutator(uint32_t seed) : m_random(seed) {}

    std::string mutate(const std::vector<std::string>& corpus)
    {
        std::vector<std::string> pieces = tokenize(corpus[pick(corpus.size())]);
        const size_t rounds = 1 + pick(4);
        for (size_t i = 0; i < rounds && !pieces.empty(); ++i)
            mutateOnce(pieces);
        std::string text;
        for (const std::string& piece : pieces)
            text += piece;
        return text;
    }

    size_t pick(size_t bound) { return bound ? std::uniform_int_distribution<size_t>(0, bound - 1)(m_random) : 0; }

private:
    static std::vector<std::string> tokenize(const std::string& text)
    {
        std::vector<std::string> pieces;
        size_t at = 0;
        while (at < text.size()) {
            const bool tag = text[at] == '<';
            size_t end = tag ? text.find('>', at) : text.find('<', at);
            end = end == std::string::npos ? text.size() : end + (tag ? 1 : 0);
            pieces.push_back(text.substr(at, end - at));
            at = end;
        }
        return pieces;
    }

    void mutateOnce(std::vector<std::string>& pieces)
    {
        static const char* const kValues[] = {"", "-1", "0", "2x", "0x2", "4294967296", "99999999999", "1e9", ",,",
                                              "65535,65535", "[n][n][n]", "&amp;&lt;", "&#0;", "&bogus;", "\xff\xfe",
                                              "<", "]]>", "<!--", "字"};
        static const char* const kNames[] = {"config", "layers", "layersnum", "layer0", "layer1", "layer300",
                                             "type", "path", "pos", "size", "fontsize", "text", "x:y", ""};
        const size_t at = pick(pieces.size());
        std::string& piece = pieces[at];
        switch (pick(7)) {
        case 0: pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 1: pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), piece); break;
        case 2: std::swap(piece, pieces[pick(pieces.size())]); break;
        case 3:
            if (piece.empty() || piece[0] != '<')
                piece = kValues[pick(std::size(kValues))];
            break;
        case 4: {
            // Another name, the closing mark kept.
            const bool closing = piece.size() > 1 && piece[1] == '/';
            if (!piece.empty() && piece[0] == '<')
                piece = std::string(closing ? "</" : "<") + kNames[pick(std::size(kNames))] + ">";
            break;
        }
        case 5: {
            // A run of pieces wrapped in one or in many levels.
            const size_t end = at + pick(pieces.size() - at + 1);
            const size_t levels = pick(2) ? 1 : 1 + pick(400);
            std::string open;
            std::string close;
            for (size_t i = 0; i < levels; ++i) {
                open += "<w>";
                close += "</w>";
            }
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(end), close);
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), open);
            break;
        }
        default:
            if (!piece.empty())
                piece[pick(piece.size())] = static_cast<char>(pick(256));
        }
    }

    std::mt19937 m_random;
};

// Every record of the document, visited without recursion.
int visitRecords(const XmlDocument& xml)
{
    int visited = 0;
    std::vector<XmlNodeData*> pending;
    if (XmlNodeData* root = xml.root())
        pending.push_back(root);
    while (!pending.empty()) {
        XmlNodeData* record = pending.back();
        pending.pop_back();
        ++visited;
        record->name();
        record->text();
        record->attribute(L"colors");
        for (int i = 0; i < record->childCount(); ++i)
            pending.push_back(record->childAt(i));
    }
    return visited;
}

// `levels` elements inside one another, closed or left open.
std::string nested(const std::string& element, int levels, bool closed)
{
    std::string xml;
    xml.reserve(static_cast<size_t>(levels) * (2 * element.size() + 5));
    for (int i = 0; i < levels; ++i)
        xml += "<" + element + ">";
    for (int i = 0; closed && i < levels; ++i)
        xml += "</" + element + ">";
    return xml;
}

TEST(SceneFileFuzz, DocumentReader)
{
    SceneMutator mutator(20240923u);
    int loaded = 0;
    for (int i = 0; i < kDocumentInputs; ++i) {
        const std::string input = mutator.mutate(sceneCorpus());
        XmlDocument xml;
        const bool ok = xml.loadUtf8(input.data(), input.size());
        ASSERT_EQ(ok, xml.loadError().empty()) << input;
        visitRecords(xml);
        const std::wstring count = xml.get(L"config/layers/layersnum");
        for (const wchar_t* key : {L"config/layers/layer0/type", L"config/layers/layer0/pos",
                                   L"config/layers/layer1/text", L"config/layers/layer0:x"})
            xml.get(key);
        if (!ok)
            continue;
        ++loaded;
        // What loads saves, and what is saved loads to itself.
        const std::string saved = xml.saveToString();
        XmlDocument again;
        ASSERT_TRUE(again.loadUtf8(saved.data(), saved.size())) << saved;
        ASSERT_EQ(again.get(L"config/layers/layersnum"), count) << saved;
        ASSERT_EQ(visitRecords(again), visitRecords(xml)) << saved;
        // A write through the records keeps the document whole, and what
        // was written reads back after a save, whatever its element held.
        ASSERT_TRUE(again.set(L"config/layers/layersnum", L"1"));
        ASSERT_EQ(again.get(L"config/layers/layersnum"), L"1");
        ASSERT_TRUE(again.set(L"config/layers/layer0/pos", L"5,6"));
        const std::string resaved = again.saveToString();
        XmlDocument reloaded;
        ASSERT_TRUE(reloaded.loadUtf8(resaved.data(), resaved.size())) << resaved;
        ASSERT_EQ(reloaded.get(L"config/layers/layersnum"), L"1") << input << "\nsaved as\n" << resaved;
        ASSERT_EQ(reloaded.get(L"config/layers/layer0/pos"), L"5,6") << input << "\nsaved as\n" << resaved;
    }
    EXPECT_GT(loaded, 1000);  // the mutations must not only make garbage
}

// A value set on an element that holds more than one text (split by an
// instruction or a comment, which a load drops), child elements or none:
// after a save and a load it is the element's text, and the element's
// children are still there.
TEST(SceneFileFuzz, SetValueReadsBackAfterSaveWhateverTheElementHeld)
{
    const struct {
        const char* held;
        int children;
    } cases[] = {
        {"<x/>2<?pi y?>3", 1},
        {"2<?pi?>3<x/><?pi?>4", 1},
        {"2<!-- c -->3", 0},
        {"<?pi?><x/><?pi?>", 1},
        {"<![CDATA[2]]>3<?pi?>4", 0},
        {"2<x/>3<?pi?>4<y/>", 2},
        {"", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.held);
        const std::string document = std::string("<?xml version=\"1.0\"?><config><layers><layersnum>") + test.held +
                                     "</layersnum></layers></config>";
        XmlDocument xml;
        ASSERT_TRUE(xml.loadUtf8(document.data(), document.size()));
        ASSERT_TRUE(xml.set(L"config/layers/layersnum", L"7"));
        EXPECT_EQ(xml.get(L"config/layers/layersnum"), L"7");
        const std::string saved = xml.saveToString();
        XmlDocument again;
        ASSERT_TRUE(again.loadUtf8(saved.data(), saved.size())) << saved;
        EXPECT_EQ(again.get(L"config/layers/layersnum"), L"7") << saved;
        XmlNodeData* element = again.root()->child(L"layers")->child(L"layersnum");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->childCount(), test.children) << saved;
    }
}

class SceneFileFuzzEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initModuleLog(ModuleLog::Castkit); }
};

TEST_F(SceneFileFuzzEngine, EngineStartAndSave)
{
    SceneMutator mutator(424242u);
    int keptAside = 0;
    int rewritten = 0;
    for (int i = 0; i < kEngineInputs; ++i) {
        const std::string input = mutator.mutate(sceneCorpus());
        writeSceneFile(input.c_str());
        {
            Scenemix engine;
            KeywordFilter filter(engine, [i](const std::wstring&) { return i % 2 == 0; });
            engine.init(25);
            engine.setOutputSize(1280, 720);
            engine.uninit();
        }
        // A scene set aside is the user's file, byte for byte; whatever was
        // saved in its place loads.
        const std::string broken = testsupport::readFile(sceneFile() + ".broken");
        if (!broken.empty()) {
            ASSERT_EQ(broken, input);
            ++keptAside;
        }
        XmlDocument saved;
        const std::string text = readSceneFile();
        if (text != input) {
            ASSERT_TRUE(saved.loadUtf8(text.data(), text.size())) << input;
            rewritten += broken.empty() ? 1 : 0;
        }
    }
    // Both roads were taken: scenes set aside, and stored scenes built and saved.
    EXPECT_GT(keptAside, kEngineInputs / 10);
    EXPECT_GT(rewritten, kEngineInputs / 20);
}

TEST_F(SceneFileFuzzEngine, NestingBeyondReason)
{
    const std::string layer = "<type>4</type><pos>0,0</pos><size>746,420</size><combine>1</combine>";
    const std::string cases[] = {
        nested("a", 150000, true),
        nested("a", 300000, false),  // and never closed
        "<config><layers><layer0>" + layer + nested("x", 150000, true) + "</layer0><layersnum>1</layersnum></layers></config>",
        "<config>" + nested("layers b=\"1\"", 100000, false),
        "<config><layers>" + nested("layer0", 257, true) + "<layersnum>1</layersnum></layers></config>",
    };
    testsupport::TempDir dir;
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        XmlDocument xml;
        EXPECT_FALSE(xml.loadUtf8(text.data(), text.size()));
        EXPECT_EQ(xml.loadError(), "nested deeper than 256 levels");
        EXPECT_EQ(xml.root(), nullptr);
        // Through the store, as the scene file.
        const QString path = QString::fromStdString(dir.file("deep.xml"));
        testsupport::writeFile(dir.file("deep.xml"), text);
        Settings store(path);
        EXPECT_TRUE(store.loadFailed());
        EXPECT_EQ(store.value(QStringLiteral("config/layers/layersnum"), QStringLiteral("none")), QStringLiteral("none"));
        store.remove();
    }
    // 256 levels are a document like any other.
    const std::string deepest = nested("a", 256, true);
    XmlDocument xml;
    EXPECT_TRUE(xml.loadUtf8(deepest.data(), deepest.size()));
    EXPECT_EQ(visitRecords(xml), 256);

    // And the whole start on the deepest case: the default scene.
    writeSceneFile(cases[2].c_str());
    Scenemix engine;
    engine.init(25);
    engine.uninit();
    EXPECT_EQ(testsupport::readFile(sceneFile() + ".broken"), cases[2]);
}

TEST_F(SceneFileFuzzEngine, PipesInPlaceOfFiles)
{
    testsupport::TempDir dir;
    testsupport::FifoTrap pipe(dir.file("pipe"));
    XmlDocument xml;
    EXPECT_FALSE(xml.loadFile(QString::fromStdString(pipe.path()).toStdWString()));
    EXPECT_EQ(xml.loadError(), "not a regular file");
    EXPECT_TRUE(Settings(QString::fromStdString(pipe.path())).loadFailed());
    EXPECT_TRUE(readPictureFile(QString::fromStdString(pipe.path())).isNull());

    // A scene whose pictures are the pipe, the scene file itself a pipe.
    writeSceneFile(("<config><layers><layer0><type>1</type><path>" + pipe.path() +
                    "</path><pos>0,0</pos><size>9,9</size><combine>1</combine></layer0><layersnum>1</layersnum>"
                    "</layers></config>")
                       .c_str());
    {
        Scenemix engine;
        engine.init(25);
        engine.uninit();
    }
    writeSceneFile(nullptr);
    {
        testsupport::FifoTrap scene(sceneFile());
        Scenemix engine;
        engine.init(25);
        engine.uninit();
        EXPECT_EQ(scene.readers(), 0);
    }
    EXPECT_EQ(pipe.readers(), 0);
}

} // namespace
