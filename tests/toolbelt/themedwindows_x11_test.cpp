/*
 * Drives a themed window and a tip box on a live X server, with clicks and key presses that pass
 * through the server instead of being posted to the widgets. A layout file gives the window; its
 * edit is clicked and typed into up to its maximum, then a tip is popped over it and confirmed,
 * and last the window is closed by its own button. Since events arrive asynchronously, each stage
 * waits for a condition or runs the event loop for a while before it checks results. Two
 * screenshots are saved on the way.
 */
#include "basethemewindow.h"
#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uitexteditcontrolex.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "screenshot.h"
#include "testpaths.h"
#include "x11input.h"

#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using viewkittest::XInput;

namespace {

// The longest wait for a single condition, in milliseconds; waits end earlier once the condition
// holds.
constexpr int kWaitMs = 3000;

// Letters typed on the X server's keyboard, as a user types them.
void typeOnKeyboard(const char* letters)
{
    // A connection of its own, apart from Qt's, so the keys reach the window by way of the server
    // and its input focus.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const char* letter = letters; *letter; ++letter) {
        // A keysym is looked up by name, and for a plain letter the name is the letter itself. No
        // Shift is pressed, so lower case is what can be typed.
        const char name[2] = {*letter, 0};
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        // Pushes the press and release to the server; the short run of the event loop after it
        // lets the window take each letter before the next is sent.
        XSync(display, False);
        testsupport::runEventsFor(20);
    }
    XCloseDisplay(display);
    testsupport::runEventsFor(100);
}

QPoint globalCentre(const UIControl* control)
{
    return control->mapToGlobal(QPoint(int(control->size().width()) / 2, int(control->size().height()) / 2));
}

} // namespace

TEST(ThemedWindowsX11, CountingEditAndTipWindowOnARealDisplay)
{
    // The XTest input reaches only windows of an X server, so another Qt platform ends the test
    // here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XInput input;
    ASSERT_TRUE(input.isOpen());
    const QString file = QString::fromStdString(testsupport::sourceDir()) + "/tests/toolbelt/data/livetitlewindow.xml";
    QPointer<BaseThemeWindow> window =
        qobject_cast<BaseThemeWindow*>(XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr)));
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<UITextEditControlEx*>(QStringLiteral("liveTitle"));
    ASSERT_NE(edit, nullptr);
    edit->setMaxLength(20);
    window->move(140, 100);
    window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window->windowHandle()->isExposed(); }, kWaitMs));
    window->activateWindow();
    // Keys go to the window that holds the focus, so typing must wait until this one is active.
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isActiveWindow(); }, kWaitMs));
    window->rootContainter()->layout()->activate();
    testsupport::runEventsFor(150);
    EXPECT_EQ(window->windowTitleText(), QStringLiteral("直播提示"));

    // Typing on the keyboard counts, and stops at the maximum.
    QLabel* counter = edit->textInfoLabel();
    ASSERT_NE(counter, nullptr);
    // Clicks near the lower right corner, beyond the text, so that typing goes on after its last
    // character.
    input.click(edit->mapToGlobal(QPoint(edit->width() - 20, edit->height() - 20)));
    ASSERT_TRUE(edit->hasFocus());
    typeOnKeyboard("abc");
    EXPECT_EQ(edit->plainText(), QStringLiteral("今晚一起打游戏abc"));
    // Seven characters from the layout file and three typed make 10.
    EXPECT_TRUE(counter->text().contains(QStringLiteral(">10</font>")));
    typeOnKeyboard("defghijklmnopq");
    EXPECT_EQ(edit->plainText().size(), 20);
    // Ten places are left for the 14 letters from d to q, so typing ends at m: 7 + 13 = 20.
    EXPECT_EQ(edit->plainText(), QStringLiteral("今晚一起打游戏abcdefghijklm"));
    EXPECT_TRUE(counter->text().contains(QStringLiteral(">20</font><font color=\"#999999\">/20</font>")));
    EXPECT_TRUE(counter->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The label ends 6 pixels
    // above the edit.
    EXPECT_EQ(counter->geometry().bottom() + 1, int(edit->mapToScene(QPointF(0, 0)).y()) - 6);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window), "livetitlewindow.png"));

    // A tip over it, centred on it, with two lines and two buttons.
    QPointer<TipMessageWindow> tip =
        TipMessageWindow::pop(QStringLiteral("正在直播中，现在退出会中断直播。"), QStringLiteral("确定要退出吗？"), true,
                              window, QStringLiteral("直播提示"));
    ASSERT_NE(tip, nullptr);
    // A widget has no window handle before it is first realised, so that is checked before its
    // exposure.
    ASSERT_TRUE(testsupport::waitFor([&] { return tip->windowHandle() && tip->windowHandle()->isExposed(); }, kWaitMs));
    tip->rootContainter()->layout()->activate();
    testsupport::runEventsFor(200);
    EXPECT_EQ(tip->geometry().center(), window->geometry().center());
    auto* line1 = tip->findChild<UILabelControl*>(QStringLiteral("text21"));
    auto* line2 = tip->findChild<UILabelControl*>(QStringLiteral("text22"));
    ASSERT_TRUE(line1 && line2);
    EXPECT_EQ(line1->shownText(), line1->text());
    EXPECT_EQ(line2->shownText(), line2->text());
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window), "tipmessagewindow.png"));

    // OK tells, then the tip is gone.
    QSignalSpy ok(tip.data(), &TipMessageWindow::sigOkClicked);
    auto* okButton = tip->findChild<UIButtonControl*>(QStringLiteral("okButton"));
    ASSERT_NE(okButton, nullptr);
    input.click(globalCentre(okButton));
    EXPECT_EQ(ok.count(), 1);
    // The signal comes while the tip still exists; its deletion follows from the event loop, so it
    // is waited for.
    EXPECT_TRUE(testsupport::waitFor([&] { return tip.isNull(); }, kWaitMs));

    // The themed close button closes the window.
    input.click(globalCentre(window->closeButton()));
    EXPECT_TRUE(testsupport::waitFor([&] { return window.isNull(); }, kWaitMs));
}
