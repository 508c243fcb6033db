// The picture settings inside the engine: a typed path reaches the layer
// only once it names a picture, the slider changes the opacity at once, OK
// needs a picture (one tip window however often it is refused), Cancel
// restores the layer. Offscreen, and on Xvfb for the screenshot.
#include "cmpiclayer.h"
#include "dialogtestsupport.h"
#include "imagesettingwindow.h"
#include "kxcsautolocker.h"
#include "previewcombinelogic.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "sceneinput.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "screenshot.h"
#include "tempdir.h"
#include "uibuttoncontrol.h"
#include "uilineeditcontrol.h"
#include "uislidercontrol.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;
using viewkittest::SceneInput;

namespace {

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
        container->on_editLayer(picture);
        window = shownWindow<ImageSettingWindow>();
        ASSERT_NE(window, nullptr);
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
    // The composition's picture layer's file.
    QString composedPath()
    {
        KxCSAutoLocker guard(&engine->logic()->combine()->compositionLock());
        for (const auto& layer : engine->logic()->combine()->layers()) {
            if (auto* shown = dynamic_cast<CMPicLayer*>(layer.get()))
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(composedPath(), blue);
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

TEST(ImageSettingFilesTest, TheFileDialogStartsInThePicturesAndOffersEveryKind)
{
    const QString filter = ImageSettingWindow::fileFilter();
    for (const char* pattern : {"*.bmp", "*.dib", "*.png", "*.jpg", "*.gif"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filter.contains(QLatin1String(" *dib")));
    EXPECT_EQ(ImageSettingWindow::startFolder(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).exists()
                  ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                  : QDir::homePath());
}

} // namespace
