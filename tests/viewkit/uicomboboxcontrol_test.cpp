// The combo box on an offscreen desktop of two screens (data/twoscreens.json):
// "left" 1280 x 800 at (0, 0) and "right" 1024 x 500 at (1280, 0).
#include "uiabstractviewitem.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"
#include "uiinternallistcontrol.h"
#include "uilineeditcontrol.h"
#include "uilistcontainer.h"

#include "controltestwindow.h"
#include "qtmessagecapture.h"
#include "qtwait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;

namespace {

constexpr int kRowHeight = 24;

QList<QVariant> rowsOf(const QStringList& texts)
{
    QList<QVariant> data;
    for (const QString& text : texts)
        data << QVariantMap{{QStringLiteral("text"), text}};
    return data;
}

const QStringList kGames = {"League", "Dota", "Minecraft", "Starcraft", "Hearthstone"};

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// A window with one combo in its top-left corner, placed on the desktop.
class ComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the two-screen offscreen platform";
        ASSERT_TRUE(window.isReady());
        combo = window.find<UIComboBoxControl>("combo");
        ASSERT_NE(combo, nullptr);
        list = combo->listWindow();
        events << QObject::connect(combo, &UIInternalComboBoxControl::activated,
                                   [this](int i) { seen << QStringLiteral("activated %1").arg(i); });
        events << QObject::connect(combo, &UIInternalComboBoxControl::currentIndexChanged,
                                   [this](int i) { seen << QStringLiteral("changed %1").arg(i); });
        events << QObject::connect(combo, &UIInternalComboBoxControl::editTextChanged,
                                   [this](const QString& t) { seen << QStringLiteral("edited %1").arg(t); });
    }
    void TearDown() override
    {
        for (const QMetaObject::Connection& c : events)
            QObject::disconnect(c);
        if (list)
            list->hide();
    }

    // The window's top-left corner on the desktop; the combo lies 0,0 inside.
    void placeWindow(const QPoint& topLeft)
    {
        window.window()->move(topLeft);
        QCoreApplication::processEvents();
    }
    void open()
    {
        window.click(combo->findChild<UIButtonControl*>("dropDownButton"), QPointF(10, 10));
        QCoreApplication::processEvents();
    }
    // Clicks a row of the open list where a user would.
    void clickRow(int row)
    {
        UIInternalListControl* rows = list->listControl();
        const QPoint at = list->mapFromScene(rows->mapToScene(QPointF(40, row * kRowHeight + 12)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    void key(int code)
    {
        QTest::keyClick(list, Qt::Key(code));
        QCoreApplication::processEvents();
    }
    QString shownText() const { return combo->realLineEdit()->text(); }

    ControlWindow window{R"(<UIComboBoxControl objectName="combo" fixSize="200,30"/><UIControl/>)", QSize(300, 60)};
    UIComboBoxControl* combo = nullptr;
    UIComboBoxListWindow* list = nullptr;
    QStringList seen;
    QList<QMetaObject::Connection> events;
};

} // namespace

TEST(UIComboBoxListWindow, PlacementBelowWhenTheRealHeightFitsElseAbove)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect anchor(100, 600, 200, 30);  // bottom edge at 630
    struct Case {
        int rowsHeight;
        QRect available;
        bool above;
        int y;
    };
    // clang-format off
    const Case cases[] = {
        {120, screen,                      false, 632},  // 632 + 124 = 756
        {164, screen,                      false, 632},  // ends exactly at 800
        {165, screen,                      true,  600 - 2 - 169},
        {120, QRect(0, 0, 1280, 700),      true,  600 - 2 - 124},
        {120, QRect(1280, 0, 1024, 500),   true,  474},  // another screen's own bottom counts
        {96,  QRect(0, -200, 1280, 1000),  false, 632},
    };
    // clang-format on
    for (const Case& c : cases) {
        bool above = !c.above;
        const QRect placed = UIComboBoxListWindow::placement(anchor, c.rowsHeight, c.available, &above);
        EXPECT_EQ(above, c.above) << c.rowsHeight;
        EXPECT_EQ(placed, QRect(100, c.y, 200, c.rowsHeight + 4)) << c.rowsHeight;
    }
}

TEST_F(ComboTest, OpensBelowOrAboveByTheRoomOnItsOwnScreen)
{
    combo->setData(rowsOf(kGames));  // 5 rows: a window 124 high, well under the limit of 200
    struct Case {
        const char* screen;
        QPoint window;
        bool above;
    };
    // The combo's bottom edge at 340 + 30 (+ the window frame): 124 more fit
    // on the right screen (500 high) only because the list's real height is
    // used, not the limit; 60 lower they do not; the left screen is taller.
    const Case cases[] = {
        {"right", {1400, 340}, false},
        {"right", {1400, 400}, true},
        {"left", {100, 400}, false},
        {"left", {100, 700}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        placeWindow(c.window);
        open();
        ASSERT_TRUE(list->isVisible());
        const QRect anchor = combo->anchorRect();
        EXPECT_EQ(combo->anchorScreen(), screenNamed(QString::fromLatin1(c.screen)));
        EXPECT_EQ(list->screen(), screenNamed(QString::fromLatin1(c.screen)));
        EXPECT_EQ(list->width(), 200);
        EXPECT_EQ(list->height(), 5 * kRowHeight + 4);
        EXPECT_EQ(list->x(), anchor.x());
        if (c.above)
            EXPECT_EQ(list->geometry().bottom() + 1, anchor.top() - 2) << c.window.y();
        else
            EXPECT_EQ(list->y(), anchor.bottom() + 1 + 2) << c.window.y();
        // The combo moves in its window: the open list keeps its side of it.
        const QRect placed = list->geometry();
        combo->moveBy(6, -8);
        EXPECT_EQ(list->geometry(), placed.translated(6, -8));
        combo->moveBy(-6, 8);
        list->hide();
    }
}

TEST_F(ComboTest, AListOpensOnlyWithAModelAndIsFourRowsHighWhenEmpty)
{
    QSignalSpy drops(combo, &UIInternalComboBoxControl::aboutToDropDown);
    auto* button = combo->findChild<UIButtonControl*>("dropDownButton");
    open();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(button->isChecked()) << "no list, no pressed button";
    EXPECT_EQ(drops.count(), 1);
    {
        testsupport::QtMessageCapture messages;
        combo->setModel(nullptr);
        EXPECT_TRUE(messages.contains(QStringLiteral("refused a null model")));
    }
    combo->setModel(new QStandardItemModel);
    open();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 4 * kRowHeight + 4);
    EXPECT_TRUE(button->isChecked());
    list->hide();
    EXPECT_FALSE(button->isChecked());

    // Many rows: the rows area stops at the limit and the list scrolls.
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("camera %1").arg(i);
    combo->setData(rowsOf(many));
    open();
    EXPECT_EQ(list->height(), 200 + 4);
    EXPECT_EQ(combo->listDataCount(), 500);
}

TEST_F(ComboTest, ChoosingARowAnnouncesOnlyAChange)
{
    combo->setData(rowsOf(kGames));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(combo->currentText().isEmpty());
    open();
    clickRow(2);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(seen, QStringList({"activated 2", "changed 2"}));
    EXPECT_EQ(shownText(), QStringLiteral("Minecraft"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Minecraft"));
    EXPECT_EQ(combo->property("currentIndex").toInt(), 2);

    // The current row again, by click and by Return.
    seen.clear();
    open();
    EXPECT_TRUE(list->listControl()->viewItemAt(2)->selected()) << "the open list shows the current row";
    clickRow(2);
    open();
    key(Qt::Key_Return);
    EXPECT_EQ(seen, QStringList({"activated 2", "activated 2"}));

    // Set from code: the text, no signal, and choosing it is no change.
    seen.clear();
    combo->setCurrentIndex(7);
    combo->setCurrentIndex(-1);
    EXPECT_EQ(combo->currentIndex(), 2);
    combo->setCurrentIndex(4);
    EXPECT_EQ(shownText(), QStringLiteral("Hearthstone"));
    open();
    key(Qt::Key_Return);
    EXPECT_EQ(seen, QStringList({"activated 4"}));
}

TEST_F(ComboTest, ArrowKeysInTheListAndOnTheCombo)
{
    combo->setData(rowsOf(kGames));
    open();
    key(Qt::Key_Down);
    EXPECT_EQ(seen, QStringList({"activated 0", "changed 0"}));
    EXPECT_TRUE(list->isVisible()) << "moving does not close the list";
    key(Qt::Key_End);
    key(Qt::Key_Down);  // at the last row already
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_TRUE(list->listControl()->viewItemAt(4)->selected());
    key(Qt::Key_Home);
    seen.clear();
    // Up from the first row leaves none.
    key(Qt::Key_Up);
    EXPECT_EQ(seen, QStringList({"activated -1", "changed -1"}));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_TRUE(list->listControl()->container()->selectedIndexes().isEmpty());
    key(Qt::Key_Return);  // no current row: nothing
    EXPECT_TRUE(list->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // On the closed combo the arrows choose without opening it.
    seen.clear();
    combo->realLineEdit()->setFocus();
    QTest::keyClick(window.window(), Qt::Key_Down);
    QTest::keyClick(window.window(), Qt::Key_Down);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(shownText(), QStringLiteral("Dota"));
    EXPECT_EQ(seen.filter(QStringLiteral("changed")), QStringList({"changed 0", "changed 1"}));
}

TEST_F(ComboTest, TypingClearsTheCurrentRow)
{
    combo->setData(rowsOf(kGames));
    combo->setProperty("editable", true);
    EXPECT_FALSE(combo->realLineEdit()->isReadOnly());
    combo->setCurrentIndex(1);
    combo->realLineEdit()->setFocus();
    QLineEdit* edit = combo->realLineEdit()->realWidget();
    edit->setCursorPosition(edit->text().size());
    window.type(QStringLiteral("2"));
    EXPECT_EQ(seen, QStringList({"edited Dota2"}));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_EQ(shownText(), QStringLiteral("Dota2"));

    // Choosing again brings the row back, its text selected for typing over.
    seen.clear();
    open();
    clickRow(1);
    EXPECT_EQ(seen, QStringList({"activated 1", "changed 1"}));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Dota"));
}

// A read-only field too narrow for its row ends the text with an ellipsis and
// names the whole row in its tooltip; the row itself keeps its whole text.
TEST_F(ComboTest, ALongRowIsCutWithAnEllipsisAndItsTooltipHoldsIt)
{
    const QString longRow = QStringLiteral("Noto Serif CJK SC Bold");
    // The window's layout gives the combo its new width.
    const auto resize = [this](qreal width) {
        combo->setFixSize(QSizeF(width, 30));
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->size().width(), width);
    };
    combo->setData(rowsOf({longRow, QStringLiteral("Dota")}));
    resize(120);
    combo->setCurrentIndex(0);
    QLineEdit* field = combo->realLineEdit()->realWidget();
    EXPECT_TRUE(shownText().endsWith(QChar(0x2026))) << qPrintable(shownText());
    EXPECT_TRUE(longRow.startsWith(shownText().chopped(1))) << qPrintable(shownText());
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shownText()), field->width());
    EXPECT_EQ(combo->currentText(), longRow);
    EXPECT_EQ(combo->toolTip(), longRow);

    // Room again: the whole text, no tooltip.
    resize(290);
    EXPECT_EQ(shownText(), longRow);
    EXPECT_TRUE(combo->toolTip().isEmpty());

    resize(120);
    open();
    clickRow(1);
    EXPECT_EQ(shownText(), QStringLiteral("Dota"));
    EXPECT_TRUE(combo->toolTip().isEmpty());

    // A field to type in holds the whole text, cut or not.
    combo->setCurrentIndex(0);
    combo->setEditable(true);
    EXPECT_EQ(shownText(), longRow);
}

// A tooltip of the layout file stays whatever the field shows.
TEST(UIComboBoxControl, ALayoutTooltipIsKeptWhenTheTextIsCut)
{
    ControlWindow window(R"(<UIComboBoxControl objectName="combo" fixSize="90,30" toolTip="Font"/><UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* combo = window.find<UIComboBoxControl>("combo");
    ASSERT_NE(combo, nullptr);
    combo->setData(rowsOf({QStringLiteral("Noto Serif CJK SC Semibold")}));
    combo->setCurrentIndex(0);
    EXPECT_TRUE(combo->realLineEdit()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(combo->toolTip(), QStringLiteral("Font"));
}

TEST_F(ComboTest, RemovedAndInsertedRowsKeepTheCurrentRowRight)
{
    struct Case {
        const char* what;
        int current;
        std::function<void(QStandardItemModel*)> change;
        int expected;
        const char* text;
    };
    const Case cases[] = {
        {"the shown row goes", 2, [](QStandardItemModel* m) { m->removeRow(2); }, -1, ""},
        {"a row before it goes", 3, [](QStandardItemModel* m) { m->removeRows(0, 2); }, 1, "Starcraft"},
        {"a row after it goes", 1, [](QStandardItemModel* m) { m->removeRow(4); }, 1, "Dota"},
        {"another row with its text goes", 0,
         [](QStandardItemModel* m) { m->appendRow(new QStandardItem("League")), m->removeRow(5); }, 0, "League"},
        {"a row comes before it", 2, [](QStandardItemModel* m) { m->insertRow(0, new QStandardItem("Go")); }, 3,
         "Minecraft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        combo->setData(rowsOf(kGames));
        combo->setCurrentIndex(c.current);
        c.change(combo->model());
        EXPECT_EQ(combo->currentIndex(), c.expected);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.text));
    }
}

TEST_F(ComboTest, AClickOnTheButtonWhileOpenClosesTheList)
{
    combo->setData(rowsOf(kGames));
    auto* button = combo->findChild<UIButtonControl*>("dropDownButton");
    open();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), list);
    // The press reaches the popup, which closes; the click goes no further.
    open();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(button->isChecked());
    testsupport::runEventsFor(50);
    EXPECT_FALSE(list->isVisible());
    // And the next click opens it again.
    open();
    EXPECT_TRUE(list->isVisible());
    // A click into the read-only text opens and closes it the same way.
    list->hide();
    window.click(combo->realLineEdit(), QPointF(20, 10));
    EXPECT_TRUE(list->isVisible());
}

TEST_F(ComboTest, FilledAgainAndAgainItKeepsOneModel)
{
    QList<QPointer<QStandardItemModel>> models;
    for (int i = 0; i < 5; ++i) {
        combo->setData(rowsOf({QStringLiteral("device %1").arg(i), QStringLiteral("other")}));
        models << combo->model();
        combo->setCurrentIndex(0);
    }
    combo->setData({});  // nothing to show: nothing changes
    EXPECT_EQ(combo->model(), models.last());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(models[i].isNull()) << i;
    EXPECT_EQ(combo->currentText(), QStringLiteral("device 4"));
    // A new model starts without a current row, and the old row's text goes.
    combo->setData(rowsOf({QStringLiteral("new")}));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(shownText().isEmpty());
    // The combo deletes its list window and the model with it.
    QPointer<UIComboBoxListWindow> window = list;
    QPointer<QStandardItemModel> last = combo->model();
    list = nullptr;
    delete combo;
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(last.isNull());
}

TEST(UIComboBoxControl, PropertiesFromALayoutFile)
{
    ControlWindow window(R"(<UIComboBoxControl objectName="combo" fixSize="220,34" editable="true"
                              listItemHeight="30" buttonSize="20,20" contentMargins="3,2,4,2"
                              placeholderText="Choose a game" textColor="10,20,30"/><UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* combo = window.find<UIComboBoxControl>("combo");
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->listItemHeight(), 30);
    EXPECT_EQ(combo->placeholderText(), QStringLiteral("Choose a game"));
    EXPECT_EQ(combo->textColor(), QColor(10, 20, 30));
    EXPECT_EQ(combo->buttonSize(), QSizeF(20, 20));
    EXPECT_EQ(combo->contentMargins(), QMargins(3, 2, 4, 2));
    // The text beside the button, inside the margins; the button centred.
    ASSERT_EQ(combo->size(), QSizeF(220, 34));
    EXPECT_EQ(combo->realLineEdit()->geometry(), QRectF(3, 2, 220 - 3 - 4 - 20, 30));
    EXPECT_EQ(combo->findChild<UIButtonControl*>("dropDownButton")->pos(), QPointF(196, 2 + 5));

    // Rows 30 high; the window counts at least 24 a row.
    combo->setData(rowsOf(kGames));
    combo->findChild<UIButtonControl*>("dropDownButton")->setChecked(true);
    combo->on_dropDownList_toggle();
    UIComboBoxListWindow* list = combo->listWindow();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 5 * 30 + 4);
    EXPECT_EQ(list->listControl()->viewItemAt(1)->geometry().height(), 30);
    list->hide();
    combo->setListItemHeight(10);
    EXPECT_EQ(combo->listItemHeight(), 24);

    combo->setEnabled(false);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(combo->findChild<UIButtonControl*>("dropDownButton")->isEnabled());
}
