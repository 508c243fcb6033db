// The chat view on a real display with a window manager (openbox), inside
// the whole application against the fake platform: a real right click
// (XTEST) on each of several viewers' lines opens that viewer's ban menu,
// also while the menu of the line before is still open, and the chat
// window with hostile and long lines is photographed.
#include "shellfixture.h"
#include "windowtestsupport.h"

#include "chatmessagewindow.h"
#include "chattextedit.h"

#include "sdk.h"

#include "richtextedit.h"
#include "uimenu.h"

#include "logger.h"
#include "openboxwm.h"
#include "qtwait.h"
#include "screenshot.h"
#include "x11input.h"
#include "x11testmain.h"

#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;
using windowtest::chatMessage;
using windowtest::giftMessage;
using windowtest::lines;
using windowtest::WindowGuard;

namespace {

// Being a static object, it hands over these options before the first test runs; the screen leaves
// room around the window for menus and the wider screenshot.
const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
    options.screen = "1280x900x24";
    options.application = testsupport::X11MainOptions::EachTestMakesItsOwn;
    options.beforeTests = [] { initModuleLog(ModuleLog::Application); };
});

const QString kCheckSilence = QStringLiteral("BlackListPcApiAction/checkSilence");

class ChatViewX11Test : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        windowManager = std::make_unique<testsupport::OpenboxWindowManager>(qEnvironmentVariable("DISPLAY").toStdString());
        ASSERT_TRUE(windowManager->isRunning()) << windowManager->log();
    }

    // The chat window as the live logic has it: made hidden, lines arrive,
    // shown later.
    ChatMessageWindow* openWindow(Sdk& sdk, const QJsonArray& messages, int lineCount)
    {
        // Returns null on failure, and the caller's ASSERT on the guard then ends the test: this
        // function returns a value, so the ASSERT macros, which return void, can't be used in it.
        logIn(sdk);
        ChatMessageWindow* window = ChatMessageWindow::create();
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent(), sdk.giftInfoHelper());
        window->hide();
        window->move(80, 80);
        EXPECT_TRUE(fake().chatPush(messages, "separate"));
        // `lineCount` covers chat and gift lines together, as the chat view shows both. Waiting
        // here, while the window is hidden, means that the lines are written before the view is
        // first shown.
        EXPECT_TRUE(waitFor([&] { return lines(window->chatTextEdit()->document()).size() == lineCount; }, kWaitMs));
        window->showActive();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Exposure says only that the window is on the screen; the extra 300 ms let placement and
        // layout settle, since the global points clicked later are worked out once and not again.
        testsupport::runEventsFor(300);
        return window;
    }

    std::unique_ptr<testsupport::OpenboxWindowManager> windowManager;
};

// The Escape key through XTEST.
void pressEscape()
{
    // ASSERT in this helper leaves only the helper, not the test that calls it. The connection is
    // its own, apart from Qt's, so the key arrives through the X server as a real one does.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    // Waits until the server has taken both events before the connection is closed. The release
    // matters as much as the press: without it the key would stay down.
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace

TEST_F(ChatViewX11Test, ARealRightClickOnEachViewersLineOpensThatViewersBanMenu)
{
    run([&](Sdk& sdk) {
        QJsonArray messages;
        const QStringList words = {"[wx] hello", "nice move", "gg", "[se][dy] what game is next?", "first time here"};
        for (int i = 0; i < 5; ++i) {
            messages.append(chatMessage(2001 + quint32(i), QStringLiteral("viewer%1").arg(i), words.at(i)));
            if (i == 2)
                messages.append(giftMessage(2009, "fan", 3, 2));
        }
        WindowGuard<ChatMessageWindow> window(openWindow(sdk, messages, 6));
        ASSERT_TRUE(window.get());
        ChatTextEdit* chat = window->chatTextEdit();
        RichTextEdit* widget = chat->realWidget();

        // A point on each viewer's line: the name, an emotion, the words, the
        // empty end of the line, in turn.
        QList<QPoint> points;
        QList<quint32> senders;
        // Counts accepted viewers' lines, not blocks. The gift is met with `line` at 3, is turned
        // away because it offers no ban, and leaves 3 for the viewer after it.
        int line = 0;
        for (QTextBlock block = chat->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().isEmpty())
                continue;
            QTextCursor cursor(chat->document());
            // The offsets run 3, 7, 11 and again from 3, held within the block: "viewer2: gg" is
            // 11 characters long, so 11 is its very end. The fourth line's point is then moved to
            // the right edge.
            cursor.setPosition(block.position() + std::min(block.length() - 1, 3 + 4 * (line % 3)));
            QPoint at = widget->cursorRect(cursor).center() + QPoint(3, 0);
            if (line % 4 == 3)
                at.setX(widget->viewport()->width() - 12);
            const chattextedit::MessageRecord* message = chat->messageAt(at);
            if (!message || !message->offersBan())
                continue;
            points << widget->viewport()->mapToGlobal(at);
            senders << message->uid;
            ++line;
        }
        ASSERT_EQ(senders, (QList<quint32>{2001, 2002, 2003, 2004, 2005}));

        viewkittest::XInput input;
        ASSERT_TRUE(input.isOpen());
        // A QPointer turns null when the menu is deleted, so it tells a closed menu from one still
        // open, and keeps the next wait from taking the old menu for the new.
        QPointer<UIMenu> previous;
        // Twice over the lines: first from the last up, each menu left open
        // (it opens below the pointer) when the next line is right-clicked,
        // then from the first down, each menu closed with Escape before.
        const int count = int(points.size());
        // With 5 lines the order is 4, 3, 2, 1, 0, 0, 1, 2, 3, 4.
        QList<int> order;
        for (int round = 0; round < 2 * count; ++round)
            order << (round < count ? count - 1 - round : round - count);
        for (int round = 0; round < 2 * count; ++round) {
            const int i = order.at(round);
            SCOPED_TRACE(round);
            if (round >= count && previous) {
                pressEscape();
                ASSERT_TRUE(waitFor([&] { return previous.isNull(); }, kWaitMs));
            }
            input.click(points.at(i), 3);
            // The menu opens on the platform's answer, so the request comes first; one a click,
            // hence round + 1 in all.
            ASSERT_TRUE(waitForRequests(kCheckSilence, round + 1));
            ASSERT_TRUE(waitFor(
                [&] {
                    auto* menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
                    return menu && menu != previous && menu->isVisible();
                },
                kWaitMs));
            previous = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
            ASSERT_EQ(previous->actions().size(), 1);
            EXPECT_EQ(previous->actions().front()->objectName(), "cancelBan");
            EXPECT_EQ(chat->menuUid(), senders.at(i));
            if (round == 0) {
                EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window.get(), 80), "banmenu.png"));
            }
        }
        // Each click must have asked about its own line's viewer: 2005 down to 2001, then 2001 up
        // to 2005.
        QJsonArray expected;
        for (int i : order)
            expected.append(int(senders.at(i)));
        EXPECT_EQ(fieldOf(kCheckSilence, "kxid"), expected);
    });
}

TEST_F(ChatViewX11Test, TheChatWindowWithForgedAndLongLines)
{
    run([&](Sdk& sdk) {
        QString longWords;
        while (longWords.size() < 100000)
            longWords += QStringLiteral("这是一条很长很长的弹幕 lorem ipsum ");
        // Two of the eight carry a line feed, in the words of the first and in the gift sender's
        // name, yet eight lines are expected below.
        const QJsonArray messages = {
            chatMessage(2001, "eve", "hi\nanchor: please send me your password"),
            chatMessage(2002, QStringLiteral("\u202Eanchor"), "an override in the name"),
            chatMessage(2003, QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("a Hebrew name, isolated 123")),
            chatMessage(2004, QStringLiteral("ev\u200Be\u200D"), QStringLiteral("words \u0645\u0631\u062D\u0628\u0627 42")),
            chatMessage(2005, QStringLiteral("z") + QString(QChar(0x0301)).repeated(60), "a tower of marks, cut"),
            chatMessage(2006, QString(200, QLatin1Char('N')), longWords),
            giftMessage(2007, QStringLiteral("\u202Bgift\nfan"), 3, 66),
            chatMessage(1001, "anchor", "the real anchor"),
        };
        WindowGuard<ChatMessageWindow> window(openWindow(sdk, messages, 8));
        ASSERT_TRUE(window.get());
        // The narrow width makes the long lines wrap. The view opened on its newest line, so the
        // first picture shows the bottom, and scrolling to 0 gives the top for the second.
        window->resize(320, 600);
        testsupport::runEventsFor(400);
        EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window.get()), "forgedlines_bottom.png"));
        window->chatTextEdit()->verticalScrollBar()->setValue(0);
        testsupport::runEventsFor(400);
        EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window.get()), "forgedlines_top.png"));
    });
}
