// The text settings inside the engine: the fit check at the preview's real
// scale of the canvas (a text that fits a 1080p canvas is taken whole, one
// that overflows a 360p canvas is cut where it stops fitting), refused font
// changes, the colour popup, and OK through the keyword filter of the fake
// platform (clean, filtered, a foreign answer, silence). Offscreen, and on
// Xvfb for the screenshots.
#include "basiclayerdata.h"
#include "dialogtestsupport.h"
#include "fontcolorselector.h"
#include "fontcolorwindow.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "sceneinput.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "screenshot.h"
#include "texteditwindow.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"
#include "uilabelcontrol.h"
#include "uitexteditcontrol.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"
#include "serverevent.h"

#include "fakeplatform.h"
#include "tempdir.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;
using viewkittest::SceneInput;

namespace {

QString tr(const char* source)
{
    return QCoreApplication::translate("QObject", source);
}

bool onRealDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Passes the engine's keyword checks to the fake platform and its verdicts
// back, as the application does; `answering` off leaves the engine waiting.
class PlatformKeywordFilter : public sigslot::has_slots {
public:
    explicit PlatformKeywordFilter(KxVelvane::IScenemix& engine)
        : m_engine(engine)
    {
        ok = m_fake.start();
        if (!ok)
            return;
        m_fake.writeClientConfig(m_install.path());
        resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
        m_store = std::make_unique<DataCenter>();
        m_commu = std::make_unique<ServerCommu>(m_store.get(), nullptr, 60000);
        m_events = std::make_unique<ServerEvent>(m_store.get(), m_commu.get(), nullptr, 1000, 4000);
        m_commu->init(m_events.get());
        QObject::connect(m_events.get(), &ServerEvent::sigVerifyKeyWordResp, [this](bool clean, const QString& id) {
            m_engine.onFilterWordResult(id.toStdString(), clean);
        });
        engine.sigCheckFilterWord.connect(this, &PlatformKeywordFilter::onCheck);
    }
    ~PlatformKeywordFilter() override
    {
        m_commu.reset();
        m_events.reset();
        m_store.reset();
        resetEndpointSettingsForTesting(QString());
    }
    void onCheck(const std::string& taskId, const std::wstring& text)
    {
        ++checks;
        if (answering)
            m_commu->reqVerifyKeyWord(1001, QString::fromStdWString(text), QString::fromStdString(taskId));
    }
    // The texts the platform was asked about.
    QStringList askedTexts()
    {
        QStringList texts;
        for (const QJsonValue& request : m_fake.requests()) {
            const QJsonObject record = request.toObject();
            if (record.value("path").toString() == QLatin1String("KeywordPcApiController/verifyKeyword"))
                texts << record.value("data").toObject().value("keyword").toString();
        }
        return texts;
    }

    bool ok = false;
    bool answering = true;
    int checks = 0;

private:
    KxVelvane::IScenemix& m_engine;
    testsupport::TempDir m_install;
    testsupport::FakePlatform m_fake;
    std::unique_ptr<DataCenter> m_store;
    std::unique_ptr<ServerCommu> m_commu;
    std::unique_ptr<ServerEvent> m_events;
};

std::string sceneXml(int x, int y, const std::string& family)
{
    return "<config><layers>"
           "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine>"
           "<name>gamepic</name></layer0>"
           "<layer1><type>2</type><fontfamily>" + family + "</fontfamily><fontsize>28</fontsize>"
           "<fontcolor>255,255,0</fontcolor><fontblod>0</fontblod><fontitalic>0</fontitalic>"
           "<fontunderline>0</fontunderline><text>Velvane</text><pos>" +
           std::to_string(x) + "," + std::to_string(y) +
           "</pos><size>100,40</size><combine>1</combine><name>text 1</name></layer1>"
           "<layersnum>2</layersnum></layers></config>";
}

class TextEditTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (engine)
            engine->uninit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The scene on a canvas of that size, its text layer at (x, y) of the
    // preview, and the text settings open for it.
    void open(int canvasWidth, int canvasHeight, int x = 300, int y = 60, const std::string& family = "宋体")
    {
        writeSceneFile(sceneXml(x, y, family).c_str());
        engine = std::make_unique<Scenemix>();
        filter = std::make_unique<PlatformKeywordFilter>(*engine);
        ASSERT_TRUE(filter->ok);
        container = startScene(*engine, hostWindow, canvasWidth, canvasHeight, 2);
        ASSERT_NE(container, nullptr);
        text = qobject_cast<TextLayer*>(container->layers()[1]);
        ASSERT_NE(text, nullptr);
        container->on_editLayer(text);
        window = shownWindow<TextEditWindow>();
        ASSERT_NE(window, nullptr);
        input = std::make_unique<SceneInput>(*window->scene());
    }
    template <typename T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    UITextEditControl* box() const { return child<UITextEditControl>("textedite"); }
    QString error() const
    {
        auto* label = child<UILabelControl>("errorLabel");
        return label->isVisible() ? label->text() : QString();
    }
    void type(const QString& typed)
    {
        for (const QChar c : typed)
            box()->setPlainText(box()->plainText() + c);
    }
    QRectF preview() const { return container->rect(); }

    PreviewHostWindow hostWindow;
    std::unique_ptr<Scenemix> engine;
    std::unique_ptr<PlatformKeywordFilter> filter;
    PreviewContainer* container = nullptr;
    TextLayer* text = nullptr;
    QPointer<TextEditWindow> window;
    std::unique_ptr<SceneInput> input;
};

// Wide letters, full-width, one em in any Chinese face: "Velvane" and these
// are 32 characters, more than the box takes.
const QString kTyped = QStringLiteral(" ＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷ");

TEST_F(TextEditTest, TheFitIsMeasuredAtThePreviewsScaleOfTheCanvas)
{
    struct Case {
        int canvasWidth, canvasHeight;
        bool whole;  // the whole text fits the preview
    };
    const Case cases[] = {{1920, 1080, true}, {640, 360, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvasHeight);
        open(c.canvasWidth, c.canvasHeight);
        if (!window)
            return;
        const QString full = (QStringLiteral("Velvane") + kTyped).left(TextEditWindow::kMaxTextLength);
        type(kTyped);
        testsupport::runEventsFor(50);
        // Whatever was taken is shown, inside the preview.
        EXPECT_EQ(text->text(), box()->plainText());
        EXPECT_TRUE(preview().contains(text->geometry())) << text->geometry().right();
        EXPECT_GE(text->textItem()->mapRectToItem(container, text->textItem()->boundingRect()).right(), 0);
        if (c.whole) {
            EXPECT_EQ(text->text(), full);
            EXPECT_EQ(error(), QString());
        } else {
            EXPECT_LT(text->text().size(), full.size());
            EXPECT_TRUE(full.startsWith(text->text()));
            EXPECT_EQ(error(), tr("out of range can't input. "));
            // One more character would not have fitted: the box was moved to the left edge.
            const double letter = QFontMetricsF(text->textItem()->font()).horizontalAdvance(kTyped.back());
            EXPECT_LT(text->geometry().left(), letter);
        }
        window->close();
        TearDown();
        engine.reset();
        filter.reset();
    }
}

TEST_F(TextEditTest, AGrowingTextNearTheRightEdgeMovesLeft)
{
    open(1920, 1080, 640);
    ASSERT_NE(window, nullptr);
    const qreal startX = text->geometry().left();
    type(kTyped);
    EXPECT_EQ(error(), QString());
    EXPECT_LT(text->geometry().left(), startX);
    // Right where it still fits: its right edge plus the margin at the preview's.
    EXPECT_NEAR(text->geometry().right(), preview().width() - 1, 2.0);
}

TEST_F(TextEditTest, AFontChangeThatCannotFitIsUndone)
{
    open(640, 360, 20);
    ASSERT_NE(window, nullptr);
    type(kTyped);
    const QString shown = text->text();
    auto* sizes = child<UIComboBoxControl>("fontHeightCombobox");
    const int before = sizes->currentIndex();
    chooseInList(sizes, sizes->listDataCount() - 1);  // 36 points
    EXPECT_EQ(sizes->currentIndex(), before);
    EXPECT_EQ(window->config().font().pointSize(), 28);
    EXPECT_EQ(error(), tr("out of range can't change font."));
    auto* bold = child<UIButtonControl>("buttonFontBold");
    input->click(SceneInput::centreOf(bold));
    if (!window->config().font().bold()) {
        EXPECT_FALSE(bold->isChecked());
    }
    EXPECT_EQ(text->text(), shown);
    EXPECT_TRUE(preview().contains(text->geometry()));
}

TEST_F(TextEditTest, TheColourPopupPicksAColourAndClosesItself)
{
    open(1280, 720);
    ASSERT_NE(window, nullptr);
    auto* colorButton = child<UIButtonControl>("buttonFontColor");
    input->click(SceneInput::centreOf(colorButton));
    FontColorWindow* popup = window->colorWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(colorButton->isChecked());
    // Above and to the left of the button.
    EXPECT_EQ(popup->geometry().right() + 1, popup->anchorRect().left());
    EXPECT_EQ(popup->geometry().bottom() + 1 + 6, popup->anchorRect().top());
    if (onRealDisplay()) {
        testsupport::runEventsFor(300);
        const QRect both = viewkittest::aroundWindow(window).united(viewkittest::aroundWindow(popup));
        viewkittest::saveScreenshot(both, QStringLiteral("fontcolor.png"));
    }

    QSignalSpy changes(window.data(), &TextEditWindow::fontOrColorChanged);
    auto* grid = popup->findChild<FontColorSelector*>(QStringLiteral("colorWidget"));
    ASSERT_NE(grid, nullptr);
    SceneInput popupInput(*popup->scene());
    // Row 3, column 4: ffff0000.
    popupInput.click(grid->mapToScene(QPointF(3 + 4 * 27 + 5, 2 + 3 * 16 + 5)));
    EXPECT_EQ(window->config().color(), QColor(255, 0, 0));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(colorButton->isChecked());
    EXPECT_EQ(text->fontInfo().color(), QColor(255, 0, 0));
    // The colour in use again: nothing to tell.
    window->on_colorSelected(QColor(255, 0, 0));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TextEditTest, OkConfirmsOnlyWhatThePlatformsKeywordFilterAccepts)
{
    open(1280, 720);
    ASSERT_NE(window, nullptr);
    int confirmed = 0;
    QObject::connect(window.data(), &TextEditWindow::confirmed, [&](BasicLayerData*) { ++confirmed; });
    auto* ok = child<UIButtonControl>("okButton");
    if (onRealDisplay()) {
        testsupport::runEventsFor(100);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("textedit.png"));
    }

    // Filtered by the platform: the window stays with the text.
    box()->setPlainText(QStringLiteral("a badword here"));
    input->click(SceneInput::centreOf(ok));
    ASSERT_TRUE(testsupport::waitFor([&] { return !error().isEmpty(); }, 5000));
    EXPECT_EQ(error(), tr("content is not valid."));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(confirmed, 0);
    if (onRealDisplay())
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("textedit-refused.png"));

    // Silence: after the wait the message; nothing is lost.
    filter->answering = false;
    box()->setPlainText(QStringLiteral("good evening"));
    input->click(SceneInput::centreOf(ok));
    const std::string pending = window->pendingTaskId().toStdString();
    // An answer for another task (the scene check's, say) changes nothing.
    engine->onFilterWordResult("{00000000-0000-4000-8000-000000000000}", true);
    EXPECT_EQ(confirmed, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return error() == tr("can not check word is valid."); },
                                     TextEditWindow::kWordCheckTimeoutMs + 2000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(box()->plainText(), QStringLiteral("good evening"));

    // Clean: confirmed once, and the layer keeps the text.
    filter->answering = true;
    input->click(SceneInput::centreOf(ok));
    const std::string retried = window->pendingTaskId().toStdString();
    EXPECT_NE(retried, pending);
    ASSERT_TRUE(testsupport::waitFor([&] { return confirmed == 1; }, 5000));
    // After the scene check's own question about the stored text.
    EXPECT_EQ(filter->askedTexts(), (QStringList{"Velvane", "a badword here", "good evening"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("good evening"));
}

// A text stored in a family this machine does not have (the scene was made
// where other fonts were installed) is there, drawn in an installed face,
// and its settings show the family it keeps, at the end of the list: it can
// be chosen again after another.
TEST_F(TextEditTest, AFamilyThisMachineLacksIsShownAsTheTextKeepsIt)
{
    const QString stored = QStringLiteral("Source Han Serif SC");
    open(1280, 720, 300, 60, stored.toStdString());
    ASSERT_NE(window, nullptr);
    auto* families = child<UIComboBoxControl>("fontNamesCombobox");
    EXPECT_EQ(families->currentText(), stored);
    EXPECT_EQ(families->currentIndex(), families->listDataCount() - 1);
    EXPECT_EQ(window->config().font().family(), stored);
    if (onRealDisplay()) {
        input->click(SceneInput::centreOf(families));
        ASSERT_TRUE(testsupport::waitFor([&] { return families->listWindow()->isVisible(); }, 5000));
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(
            viewkittest::aroundWindow(window).united(viewkittest::aroundWindow(families->listWindow())),
            QStringLiteral("textedit-stored-family.png"));
        families->listWindow()->hide();
    }
    chooseInList(families, 0);
    EXPECT_EQ(text->fontInfo().font().family(), QStringLiteral("微软雅黑"));
    chooseInList(families, families->listDataCount() - 1);
    EXPECT_EQ(text->fontInfo().font().family(), stored);
    EXPECT_EQ(error(), QString());
}

TEST_F(TextEditTest, CancelRestoresTheLayerAndAnswersOnce)
{
    open(1280, 720, 600);
    ASSERT_NE(window, nullptr);
    const QRectF before = text->geometry();
    int discarded = 0;
    QObject::connect(window.data(), &TextEditWindow::discarded, [&](BasicLayerData*) { ++discarded; });
    type(kTyped);
    ASSERT_NE(text->text(), QStringLiteral("Velvane"));
    input->click(SceneInput::centreOf(child<UIButtonControl>("cancelButton")));
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(text->text(), QStringLiteral("Velvane"));
    EXPECT_EQ(text->geometry().topLeft(), before.topLeft());
}

// The colour grid on its own.
TEST(FontColorSelectorTest, SizeHitTestAndColours)
{
    FontColorSelector grid;
    grid.setBlockSize(QSizeF(23, 12));
    grid.setGapSize(QSizeF(4, 4));
    grid.setSelectorMargins(QMargins(3, 2, 3, 7));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.size(), QSizeF(137, 101));
    ASSERT_EQ(grid.rowCount(), 6);
    ASSERT_EQ(grid.columnCount(), 5);

    grid.setData({QStringLiteral("row"), 2u, QStringLiteral("00ff0000"), QStringLiteral("ff00ff00"),
                  QStringLiteral("row"), 1u, QStringLiteral("800000ff")});
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.size(), QSizeF(3 + 2 * 23 + 4 + 3, 2 + 2 * 12 + 4 + 7));
    struct Hit {
        QPointF at;
        QColor expected;  // invalid: no block
    };
    const Hit hits[] = {
        {{3, 2}, QColor(255, 0, 0)},          // the first block; alpha digits ignored
        {{0, 0}, QColor(255, 0, 0)},          // the margin counts to the first block
        {{3 + 24, 2 + 5}, QColor(255, 0, 0)}, // the gap right of it
        {{3 + 27, 2 + 5}, QColor(0, 255, 0)},
        {{3 + 5, 2 + 14}, QColor(255, 0, 0)}, // the gap below it
        {{3 + 5, 2 + 18}, QColor(0, 0, 255)}, // the short row
        {{3 + 27, 2 + 18}, QColor()},         // beside the short row
        {{3 + 60, 2 + 5}, QColor()},          // right of every column
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.at.x());
        EXPECT_EQ(grid.colorAt(hit.at), hit.expected);
    }
    grid.setData({});
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_FALSE(grid.colorAt(QPointF(3, 2)).isValid());
}

} // namespace
