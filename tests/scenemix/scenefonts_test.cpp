// The text layer's font families: the scene model's five come first and keep
// their names, each drawn in an installed face of its kind (or the nearest)
// on machines with different fonts; the families that cover Chinese follow.
// On this machine's fonts, as fontconfig gives them (run again under a
// fontconfig of fewer fonts): choosing another family draws another face
// wherever the two are drawn in different faces, in the composed frame and
// in the preview, and the scene file keeps the name chosen.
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
#include "scenetextrules.h"
#include "textlayer.h"

#include "tempdir.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

const QString kHei = QStringLiteral("微软雅黑");
const QString kXihei = QStringLiteral("华文细黑");
const QString kHeiti = QStringLiteral("黑体");
const QString kSong = QStringLiteral("宋体");
const QString kKai = QStringLiteral("楷体");
const QString kSample = QStringLiteral("直播间欢迎你");

struct Machine {
    const char* name;
    QStringList others;   // installed, covering no Chinese
    QStringList chinese;  // installed, covering Chinese
    // The face of 微软雅黑, 华文细黑, 黑体, 宋体, 楷体, and a new text's family.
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
         {wqy, wqy, wqy, ming, kai}, wqy, {kai, ming, wqy, wqyMono}},
        {"a sans alone", latin, {wqy, wqyMono}, {wqy, wqy, wqy, wqy, wqy}, wqy, {wqy, wqyMono}},
        {"Noto's sans and serif, no Kai",
         latin,
         {QStringLiteral("Noto Sans CJK JP"), notoSans, QStringLiteral("Noto Sans CJK TC"), notoMono, notoSerif,
          QStringLiteral("Noto Serif CJK TC")},
         {notoSans, notoSans, notoSans, notoSerif, notoSerif},
         notoSans,
         {notoSans, notoMono, notoSerif}},
        {"a Kai face alone", latin, {kaiHk, kai}, {kai, kai, kai, kai, kai}, kai, {kai}},
        {"a region's face alone", latin, {kaiHk}, {kaiHk, kaiHk, kaiHk, kaiHk, kaiHk}, kaiHk, {kaiHk}},
        {"Windows' own sans and Song beside another sans", latin, {kHei, kSong, wqy},
         {kHei, kHei, kHei, kSong, kSong}, kHei, {wqy}},
        {"the second family installed", latin, {kXihei, wqy}, {kXihei, kXihei, kXihei, kXihei, kXihei}, kXihei,
         {wqy}},
        {"nothing that covers Chinese", latin, {}, {kHei, kXihei, kHeiti, kSong, kKai}, kXihei, {}},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        const SceneFontFamilies families(machine.others + machine.chinese, machine.chinese);
        QStringList faces;
        for (const QString& family : SceneFontFamilies::sceneFamilies())
            faces << families.faceOf(family);
        EXPECT_EQ(faces, machine.faces);
        EXPECT_EQ(families.defaultFamily(), machine.newText);
        EXPECT_EQ(families.offered(), SceneFontFamilies::sceneFamilies() + machine.offered);
        // Any other name is drawn in itself.
        EXPECT_EQ(families.faceOf(QStringLiteral("Comic Neue")), QStringLiteral("Comic Neue"));
        for (const QString& family : machine.chinese)
            EXPECT_EQ(families.faceOf(family), family);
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
    const SceneFontFamilies families(chinese, chinese);
    EXPECT_EQ(families.offered().size(), SceneFontFamilies::sceneFamilies().size() + 40);
    EXPECT_EQ(families.faceOf(kSong), ming);
}

TEST(SceneFontFamilies, AFontKeepsTheFamilyChosenWithItsFaceBehindIt)
{
    const QString kai = QStringLiteral("AR PL UKai CN");
    const SceneFontFamilies families({kai}, {kai});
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

// A new text is in an installed family; the scene file keeps the family
// chosen, and a stored scene may name any family offered, not others.
TEST(SystemFonts, TheSceneKeepsTheNameChosen)
{
    const SceneFontFamilies& system = SceneFontFamilies::system();
    const QString newText = system.defaultFamily();
    if (system.offered().size() > SceneFontFamilies::sceneFamilies().size()) {
        EXPECT_TRUE(QFontDatabase::families().contains(newText)) << newText.toStdString();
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

    struct Stored {
        QString family;
        bool usable;
    };
    std::vector<Stored> stored = {{kSong, true}, {newText, true}, {QStringLiteral("Comic Neue"), false}};
    for (const QString& family : system.offered())
        stored.push_back({family, true});
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.family.toStdString());
        writeSceneFile(("<config><layers><layer0><type>2</type><fontfamily>" + c.family.toStdString() +
                        "</fontfamily><fontsize>28</fontsize><text>t</text><pos>1,1</pos><combine>1</combine>"
                        "</layer0><layersnum>1</layersnum></layers></config>")
                           .c_str());
        Scenemix engine;
        PreviewConfigCheck check(engine.logic()->scene());
        EXPECT_EQ(check.checkConfigValid(), c.usable ? PreviewConfigCheck::Pending : PreviewConfigCheck::Unusable);
    }
}

} // namespace
