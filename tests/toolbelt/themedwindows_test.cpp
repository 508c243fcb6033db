/*
 * Builds themed windows, tip boxes and counting text edits, shows them, and compares their
 * geometry, texts, colours, signals and lifetimes with worked-out values. Windows come from layout
 * text saved to a temporary folder, from the tip window's own factory calls, or from constructors.
 * Qt lays graphics items out on a posted event, so the tests activate a layout by hand before they
 * read positions from it. Windows that may delete themselves are held in a QPointer, and deferred
 * deletes are flushed before that pointer is checked for null.
 */
#include "basethemewindow.h"
#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uistackedcontrol.h"
#include "uitexteditcontrolex.h"
#include "xmluibuilder.h"

#include "tempdir.h"

#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtMath>

#include <gtest/gtest.h>

namespace {

// A window file in a folder of its own, built and shown.
UIBaseWindow* showWindowFile(const testsupport::TempDir& dir, const QByteArray& text)
{
    // The builder reads from a path, so the text has to reach the disk first. The name is fixed: a
    // second call with the same folder replaces the earlier file.
    const std::string path = dir.path() + "/window.xml";
    testsupport::writeFile(path, text.toStdString());
    UIBaseWindow* window = XmlUIBuilder::createFromFile(QString::fromStdString(path), static_cast<UIBaseWindow*>(nullptr));
    // Null goes on to the caller, whose ASSERT_NE ends the test there. That also works through a
    // qobject_cast, which turns null into null.
    if (!window)
        return nullptr;
    window->move(60, 60);
    window->show();
    // After a timeout the window is still handed back, with its layout not forced, so that the
    // caller keeps hold of it and its own checks report what is wrong.
    if (!QTest::qWaitForWindowExposed(window))
        return window;
    // Lays the items out now instead of at the next turn of the event loop, so geometry can be
    // read as soon as this returns.
    window->rootContainter()->layout()->activate();
    return window;
}

// deleteLater() only posts an event, and an ordinary pass over the events may leave it pending.
// Naming the DeferredDelete type with a null receiver delivers it to every object waiting for
// deletion, so a QPointer can be checked right afterwards.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Searches the whole tree below the parent, not just its direct children, and gives null when no
// object has both this name and type T. T appears only in the result, so callers must spell it
// out.
template <typename T>
T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

TEST(BaseThemeWindow, ThemedTitleBarInPlaceOfTheWindowsOwn)
{
    testsupport::TempDir dir;
    // Held in a QPointer because the click at the end deletes the window; the raw pointer taken
    // from it below is not to be used after that.
    QPointer<UIBaseWindow> built = showWindowFile(dir, R"(<ui>
        <BaseThemeWindow fixSize="400,300" windowTitleText="live tip" enableWindowShadow="false"/></ui>)");
    auto* window = qobject_cast<BaseThemeWindow*>(built.data());
    ASSERT_NE(window, nullptr);
    // Through the translation, both as the bar's text and the window title.
    EXPECT_EQ(window->windowTitleText(), QStringLiteral("直播提示"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("直播提示"));
    EXPECT_FALSE(window->titlebar()->isVisible());
    // With the base bar hidden and its height 0, the themed bar can start at y = 0.
    EXPECT_EQ(window->titlebarHeight(), 0);
    EXPECT_EQ(window->systemButtonsHint(), UIWindow::NoButton);

    // The bar takes the top 42 pixels of the 300 and the root container the other 258, both over
    // the full width of 400.
    EXPECT_EQ(window->themedTitleBar()->geometry(), QRectF(0, 0, 400, 42));
    EXPECT_EQ(window->rootContainter()->geometry(), QRectF(0, 42, 400, 258));
    EXPECT_EQ(window->titleBarMargins(), QMargins(8, 0, 0, 0));
    auto* title = child<UILabelControl>(window, "titleLabel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->size().width(), 150);
    EXPECT_EQ(title->textColor(), QColor(255, 122, 35));
    EXPECT_EQ(title->mapToScene(QPointF(0, 0)).x(), 8);
    UIButtonControl* close = window->closeButton();
    ASSERT_NE(close, nullptr);
    // The button ends at the right edge, 370 + 30 = 400, and sits in the middle of the 42 pixel
    // bar: 6 above, 30 for itself, 6 below.
    EXPECT_EQ(QRectF(close->mapToScene(QPointF(0, 0)), close->size()), QRectF(370, 6, 30, 30));
    EXPECT_EQ(close->toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(close->imagePath(), QStringLiteral(":/theme/toolbelt/tipwnd_close_button.png"));

    window->setTitleBarMargins(QMargins(20, 0, 0, 0));
    // Both layouts are run again so that the label's position is read with the new left margin of
    // 20 applied.
    window->rootContainter()->layout()->activate();
    window->themedTitleBar()->layout()->activate();
    EXPECT_EQ(title->mapToScene(QPointF(0, 0)).x(), 20);

    // The close button closes and deletes the window.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(385, 21));
    // The click at (385, 21) hit the centre of the 30 by 30 button at (370, 6). A deletion left to
    // a deferred event is carried out here, before the pointer is read.
    flushDeletes();
    EXPECT_TRUE(built.isNull());
}

TEST(BaseThemeWindow, HideOnCloseKeepsTheWindowAndEndsAModalWait)
{
    // On the heap, since the second close deletes it; a window on the stack would then be
    // destroyed twice.
    auto* window = new BaseThemeWindow;
    QPointer<BaseThemeWindow> guard(window);
    window->resize(300, 200);
    window->setCloseButtonHide(true);
    QSignalSpy hidden(window, &BaseThemeWindow::sigWindowHide);
    // Armed before showModal(), which blocks: the timer fires inside the modal wait, and the close
    // it triggers is what lets the call return.
    QTimer::singleShot(50, window, &BaseThemeWindow::on_closeButton_clicked);
    window->showModal(false, true);  // returns once hidden
    // Flushed although no deletion is expected: a delete posted by mistake would otherwise go
    // unseen and the guard would still look alive.
    flushDeletes();
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(hidden.count(), 1);

    // With hiding switched off the same slot deletes the window and does not report a hide, so the
    // count stays at 1 from the first round. From the flush on, only the guard and the spy may be
    // used.
    window->setCloseButtonHide(false);
    window->show();
    window->on_closeButton_clicked();
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(hidden.count(), 1);
}

TEST(TipMessageWindow, SizedToItsTextWithOneOrTwoButtons)
{
    struct Case {
        QString text1;
        QString text2;
        bool twoButtons;
    };
    // The last case has its longer text in the second line, so a width taken from the first line
    // alone would fail. An empty second text selects the one-line page.
    const Case cases[] = {
        {QStringLiteral("确定要退出吗？"), QString(), false},
        {QStringLiteral("正在直播，不能退出"), QStringLiteral("请先停止直播"), true},
        {QStringLiteral("网络连接已断开，正在尝试重新连接直播服务器，请稍候再试或检查您的网络设置"), QString(), true},
        {QStringLiteral("短"), QStringLiteral("第二行比第一行长得多，窗口跟着它变宽，文字不会被截断"), false},
    };
    for (const Case& c : cases) {
        QPointer<TipMessageWindow> tip = TipMessageWindow::createWindow(nullptr);
        ASSERT_NE(tip, nullptr);
        tip->setEnableWindowShadow(false);
        tip->setContent(c.text1, c.text2, c.twoButtons, QStringLiteral("提示"));
        tip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        tip->rootContainter()->layout()->activate();

        auto* text11 = child<UILabelControl>(tip, "text11");
        ASSERT_NE(text11, nullptr);
        const QFontMetricsF metrics(text11->font());
        // The wider line decides, and an empty second text counts as 0. Rounding up keeps a
        // fraction of a pixel from cutting the text: 120.2 becomes 121. Both lines are measured in
        // the font of text11, so the labels of the two-line page must share it.
        const int width = qCeil(qMax(metrics.horizontalAdvance(c.text1), metrics.horizontalAdvance(c.text2)));
        const std::string name = c.text1.toStdString();
        // The window adds 180 to the text but is never narrower than 350: a text of 100 pixels
        // gives 350, one of 300 gives 480. The height is 194 for one line and for two.
        EXPECT_EQ(tip->size(), QSize(qMax(width + 180, 350), 194)) << name;
        EXPECT_EQ(tip->fixSize(), tip->size()) << name;
        EXPECT_EQ(tip->windowTitleText(), QStringLiteral("提示")) << name;
        auto* stack = child<UIStackedControl>(tip, "textStackedWidget");
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->size().width(), width) << name;
        // Page 0 holds text11 alone; page 1 holds text21 above text22.
        EXPECT_EQ(stack->currentIndex(), c.text2.isEmpty() ? 0 : 1) << name;
        // Every line shows whole.
        if (c.text2.isEmpty()) {
            // shownText() is what the label really draws, so it equals the full text only when
            // nothing was cut out.
            EXPECT_EQ(text11->shownText(), c.text1) << name;
        } else {
            EXPECT_EQ(child<UILabelControl>(tip, "text21")->shownText(), c.text1) << name;
            EXPECT_EQ(child<UILabelControl>(tip, "text22")->shownText(), c.text2) << name;
        }

        auto* ok = child<UIButtonControl>(tip, "okButton");
        auto* cancel = child<UIButtonControl>(tip, "cancelButton");
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text(), QStringLiteral("确定"));
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        // OK in white, Cancel in the grey of a secondary button.
        EXPECT_EQ(ok->textColor().name().toStdString(), QColor(255, 255, 255).name().toStdString()) << name;
        EXPECT_EQ(cancel->textColor().name().toStdString(), QColor(153, 153, 153).name().toStdString()) << name;
        EXPECT_EQ(ok->size().width(), 100) << name;
        EXPECT_EQ(cancel->isVisible(), c.twoButtons) << name;
        const qreal okX = ok->mapToScene(QPointF(0, 0)).x();
        if (c.twoButtons) {
            EXPECT_EQ(cancel->size().width(), 100) << name;
            EXPECT_EQ(cancel->mapToScene(QPointF(0, 0)).x() - (okX + 100), 20) << name;
            // Two buttons of 100 with a gap of 20 span 220, so their middle lies 110 right of OK's
            // left edge; a lone button has it at 50. The tolerance of 1.5 takes up rounding, such
            // as the half pixel of an odd window width.
            EXPECT_NEAR(okX + 110, tip->width() / 2.0, 1.5) << name;  // the pair is centred
        } else {
            EXPECT_NEAR(okX + 50, tip->width() / 2.0, 1.5) << name;
        }
        // Nothing closed this window, so it is deleted by hand before the next case makes its own.
        delete tip;
    }
}

// A text wider than the screen (a long path in it): the window keeps to the
// screen and the text is cut in its middle, its start and its end shown.
TEST(TipMessageWindow, ATextWiderThanTheScreenIsCutInItsMiddle)
{
    const QString start = QStringLiteral("the program cannot start: its data folder /home/");
    const QString end = QStringLiteral("/kx/zolive cannot be made or written (Not a directory)");
    // 48 + 300 + 54 = 402 characters, with the run of one letter in the middle, where the cut
    // should fall, so both telling ends can be recognised afterwards.
    const QString text = start + QString(300, QLatin1Char('d')) + end;
    // Runs once with the long text as the only line and once as the second line under a short one,
    // since the two pages use different labels.
    for (const bool twoLines : {false, true}) {
        SCOPED_TRACE(twoLines);
        QPointer<TipMessageWindow> tip = TipMessageWindow::createWindow(nullptr);
        ASSERT_NE(tip, nullptr);
        tip->setEnableWindowShadow(false);
        tip->setContent(twoLines ? QStringLiteral("提示") : text, twoLines ? text : QString(), false,
                        QStringLiteral("提示"));
        tip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        tip->rootContainter()->layout()->activate();
        const QRect screen = tip->screen()->availableGeometry();
        EXPECT_LE(tip->width(), screen.width());
        auto* line = child<UILabelControl>(tip, twoLines ? "text22" : "text11");
        ASSERT_NE(line, nullptr);
        const QString shown = line->shownText();
        // Only 20 characters at each end are compared, because where the cut falls depends on the
        // font and the width of the screen.
        EXPECT_TRUE(shown.startsWith(start.left(20))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(end.right(20))) << shown.toStdString();
        // U+2026 is the ellipsis put where the middle was taken out.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Measured again in the label's own font: the shortened text has to fit the stack around
        // it, or it would be clipped at the edge as well.
        EXPECT_LE(qCeil(QFontMetricsF(line->font()).horizontalAdvance(shown)),
                  child<UIStackedControl>(tip, "textStackedWidget")->size().width());
        delete tip;
    }
}

TEST(TipMessageWindow, ButtonsTellAndCloseTheWindow)
{
    struct Case {
        const char* button;
        bool ok;
    };
    for (const Case& c : {Case{"okButton", true}, Case{"cancelButton", false}}) {
        // pop() shows the window itself and makes it window modal, so no show() follows.
        QPointer<TipMessageWindow> tip = TipMessageWindow::pop(QStringLiteral("要开始直播吗？"), QString(), true, nullptr,
                                                               QStringLiteral("直播提示"));
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(tip->testAttribute(Qt::WA_QuitOnClose));
        QSignalSpy okClicked(tip.data(), &TipMessageWindow::sigOkClicked);
        QSignalSpy cancelClicked(tip.data(), &TipMessageWindow::sigCancelClicked);
        // The window is still there when the signal arrives.
        bool aliveAtSignal = false;
        // Both signals have the same signature, so one expression can choose between them. The tip
        // is also the context object, which ends the connection when the tip is destroyed; the
        // captured locals outlive it within this pass of the loop.
        QObject::connect(tip, c.ok ? &TipMessageWindow::sigOkClicked : &TipMessageWindow::sigCancelClicked, tip,
                         [&] { aliveAtSignal = tip && tip->isVisible(); });
        auto* button = child<UIButtonControl>(tip, c.button);
        ASSERT_NE(button, nullptr);
        tip->rootContainter()->layout()->activate();
        // The click needs window coordinates, so the button's centre is mapped to the scene, after
        // the layout has run and the button has its final place.
        const QPointF centre = button->mapToScene(QPointF(button->size().width() / 2, button->size().height() / 2));
        QTest::mouseClick(tip->windowHandle(), Qt::LeftButton, {}, centre.toPoint());
        // mouseClick() delivers its events before it returns, so the counts are final here, while
        // the deletion still waits for the flush below.
        EXPECT_EQ(okClicked.count(), c.ok ? 1 : 0) << c.button;
        EXPECT_EQ(cancelClicked.count(), c.ok ? 0 : 1) << c.button;
        EXPECT_TRUE(aliveAtSignal) << c.button;
        flushDeletes();
        EXPECT_TRUE(tip.isNull()) << c.button;
    }
}

TEST(TipMessageWindow, PopCentresOnItsParentOrTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPointer<TipMessageWindow> alone = TipMessageWindow::pop(QStringLiteral("提示"), QString(), false, nullptr, QString());
    ASSERT_NE(alone, nullptr);
    // Centred on the whole screen, not on the area left free by panels. On a screen of 1920 by
    // 1080 at the origin this gives (785, 443).
    EXPECT_EQ(alone->pos(), QPoint(screen.x() + (screen.width() - 350) / 2, screen.y() + (screen.height() - 194) / 2));
    EXPECT_FALSE(child<UIButtonControl>(alone, "cancelButton")->isVisible());
    delete alone;

    UIWindow owner;
    // The owner lives on the stack, so closing it must not delete it.
    owner.setAttribute(Qt::WA_DeleteOnClose, false);
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    QPointer<TipMessageWindow> tip = TipMessageWindow::pop(QStringLiteral("提示"), QString(), false, &owner, QString());
    ASSERT_NE(tip, nullptr);
    // Half of what the owner has to spare on each side: 100 + 125 = 225 and 80 + 103 = 183.
    EXPECT_EQ(tip->geometry(), QRect(100 + (600 - 350) / 2, 80 + (400 - 194) / 2, 350, 194));
    // A window of its parent: it goes with it.
    EXPECT_EQ(tip->parentWidget(), &owner);
    EXPECT_TRUE(tip->isWindow());

    // Button texts and pictures can change; an empty Cancel text means one button.
    tip->setButtonText(QStringLiteral("好的"), QStringLiteral("算了"));
    // The tip was opened with one button; a Cancel text that is not empty brings the second one
    // back.
    EXPECT_TRUE(child<UIButtonControl>(tip, "cancelButton")->isVisible());
    EXPECT_EQ(child<UIButtonControl>(tip, "okButton")->text(), QStringLiteral("好的"));
    tip->setButtonText(QStringLiteral("好的"), QString());
    EXPECT_FALSE(child<UIButtonControl>(tip, "cancelButton")->isVisible());
    tip->setButtonImagePath(QStringLiteral(":/theme/toolbelt/cancel_button_frame.png"),
                            QStringLiteral(":/theme/toolbelt/ok_button_frame.png"));
    // The first path goes to OK, even though the picture used here is named for Cancel.
    EXPECT_EQ(child<UIButtonControl>(tip, "okButton")->imagePath(),
              QStringLiteral(":/theme/toolbelt/cancel_button_frame.png"));
    tip->setTitle(QStringLiteral("标题"));
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("标题"));
}

TEST(UITextEditControlEx, CounterAboveTheTopRight)
{
    UIBaseWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setEnableWindowShadow(false);
    window.resize(500, 420);
    // The edit is a plain child of a holder and not an item of the root layout, which would
    // override the geometry set on it below.
    auto* holder = new UIControl(window.rootContainter());
    window.rootContainter()->addItem(holder);
    auto* edit = new UITextEditControlEx(holder);
    edit->setGeometry(100, 300, 250, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.rootContainter()->layout()->activate();

    // Made in code: no counter until asked for.
    EXPECT_EQ(edit->textInfoLabel(), nullptr);
    edit->setMaxLength(200);
    edit->setEnableTextInfo(true);
    edit->setPlainText(QStringLiteral("hello"));
    // Watched by a QPointer because switching the counter off at the end deletes the label.
    QPointer<QLabel> label = edit->textInfoLabel();
    ASSERT_NE(label, nullptr);
    // The label is a widget of the window and not an item inside the control, so its geometry is
    // in window coordinates and can lie above the control's top edge.
    EXPECT_EQ(label->parentWidget(), &window);
    EXPECT_EQ(label->text(), QStringLiteral("<p align=\"right\"><font color=\"#ff7a24\">5</font>"
                                            "<font color=\"#999999\">/200</font></p>"));
    EXPECT_EQ(label->font().pixelSize(), 12);
    // Setting the position it already has would change nothing, so a pixel off and back makes two
    // real moves before the label is measured.
    edit->setPos(100, 301);
    edit->setPos(100, 300);
    // The label starts 82 left of the control's right edge, 100 + 250 - 82 = 268, and ends 6 above
    // its top: 300 - 6 - 14 = 280.
    EXPECT_EQ(label->geometry(), QRect(268, 280, 80, 14));
    EXPECT_TRUE(label->isVisible());
    edit->setTextInfoSpace(10);
    // The new space of 10 replaces the 6: 300 - 10 - 14 = 276.
    EXPECT_EQ(label->geometry(), QRect(268, 276, 80, 14));
    // It follows the right edge when the control widens.
    edit->resize(300, 60);
    EXPECT_EQ(label->geometry(), QRect(318, 276, 80, 14));

    // Typing counts at each change and stops at the maximum.
    edit->setMaxLength(8);
    edit->setFocus();
    auto* editor = window.findChild<QTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // setPlainText() leaves the cursor at the start, so without this move the letters would land
    // in front of "hello".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("abcdef"));
    // Five letters are there and three more fit under the maximum of 8, so "def" is dropped.
    EXPECT_EQ(edit->plainText(), QStringLiteral("helloabc"));
    EXPECT_TRUE(label->text().contains(QStringLiteral(">8</font>")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("/8</font>")));

    // Being a separate widget, the label is not hidden along with the control by Qt; the control
    // has to pass its visibility on.
    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->show();
    EXPECT_TRUE(label->isVisible());
    edit->setEnableTextInfo(false);
    // Gone at once: no flush is needed here, unlike with the closed windows.
    EXPECT_TRUE(label.isNull());
    EXPECT_EQ(edit->textInfoLabel(), nullptr);
}

TEST(UITextEditControlEx, FromALayoutFileItCountsAtOnce)
{
    testsupport::TempDir dir;
    QPointer<UIBaseWindow> window = showWindowFile(dir, R"(<ui>
        <UIBaseWindow fixSize="400,300" enableWindowShadow="false">
          <UIControl layout="VBox" margins="20,40,20,20">
            <UITextEditControlEx objectName="title" fixHeight="80" plainText="今晚一起打游戏"/>
            <UIControl/>
          </UIControl>
        </UIBaseWindow></ui>)");
    ASSERT_NE(window, nullptr);
    auto* edit = child<UITextEditControlEx>(window, "title");
    ASSERT_NE(edit, nullptr);
    // Nobody called setEnableTextInfo() here: a control made from a layout file has its counter
    // from the start.
    QLabel* label = edit->textInfoLabel();
    ASSERT_NE(label, nullptr);
    // No maximum: the count alone.
    EXPECT_EQ(label->text(), QStringLiteral("<p align=\"right\"><font color=\"#ff7a24\">7</font></p>"));
    // The margins leave 400 - 20 - 20 = 360 for the control, whose top is at 40. That puts the
    // label at (298, 20).
    EXPECT_EQ(label->geometry(), QRect(20 + 360 - 82, 40 - 14 - 6, 80, 14));
    EXPECT_TRUE(label->isVisible());
    delete window;
}
