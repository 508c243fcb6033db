// The text layer's font families: the scene model's five come first and keep
// their names, each drawn in an installed face of its kind (or the nearest)
// on machines with different fonts; the families that cover Chinese follow.
// Any other family that is not installed is drawn the same way. On this
// machine's fonts, as fontconfig gives them (run again under a fontconfig of
// fewer fonts): choosing another family draws another face wherever the two
// are drawn in different faces, in the composed frame and in the preview,
// the scene file keeps the name chosen, and a scene made where other fonts
// were installed keeps every layer and draws every text.
#include "cmtextlayer.h"
#include "fontinfoconfig.h"
#include "framecanvas.h"
#include "previewcenterdata.h"
#include "previewconfigcheck.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenefontfamilies.h"
#include "scenemix.h"
#include "scenetestsupport.h"
#include "scenetextrules.h"
#include "textlayer.h"

#include "qtwait.h"
#include "tempdir.h"

#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace scenetest;

namespace {

const QString kHei = QStringLiteral("微软雅黑");
const QString kXihei = QStringLiteral("华文细黑");
const QString kHeiti = QStringLiteral("黑体");
const QString kSong = QStringLiteral("宋体");
const QString kKai = QStringLiteral("楷体");
const QString kSample = QStringLiteral("直播间欢迎你");
// What a system draws a text in when no family fits.
const QString kDefaultFace = QStringLiteral("DejaVu Sans");

struct Machine {
    const char* name;
    QStringList others;   // installed, covering no Chinese
    QStringList chinese;  // installed, covering Chinese
    // The face of 微软雅黑, 华文细黑, 黑体, 宋体, 楷体 (and so of any sans,
    // Ming or Kai family not installed), and a new text's family.
    QStringList faces;
    QString newText;
    // Offered after the five: one family a typeface.
    QStringList offered;
};

TEST(SceneFontFamilies, EachSceneFamilyIsDrawnInAnInstalledFaceOfItsKind)
{
    const QString wqy = QStringLiteral("WenQuanYi Micro Hei");
    const QString wqyMono = QStringLiteral("WenQuanYi Micro Hei Mono");
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString mingTw = QStringLiteral("AR PL UMing TW");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString kaiHk = QStringLiteral("AR PL UKai HK");
    const QString notoSans = QStringLiteral("Noto Sans CJK SC");
    const QString notoSerif = QStringLiteral("Noto Serif CJK SC");
    const QStringList latin = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
    const QString notoMono = QStringLiteral("Noto Sans Mono CJK SC");
    const Machine machines[] = {
        {"a Debian desktop with the three free faces", latin, {kaiHk, kai, mingTw, ming, wqy, wqyMono},
         {wqy, wqy, wqy, ming, kai}, kXihei, {kai, ming, wqy, wqyMono}},
        {"a sans alone", latin, {wqy, wqyMono}, {wqy, wqy, wqy, wqy, wqy}, kXihei, {wqy, wqyMono}},
        {"Noto's sans and serif, no Kai",
         latin,
         {QStringLiteral("Noto Sans CJK JP"), notoSans, QStringLiteral("Noto Sans CJK TC"), notoMono, notoSerif,
          QStringLiteral("Noto Serif CJK TC")},
         {notoSans, notoSans, notoSans, notoSerif, notoSerif},
         kXihei,
         {notoSans, notoMono, notoSerif}},
        {"a Kai face alone", latin, {kaiHk, kai}, {kai, kai, kai, kai, kai}, kXihei, {kai}},
        {"a region's face alone", latin, {kaiHk}, {kaiHk, kaiHk, kaiHk, kaiHk, kaiHk}, kXihei, {kaiHk}},
        {"Windows' own sans and Song beside another sans", latin, {kHei, kSong, wqy},
         {kHei, kHei, kHei, kSong, kSong}, kHei, {wqy}},
        {"the second family installed", latin, {kXihei, wqy}, {kXihei, kXihei, kXihei, kXihei, kXihei}, kXihei,
         {wqy}},
        {"nothing that covers Chinese",
         latin,
         {},
         {kDefaultFace, kDefaultFace, kDefaultFace, kDefaultFace, kDefaultFace},
         kXihei,
         {}},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        const SceneFontFamilies families(machine.others + machine.chinese, machine.chinese, kDefaultFace);
        QStringList faces;
        for (const QString& family : SceneFontFamilies::sceneFamilies())
            faces << families.faceOf(family);
        EXPECT_EQ(faces, machine.faces);
        EXPECT_EQ(families.defaultFamily(), machine.newText);
        EXPECT_EQ(families.offered(), SceneFontFamilies::sceneFamilies() + machine.offered);
        // Families of another machine: a sans, a Ming and a Kai face, in
        // the face of their kind here.
        EXPECT_EQ(families.faceOf(QStringLiteral("Comic Neue")), machine.faces[2]);
        EXPECT_EQ(families.faceOf(QStringLiteral("Source Han Serif SC")), machine.faces[3]);
        EXPECT_EQ(families.faceOf(QStringLiteral("AR PL KaitiM GB")), machine.faces[4]);
        // An installed family is drawn in itself, whatever the case of its name.
        for (const QString& family : machine.chinese + machine.others) {
            EXPECT_EQ(families.faceOf(family), family);
            EXPECT_EQ(families.faceOf(family.toLower()), family.toLower());
        }
    }
}

// A machine with every CJK font: the list is bounded, the faces are
// chosen from all of them.
TEST(SceneFontFamilies, AMachineOfManyFamiliesOffersABoundedList)
{
    QStringList chinese;
    for (int i = 0; i < 100; ++i)
        chinese << QStringLiteral("Family %1 Hei").arg(i, 3, 10, QLatin1Char('0'));
    const QString ming = QStringLiteral("Zebra Ming CN");
    chinese << ming;
    const SceneFontFamilies families(chinese, chinese, kDefaultFace);
    EXPECT_EQ(families.offered().size(), SceneFontFamilies::sceneFamilies().size() + 40);
    EXPECT_EQ(families.faceOf(kSong), ming);
}

TEST(SceneFontFamilies, AFontKeepsTheFamilyChosenWithItsFaceBehindIt)
{
    const QString kai = QStringLiteral("AR PL UKai CN");
    const SceneFontFamilies families({kai}, {kai}, kDefaultFace);
    QFont chosen(kKai);
    chosen.setPointSize(28);
    chosen.setBold(true);
    const QFont drawn = families.drawn(chosen);
    EXPECT_EQ(drawn.family(), kKai);
    EXPECT_EQ(drawn.families(), (QStringList{kKai, kai}));
    EXPECT_EQ(drawn.pointSize(), 28);
    EXPECT_TRUE(drawn.bold());
    EXPECT_EQ(families.drawn(drawn), drawn);
    EXPECT_EQ(families.drawn(QFont(kai)).families(), QStringList{kai});
}

// What the names say of a family's kind.
TEST(SceneFontFamilies, KindsFromTheNames)
{
    using Kind = SceneFontFamilies::Kind;
    const std::map<std::string, Kind> kinds = {
        {"微软雅黑", Kind::Sans},          {"宋体", Kind::Serif},
        {"楷体", Kind::Kai},               {"AR PL UKai CN", Kind::Kai},
        {"AR PL KaitiM GB", Kind::Kai},    {"AR PL UMing TW MBE", Kind::Serif},
        {"AR PL SungtiL GB", Kind::Serif}, {"Noto Serif CJK SC", Kind::Serif},
        {"Noto Sans CJK SC", Kind::Sans},  {"WenQuanYi Zen Hei", Kind::Sans},
        {"Source Han Serif SC", Kind::Serif},
    };
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(SceneFontFamilies::kindOf(QString::fromStdString(name)), kind) << name;
}

// The sample in `family` at 28 points, as the composition draws a text layer
// into a frame.
QImage composedText(const QString& family)
{
    QFont font(family);
    font.setPointSize(28);
    CMTextLayer layer;
    layer.setFontInfo(FontInfoConfig(font, Qt::black));
    layer.setText(kSample);
    layer.setGeometry(QRectF(0, 0, 400, 60));
    QImage frame(480, 90, QImage::Format_RGB32);
    frame.fill(Qt::white);
    FrameCanvas canvas(frame);
    layer.paint(canvas, 1.0, 1.0);
    return frame;
}

// The same as the preview's text item draws it.
QImage previewText(PreviewCenterData& center, const QString& family)
{
    QGraphicsScene scene;
    auto* layer = new TextLayer(nullptr, &center);
    scene.addItem(layer);
    QFont font(family);
    font.setPointSize(28);
    layer->setContent(kSample, font, Qt::black, Qt::AlignCenter);
    layer->setGeometry(QRectF(0, 0, 400, 60));
    QImage shown(400, 60, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    scene.render(&painter, QRectF(0, 0, 400, 60), QRectF(0, 0, 400, 60));
    return shown;
}

int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Each of the five is drawn in the face named for it, which the system has;
// two families are drawn alike in the stream and in the preview exactly when
// they share a face.
TEST(SystemFonts, DifferentChoicesDrawDifferentFacesWhereTheyExist)
{
    const SceneFontFamilies& system = SceneFontFamilies::system();
    const QStringList installed = QFontDatabase::families();
    const bool anyChinese = system.offered().size() > SceneFontFamilies::sceneFamilies().size();
    std::cout << "fonts covering Chinese here: "
              << system.offered().mid(SceneFontFamilies::sceneFamilies().size()).join(", ").toStdString() << "\n";
    PreviewCenterData center;
    center.setPreviewSize(QSize(746, 420));
    center.setCanvasSize(QSize(746, 420));  // the preview at the canvas's scale
    struct Drawn {
        QString family;
        QString face;
        QImage composed;
        QImage preview;
    };
    std::vector<Drawn> drawn;
    for (const QString& family : SceneFontFamilies::sceneFamilies()) {
        SCOPED_TRACE(family.toStdString());
        const QString face = system.faceOf(family);
        std::cout << family.toStdString() << " is drawn in " << face.toStdString() << "\n";
        const QFont font = FontInfoConfig(QFont(family), Qt::black).font();
        EXPECT_EQ(font.family(), family);
        if (anyChinese) {
            EXPECT_TRUE(installed.contains(face));
            EXPECT_EQ(QFontInfo(font).family(), face);
        }
        drawn.push_back({family, face, composedText(family), previewText(center, family)});
        EXPECT_GT(darkPixels(drawn.back().composed), 200) << "no text in the composed frame";
        EXPECT_GT(darkPixels(drawn.back().preview), 200) << "no text in the preview";
    }
    // For a person to look at: the five, top to bottom, as composed and as previewed.
    if (const QString folder = qEnvironmentVariable("SCENEFONTS_OUTPUT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        QImage strip(880, 90 * int(drawn.size()), QImage::Format_RGB32);
        strip.fill(Qt::gray);
        QPainter painter(&strip);
        for (size_t i = 0; i < drawn.size(); ++i) {
            painter.drawImage(0, 90 * int(i), drawn[i].composed);
            painter.drawImage(480, 90 * int(i) + 15, drawn[i].preview);
        }
        painter.end();
        EXPECT_TRUE(strip.save(folder + QStringLiteral("/families.png")));
    }
    if (!anyChinese)
        return;  // all are drawn in whatever fontconfig finds
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            SCOPED_TRACE((drawn[i].family + QStringLiteral(" and ") + drawn[j].family).toStdString());
            const bool sameFace = drawn[i].face == drawn[j].face;
            EXPECT_EQ(drawn[i].composed == drawn[j].composed, sameFace) << "in the composed frame";
            EXPECT_EQ(drawn[i].preview == drawn[j].preview, sameFace) << "in the preview";
        }
    }
}

// A new text is in one of the scene's own families, drawn in an installed
// face; the scene file keeps the family chosen, and a stored scene may name
// any family.
TEST(SystemFonts, TheSceneKeepsTheNameChosen)
{
    const SceneFontFamilies& system = SceneFontFamilies::system();
    const QString newText = system.defaultFamily();
    EXPECT_TRUE(newText == kHei || newText == kXihei) << newText.toStdString();
    if (system.offered().size() > SceneFontFamilies::sceneFamilies().size()) {
        const QString face = QFontInfo(FontInfoConfig(QFont(newText), Qt::black).font()).family();
        EXPECT_TRUE(QFontDatabase::families().contains(face)) << face.toStdString();
    }

    writeSceneFile(nullptr);
    {
        Scenemix engine;
        engine.init(25);
        engine.setOutputSize(1280, 720);
        for (const QString& family : {kKai, newText}) {
            QFont font(family);
            font.setPointSize(28);
            engine.logic()->scene()->addTextLayer(font, Qt::red, QStringLiteral("字"), QPoint(10, 10), true,
                                                  QString());
        }
        engine.uninit();
    }
    const std::string saved = readSceneFile();
    EXPECT_NE(saved.find("<fontfamily>楷体</fontfamily>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<fontfamily>" + newText.toStdString() + "</fontfamily>"), std::string::npos) << saved;

    QStringList stored = {kSong, newText, QStringLiteral("Comic Neue"), QStringLiteral("Source Han Serif SC")};
    stored += system.offered();
    for (const QString& family : stored) {
        SCOPED_TRACE(family.toStdString());
        writeSceneFile(("<config><layers><layer0><type>2</type><fontfamily>" + family.toStdString() +
                        "</fontfamily><fontsize>28</fontsize><text>t</text><pos>1,1</pos><combine>1</combine>"
                        "</layer0><layersnum>1</layersnum></layers></config>")
                           .c_str());
        Scenemix engine;
        PreviewConfigCheck check(engine.logic()->scene());
        EXPECT_EQ(check.checkConfigValid(), PreviewConfigCheck::Pending);
    }
}

bool coversChinese(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
}

// Red pixels of a frame in a band of rows.
int redPixels(const QImage& frame, int top, int bottom)
{
    int red = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height()); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            red += qRed(pixel) > 160 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
        }
    return red;
}

// A scene made where other fonts were installed (or before a font package
// was removed): every layer is built, every text is drawn in an installed
// face that covers Chinese, nothing is set aside, and the file keeps the
// families that name one.
TEST(SystemFonts, ASceneInFamiliesNotInstalledKeepsItsLayersAndDrawsItsTexts)
{
    struct Stored {
        std::string family;
        std::string saved;  // what the file keeps
    };
    const std::string tooLong(200, 'x');
    const std::vector<Stored> texts = {
        {"AR PL UMing CN", "AR PL UMing CN"},  // installed here, not under the fewer fonts
        {"Source Han Serif SC", "Source Han Serif SC"},
        {"Comic Neue", "Comic Neue"},
        {"", SceneFontFamilies::system().defaultFamily().toStdString()},
        {tooLong, SceneFontFamilies::system().defaultFamily().toStdString()},
    };
    // Each text in a band of its own; the preview is 746 x 420 of a
    // 1280 x 720 canvas.
    const int bandPreview = 80;
    std::string layers = "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size>"
                         "<combine>1</combine><name>desktop</name></layer0>"
                         "<layer1><type>1</type><path>:/theme/preview/no_camera_data.png</path><alpha>100</alpha>"
                         "<caneditsize>1</caneditsize><pos>600,10</pos><size>100,60</size><combine>1</combine>"
                         "<name>logo</name></layer1>";
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string index = std::to_string(i + 2);
        layers += "<layer" + index + "><type>2</type><fontfamily>" + texts[i].family +
                  "</fontfamily><fontsize>28</fontsize><fontcolor>255,0,0</fontcolor><text>直播间</text><pos>10," +
                  std::to_string(10 + bandPreview * int(i)) + "</pos><combine>1</combine><name>text " + index +
                  "</name></layer" + index + ">";
    }
    writeSceneFile(("<config><layers>" + layers + "<layersnum>" + std::to_string(texts.size() + 2) +
                    "</layersnum></layers></config>")
                       .c_str());
    {
        Scenemix engine;
        KeywordFilter filter(engine, [](const std::wstring&) { return true; });
        FrameCollector collector(engine);
        engine.init(25);
        engine.setOutputSize(1280, 720);
        std::vector<int> types;
        std::vector<const CMTextLayer*> shown;
        for (CMLayer* layer : engine.logic()->scene()->layers()) {
            types.push_back(layer->layerType());
            if (auto* text = dynamic_cast<const CMTextLayer*>(layer))
                shown.push_back(text);
        }
        EXPECT_EQ(types, std::vector<int>({4, 1, 2, 2, 2, 2, 2}));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(sceneFile() + ".broken")));
        for (const CMTextLayer* text : shown) {
            const QString face = QFontInfo(text->fontInfo().font()).family();
            SCOPED_TRACE((text->fontInfo().font().family().left(40) + QStringLiteral(" in ") + face).toStdString());
            EXPECT_TRUE(QFontDatabase::families().contains(face));
            EXPECT_TRUE(coversChinese(face));
        }

        const std::vector<char> desktop = solidFrame(1280, 720, 0xFF204060);
        std::thread sender([&] { engine.pushDesktopFrame(desktop.data(), unsigned(desktop.size()), 1280, 720, 1); });
        sender.join();
        ASSERT_TRUE(collector.waitForFrames(1, 5000));
        const QImage frame = collector.frames().front().image;
        const double scale = 720.0 / 420.0;
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE("text " + std::to_string(i + 2));
            const int top = int((10 + bandPreview * int(i)) * scale);
            EXPECT_GT(redPixels(frame, top, top + int(bandPreview * scale)), 200) << "no text in the composed frame";
        }
        engine.uninit();
    }
    const std::string saved = readSceneFile();
    for (const Stored& text : texts)
        EXPECT_NE(saved.find("<fontfamily>" + text.saved + "</fontfamily>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(tooLong), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sceneFile() + ".broken")));
}

} // namespace
