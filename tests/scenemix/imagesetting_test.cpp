// The picture settings inside the engine: a typed path reaches the layer
// only once it names a picture, the slider changes the opacity at once, OK
// needs a picture (one tip window however often it is refused), pictures
// that cost too much to decode are refused with their reason while the GUI
// thread keeps turning, a long decode shows that the window works, Cancel
// restores the layer; the file dialog offers the pictures the window takes,
// in Chinese. Offscreen, and on Xvfb for the screenshots.
#include "cmpiclayer.h"
#include "dialogtestsupport.h"
#include "flatpng.h"
#include "decodecostwatch.h"
#include "guigapwatch.h"
#include "imagesettingwindow.h"
#include "manualclock.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "sceneinput.h"
#include "scenemix.h"
#include "scenemixtuning.h"
#include "scenepictures.h"
#include "scenetestsupport.h"
#include "screenshot.h"
#include "tempdir.h"
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uislidercontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QListView>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace scenetest;
using viewkittest::SceneInput;

namespace {

// Reading a folder of a few files, on Qt's own thread.
constexpr int kDialogWaitMs = 10000;

// The tip's line of text.
QString tipText(TipMessageWindow* tip)
{
    auto* line = tip ? tip->findChild<UILabelControl*>(QStringLiteral("text11")) : nullptr;
    return line ? line->text() : QString();
}

class ImageSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        red = writePicture(dir.path(), QStringLiteral("red.png"), 160, 90, Qt::red);
        blue = writePicture(dir.path(), QStringLiteral("blue.png"), 160, 90, Qt::blue);
        writeSceneFile(("<config><layers>"
                        "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size>"
                        "<combine>1</combine><name>gamepic</name></layer0>"
                        "<layer1><type>1</type><path>" +
                        red.toStdString() +
                        "</path><alpha>80</alpha><caneditsize>1</caneditsize><pos>100,100</pos>"
                        "<size>160,90</size><combine>1</combine><name>pic</name></layer1>"
                        "<layersnum>2</layersnum></layers></config>")
                           .c_str());
        engine = std::make_unique<Scenemix>();
        container = startScene(*engine, hostWindow, 1280, 720, 2);
        ASSERT_NE(container, nullptr);
        picture = qobject_cast<PicLayer*>(container->layers()[1]);
        ASSERT_NE(picture, nullptr);
        openWindow();
        ASSERT_NE(window, nullptr);
    }
    // The picture layer's settings, as its menu's edit opens them.
    void openWindow()
    {
        input.reset();
        container->on_editLayer(picture);
        window = shownWindow<ImageSettingWindow>();
        if (window)
            input = std::make_unique<SceneInput>(*window->scene());
    }
    void TearDown() override
    {
        input.reset();
        engine->uninit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* button) { input->click(SceneInput::centreOf(child<UIButtonControl>(button))); }
    // Puts `path` in the window and presses OK; true once the window took
    // the picture or its tip said why not.
    [[nodiscard]] bool pressOkWith(const QString& path, const QSignalSpy& confirmed)
    {
        child<UILineEditControl>("folderPath")->setText(path);
        click("okButton");
        return testsupport::waitFor(
            [&] { return !confirmed.isEmpty() || (window->tipWindow() && window->tipWindow()->isVisible()); },
            kDialogWaitMs);
    }
    // The window stayed open, its tip telling `refusal`; photographed with
    // the tip on Xvfb (the tip is as wide as its text), then the tip closed.
    void expectRefused(const char* refusal, const QString& path)
    {
        EXPECT_EQ(tipText(window->tipWindow()), QString::fromUtf8(refusal));
        EXPECT_TRUE(window->isVisible());
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            testsupport::runEventsFor(200);
            viewkittest::saveScreenshot(
                viewkittest::aroundWindow(window).united(viewkittest::aroundWindow(window->tipWindow())),
                QStringLiteral("imagesetting-refused-%1.png").arg(QFileInfo(path).baseName()));
        }
        window->tipWindow()->hide();
    }
    // The composition's picture layer's file.
    QString composedPath()
    {
        for (const auto& layer : engine->logic()->scene()->layers()) {
            if (auto* shown = dynamic_cast<CMPicLayer*>(layer))
                return shown->path();
        }
        return QString();
    }

    testsupport::TempDir dir;
    QString red;
    QString blue;
    PreviewHostWindow hostWindow;
    std::unique_ptr<Scenemix> engine;
    PreviewContainer* container = nullptr;
    PicLayer* picture = nullptr;
    QPointer<ImageSettingWindow> window;
    std::unique_ptr<SceneInput> input;
};

TEST_F(ImageSettingTest, ATypedPathReachesTheLayerOnlyWhenItNamesAPicture)
{
    auto* path = child<UILineEditControl>("folderPath");
    EXPECT_EQ(path->text(), red);
    EXPECT_EQ(child<UISliderControl>("transparenceSlider")->value(), 80);
    QSignalSpy changes(window.data(), &ImageSettingWindow::picChanged);
    path->setText(QString());
    for (const QChar c : blue + QStringLiteral("x"))
        path->setText(path->text() + c);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), blue);
    EXPECT_EQ(picture->path(), blue);

    // Not a picture now ("...pngx"): OK refuses, with one tip window for every refusal.
    click("okButton");
    TipMessageWindow* tip = window->tipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    tip->hide();
    click("okButton");
    EXPECT_EQ(window->tipWindow(), tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(window->isVisible());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("imagesetting-refused.png"));
    }
    tip->hide();

    path->setText(blue);
    click("okButton");
    // Once the layer's decode has ended.
    EXPECT_TRUE(testsupport::waitFor([&] { return window.isNull() || !window->isVisible(); }, kDialogWaitMs));
    EXPECT_EQ(composedPath(), blue);
}

// OK takes a picture once it has decoded: phones' photos of 108 and 48
// megapixels are taken at the scene's size; a picture whose header is good
// but whose pixels are cut short, and one whose decode would hold too much
// memory, are refused with the reason, and the window stays open.
TEST_F(ImageSettingTest, OkDecodesThePictureAndSaysWhyOneIsRefused)
{
    const QString whole = writePhoto(dir.path(), "whole.png", QSize(640, 480));
    ASSERT_FALSE(whole.isEmpty()) << "ffmpeg made no picture";
    const QString cut = QString::fromStdString(dir.file("cut.png"));
    const std::string bytes = testsupport::readFile(whole.toStdString());
    testsupport::writeFile(cut.toStdString(), bytes.substr(0, bytes.size() / 2));
    const struct {
        const char* name;
        QString path;
        const char* refusal;  // null: taken
    } cases[] = {
        {"a phone's photo", writePhoto(dir.path(), "phone.jpg", QSize(12000, 9000)), nullptr},
        {"a large PNG", writePhoto(dir.path(), "large.png", QSize(8000, 6000)), nullptr},
        {"cut short", cut, "图片无法读取（文件损坏或不完整），请换一张图片"},
        {"too much to decode", writePhoto(dir.path(), "deep.png", QSize(8000, 6000), "rgb48be"),
         "图片太大（8000×6000），请换一张较小的图片"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty()) << "ffmpeg made no picture";
        if (!window)
            openWindow();
        ASSERT_NE(window, nullptr);
        QSignalSpy confirmed(window.data(), &ImageSettingWindow::confirmed);
        ASSERT_TRUE(pressOkWith(c.path, confirmed));
        if (!c.refusal) {
            EXPECT_EQ(confirmed.count(), 1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull() || !window->isVisible());
            EXPECT_EQ(composedPath(), c.path);
            EXPECT_EQ(picture->path(), c.path);
            EXPECT_TRUE(
                testsupport::waitFor([&] { return picture->pictureSize() == QSize(960, 720); }, kDialogWaitMs));
            continue;
        }
        EXPECT_TRUE(confirmed.isEmpty());
        expectRefused(c.refusal, c.path);
    }
}

// A flat PNG of that layout in the test's folder; empty when not written.
QString flatPng(const testsupport::TempDir& dir, const char* name, const scenetest::PngLayout& layout)
{
    const std::string path = dir.file(name);
    return scenetest::writeFlatPng(path, layout) ? QString::fromStdString(path) : QString();
}

// A JPEG whose second half is missing, as an interrupted copy leaves it.
QString cutJpeg(const testsupport::TempDir& dir)
{
    const QString whole = writePhoto(dir.path(), "whole.jpg", QSize(1920, 1080));
    if (whole.isEmpty())
        return whole;
    const std::string bytes = testsupport::readFile(whole.toStdString());
    const std::string cut = dir.file("cut-short.jpg");
    testsupport::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    return QString::fromStdString(cut);
}

// Pictures whose decode costs much, through OK: a JPEG cut short (which
// decodes with a grey lower part) is refused as unreadable; a 16-bit RGBA
// PNG of 24 megapixels (16 bytes a pixel while it is scaled) and an RGB PNG
// of 40000 x 40000 (1.6 gigapixels, 4.7 MB on disk) as too large; a 16-bit
// RGB PNG of 24 megapixels and an interlaced one, which Qt decodes whole,
// are taken at the scene's size. While each is read the GUI thread keeps
// turning, and the process holds no more than one decode's bound above
// what it held before.
TEST_F(ImageSettingTest, CostlyPicturesAreRefusedOrTakenWithinTheBound)
{
    const struct {
        const char* name;
        QString path;
        const char* refusal;  // null: taken
    } cases[] = {
        {"a JPEG cut short", cutJpeg(dir), "图片无法读取（文件损坏或不完整），请换一张图片"},
        {"24 megapixels of 16-bit RGBA", flatPng(dir, "rgba64.png", {6000, 4000, 16, 6}),
         "图片太大（6000×4000），请换一张较小的图片"},
        {"24 megapixels of 16-bit RGB", flatPng(dir, "rgb48.png", {6000, 4000, 16, 2}), nullptr},
        {"an interlaced PNG", flatPng(dir, "interlaced.png", {6000, 4000, 8, 6, true}), nullptr},
        {"40000 x 40000 of RGB", flatPng(dir, "huge.png", {40000, 40000}),
         "图片太大（40000×40000），请换一张较小的图片"},
    };
    ScenePictures& pictures = *engine->logic()->centerData()->pictures();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty()) << "no picture written";
        if (!window || !window->isVisible())
            openWindow();
        ASSERT_NE(window, nullptr);
        QSignalSpy confirmed(window.data(), &ImageSettingWindow::confirmed);
        const DecodeCostWatch cost;
        GuiGapWatch gaps;
        ASSERT_TRUE(pressOkWith(c.path, confirmed));
        // The layer's decode, which OK may not have waited for.
        ASSERT_TRUE(waitForPictures(pictures, kDialogWaitMs));
        cost.expectWithinBounds(c.name, gaps);
        if (!c.refusal) {
            EXPECT_EQ(confirmed.count(), 1);
            EXPECT_EQ(composedPath(), c.path);
            EXPECT_EQ(picture->pictureSize(), QSize(1080, 720));
            continue;
        }
        if (!confirmed.isEmpty()) {
            ADD_FAILURE() << "taken, and the window closed";
            continue;
        }
        expectRefused(c.refusal, c.path);
    }
}

// A picture that takes seconds to decode, a PNG of 16384 x 16384 (as many
// pixels as a picture may have): from half a second into its decode the
// window shows that it is reading; OK, pressed once, waits and cannot be
// pressed again; once decoded the picture is taken once and the window
// closes. The window's delay runs on a clock the test moves.
TEST_F(ImageSettingTest, ALongDecodeShowsThatTheWindowWorksAndTakesOneOk)
{
    const QString slow = flatPng(dir, "slow.png", {16384, 16384});
    ASSERT_FALSE(slow.isEmpty());
    viewkittest::ManualClock clock;
    window->setClock(clock);
    auto* working = child<UIControl>("decodingSign");
    ASSERT_NE(working, nullptr);
    auto* ok = child<UIButtonControl>("okButton");
    EXPECT_FALSE(working->isVisible());
    QSignalSpy confirmed(window.data(), &ImageSettingWindow::confirmed);
    child<UILineEditControl>("folderPath")->setText(slow);
    ScenePictures& pictures = *engine->logic()->centerData()->pictures();
    const std::shared_ptr<const ScenePicture> decoding = pictures.picture(slow);
    ASSERT_NE(decoding, nullptr);
    clock.advance(scenemix::tuning::kPictureWorkingSignDelayMs - 1);
    EXPECT_FALSE(working->isVisible());
    click("okButton");
    EXPECT_FALSE(ok->isEnabled());
    clock.advance(1);
    ASSERT_FALSE(decoding->isDecoded()) << "decoded before it could be seen";
    EXPECT_TRUE(working->isVisible());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("imagesetting-working.png"));
    }
    click("okButton");
    window->on_okButton_clicked();  // as Return asks it
    ASSERT_TRUE(testsupport::waitFor([&] { return decoding->isDecoded() && !confirmed.isEmpty(); }, 120000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(composedPath(), slow);
}

TEST_F(ImageSettingTest, TheSliderShowsAtOnceAndCancelRestoresTheLayer)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("imagesetting.png"));
    }
    child<UISliderControl>("transparenceSlider")->setValue(30);
    EXPECT_EQ(picture->alpha(), 30);
    child<UILineEditControl>("folderPath")->setText(blue);
    EXPECT_EQ(picture->path(), blue);
    int discarded = 0;
    QObject::connect(window.data(), &ImageSettingWindow::discarded, [&](BasicLayerData*) { ++discarded; });
    click("cancelButton");
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(picture->alpha(), 80);
    EXPECT_EQ(picture->path(), red);
    EXPECT_EQ(composedPath(), red);
}

void appendLittleEndian(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An 8 x 8 BMP compressed with RLE8 (as a ".rle" file holds), which no
// writer of Qt makes: each row a run of four dark cyan pixels, then four
// black ones.
QByteArray rle8Bitmap()
{
    QByteArray runs;
    for (int row = 0; row < 8; ++row)
        runs.append("\x04\x01\x04\x00\x00\x00", 6);  // 4 of colour 1, 4 of colour 0, end of line
    runs.append("\x00\x01", 2);                        // end of the picture
    const quint32 headers = 14 + 40 + 2 * 4;
    QByteArray file("BM");
    appendLittleEndian(file, headers + static_cast<quint32>(runs.size()), 4);
    appendLittleEndian(file, 0, 4);
    appendLittleEndian(file, headers, 4);
    for (const auto& [value, size] : std::vector<std::pair<quint32, int>>{
             {40, 4}, {8, 4}, {8, 4}, {1, 2}, {8, 2}, {1, 4}, {static_cast<quint32>(runs.size()), 4}, {2835, 4},
             {2835, 4}, {2, 4}, {0, 4}})
        appendLittleEndian(file, value, size);
    file.append("\x00\x00\x00\x00", 4);  // colour 0: black
    file.append("\x80\x80\x00\x00", 4);  // colour 1: dark cyan, blue first
    return file + runs;
}

// A small file of a kind the window offers, by the extension given; false
// for any other extension. Qt writes no GIF and no RLE8 BMP: those are
// spelled out. A ".jps" is a JPEG and a ".pns" a PNG.
bool writeSample(const QString& path)
{
    const QString extension = QFileInfo(path).suffix();
    const std::map<QString, const char*> writers = {{"png", "PNG"},  {"pns", "PNG"}, {"jpg", "JPEG"},
                                                    {"jpeg", "JPEG"}, {"jpe", "JPEG"}, {"jps", "JPEG"},
                                                    {"bmp", "BMP"},  {"dib", "BMP"}};
    const auto spelledOut = [&path](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (extension == QLatin1String("gif"))
        return spelledOut(QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAAAAACwAAAAAAQABAAACAkQBADs="));
    if (extension == QLatin1String("rle"))
        return spelledOut(rle8Bitmap());
    const auto writer = writers.find(extension);
    if (writer == writers.end())
        return false;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, writer->second);
}

// The patterns between the filter's brackets.
QStringList patternsOf(const QString& filter)
{
    const int open = filter.indexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The picture's file dialog as the application shows it, with Qt's own
// translation beside the program's: Chinese texts, and of the start
// folder's files only the pictures the window takes.
TEST_F(ImageSettingTest, TheFileDialogSpeaksChineseAndListsOnlyThePictures)
{
    QTranslator qtTexts;
    ASSERT_TRUE(qtTexts.load(QStringLiteral("qtbase_zh_CN.qm"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qtTexts);
    const QDir folder(ImageSettingWindow::startFolder());
    const QStringList pictures = {"a.png", "b.jpg", "c.gif", "d.bmp", "f.rle"};
    for (const QString& name : pictures)
        ASSERT_TRUE(writeSample(folder.filePath(name)));
    for (const char* other : {"notes.txt", "e.jp2", "g.j2c"})
        testsupport::writeFile(folder.filePath(QLatin1String(other)).toStdString(), "not a picture");

    QStringList listed;
    QMap<QString, QString> texts;
    QTimer::singleShot(0, [&] {
        // Runs in the dialog's own loop; the folder is read on Qt's thread.
        QFileDialog* dialog = nullptr;
        const bool onlyPictures = testsupport::waitFor(
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
                if (!list)
                    return false;
                listed.clear();
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                    const QString name = list->model()->index(row, 0, list->rootIndex()).data().toString();
                    if (QFileInfo(folder.filePath(name)).isFile())  // folders are always listed
                        listed << name;
                }
                listed.sort();
                return listed == pictures;
            },
            kDialogWaitMs);
        if (!dialog)
            return;
        EXPECT_TRUE(onlyPictures) << listed.join(QLatin1Char(' ')).toStdString();
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts[QLatin1String(name)] = dialog->findChild<QLabel*>(QLatin1String(name))->text();
        texts[QStringLiteral("fileTypeCombo")] =
            dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        texts[QStringLiteral("open")] = buttons->button(QDialogButtonBox::Open)->text();
        texts[QStringLiteral("cancel")] = buttons->button(QDialogButtonBox::Cancel)->text();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            testsupport::runEventsFor(200);
            viewkittest::saveScreenshot(viewkittest::aroundWindow(dialog), QStringLiteral("imagesetting-filedialog.png"));
        }
        dialog->reject();
    });
    click("openFolderBtn");
    ASSERT_FALSE(texts.isEmpty()) << "no file dialog";
    EXPECT_EQ(texts.value("lookInLabel"), QStringLiteral("查找范围："));
    EXPECT_EQ(texts.value("fileNameLabel"), QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(texts.value("fileTypeLabel"), QStringLiteral("文件类型："));
    EXPECT_EQ(texts.value("fileTypeCombo"), ImageSettingWindow::fileFilter());
    EXPECT_EQ(texts.value("open"), QStringLiteral("打开"));
    EXPECT_EQ(texts.value("cancel"), QStringLiteral("取消"));
    EXPECT_EQ(child<UILineEditControl>("folderPath")->text(), red);  // nothing chosen
}

// The dialog offers every kind of picture the layers read, under each name
// those kinds go by, and nothing the window then refuses: no JPEG 2000.
TEST(ImageSettingFilesTest, TheFileDialogOffersThePicturesTheLayersRead)
{
    testsupport::TempDir dir;
    const QString filter = ImageSettingWindow::fileFilter();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("图片 ("))) << filter.toStdString();  // as a Chinese user reads it
    const QStringList patterns = patternsOf(filter);
    for (const QString& pattern : patterns) {
        SCOPED_TRACE(pattern.toStdString());
        ASSERT_TRUE(pattern.startsWith(QLatin1String("*.")));
        const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/sample") + pattern.mid(1);
        ASSERT_TRUE(writeSample(path)) << "a kind the window does not name";
        EXPECT_TRUE(SettingBaseWindow::isLoadablePicture(path));
    }
    for (const char* named : {"*.png", "*.jpg", "*.bmp", "*.gif", "*.rle", "*.jps", "*.pns"})
        EXPECT_TRUE(patterns.contains(QLatin1String(named))) << named;
    for (const char* left : {"*.jpx", "*.jp2", "*.j2c", "*.jpc"})
        EXPECT_FALSE(patterns.contains(QLatin1String(left))) << left;
    EXPECT_EQ(ImageSettingWindow::startFolder(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).exists()
                  ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                  : QDir::homePath());
}

// Files under the names a run-length BMP, a JPEG pair and a PNG pair go
// by load as the pictures they are, in the dialog's check and in the
// layers' reader.
TEST(ImageSettingFilesTest, RunLengthBitmapsAndStereoPairsLoad)
{
    testsupport::TempDir dir;
    const struct {
        const char* name;
        QRgb right;  // the picture's top right pixel
    } samples[] = {{"sample.rle", qRgb(0, 0, 0)}, {"sample.jps", QColor(Qt::darkCyan).rgb()},
                   {"sample.pns", QColor(Qt::darkCyan).rgb()}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const QString path = QString::fromStdString(dir.file(sample.name));
        ASSERT_TRUE(writeSample(path));
        EXPECT_TRUE(SettingBaseWindow::isLoadablePicture(path));
        const QImage read = readPictureFile(path);
        ASSERT_EQ(read.size(), QSize(8, 8));
        const auto close = [](QRgb a, QRgb b) { return colorDistance(a, b) <= 8; };  // a JPEG is near
        EXPECT_TRUE(close(read.pixel(0, 0), QColor(Qt::darkCyan).rgb()));
        EXPECT_TRUE(close(read.pixel(7, 0), sample.right));
        EXPECT_TRUE(close(read.pixel(0, 7), QColor(Qt::darkCyan).rgb()));
    }
}

} // namespace
