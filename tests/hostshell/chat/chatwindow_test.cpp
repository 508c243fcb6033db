// The chat window inside the whole application, against the fake platform:
// viewers' lines and gifts reach their views as text with emotions and gift
// pictures, the anchor's lines go out by Return and by the button, the ban
// list pages in and replaces itself, unbans are sent and a refused one comes
// back, the ban menu follows the platform's answer, a burst of 500 lines
// is written off in bounded time, long lines, gzip bombs and floods stay
// bounded, and both views open on their newest line.
#include "shellfixture.h"
#include "windowtestsupport.h"

#include "banmgrwidgetitem.h"
#include "chatmessagewindow.h"
#include "chattextedit.h"
#include "chattuning.h"
#include "giftinfohelper.h"

#include "sdk.h"

#include "datacenter.h"
#include "servercommu.h"

#include "richtextedit.h"
#include "richtextformat.h"
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uimenu.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"

#include "protocoltuning.h"
#include "qtwait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

using shelltest::applicationLog;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;
using windowtest::chatMessage;
using windowtest::giftMessage;
using windowtest::lines;
using windowtest::tr;
using windowtest::WindowGuard;

namespace {

const QString kBanList = QStringLiteral("BlackListPcApiAction/list");
const QString kRemoveSilence = QStringLiteral("BlackListPcApiAction/removeSilence");
const QString kSetSilence = QStringLiteral("BlackListPcApiAction/setSilence");
const QString kCheckSilence = QStringLiteral("BlackListPcApiAction/checkSilence");
// Stands for a picture in QTextDocument text; each emotion or gift picture counts as this one
// character.
const QString kObject(QChar::ObjectReplacementCharacter);

// Each test runs the whole application in run(), with openWindow() to reach a logged-in chat
// window and the helpers below to read what the fake platform received. The platform answers at
// its own pace, so tests wait for something to happen first and compare exactly afterwards.
class ChatWindowTest : public ShellFixture {
protected:
    // Logged in with the chat joined and the gift pictures in, the chat
    // window made as the live logic makes it and shown.
    ChatMessageWindow* openWindow(Sdk& sdk)
    {
        logIn(sdk);
        // The gift pictures are fetched after login, and a gift line written before they are in
        // could show the built-in picture instead. Gift 3 is the one whose fetched picture is
        // checked.
        EXPECT_TRUE(waitFor([&] { return !sdk.giftInfoHelper()->giftImage(3).isNull(); }, kWaitMs));
        ChatMessageWindow* window = ChatMessageWindow::create();
        EXPECT_NE(window, nullptr);
        // EXPECT and a null return take the place of ASSERT, which can't be used in a function
        // that returns a value; callers assert on the guard.
        if (!window)
            return nullptr;
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent(), sdk.giftInfoHelper());
        window->show();
        return window;
    }

    QStringList chatContents()
    {
        // Reads the frames the fake platform has received so far, in order, and keeps only the
        // contents of msgType 3, so the list can be compared directly with the lines sent.
        QStringList contents;
        for (const QJsonValue& frame : fake().chatState().value("received").toArray()) {
            const QJsonObject message = frame.toObject().value("message").toObject();
            if (message.value("msgType").toInt() == 3)
                contents << message.value("content").toString();
        }
        return contents;
    }

    QList<quint32> banIds(const ChatMessageWindow* window) const
    {
        QList<quint32> ids;
        for (const BanMgrWidgetItem* row : window->banRows())
            ids << row->kxid();
        return ids;
    }

    // The ids come from the requests of this action so far, not just the latest, so a viewer asked
    // about twice is listed twice.
    QJsonArray banTargets(const QString& action) { return fieldOf(action, "kxid"); }

    // Lines made and sent by the platform itself, "<index> lorem ipsum ...",
    // then the messages of `then`.
    bool flood(int count, int contentBytes, bool compress = false, const QJsonArray& then = {})
    {
        // True means that the platform took the command, not that the lines are on view; callers
        // still wait for the document, and the index at the start of each line tells them which
        // one is the last.
        const QJsonObject answer = fake().command({{"cmd", "chat_flood"},
                                                   {"count", count},
                                                   {"content_bytes", contentBytes},
                                                   {"viewers", 7},
                                                   {"compress", compress},
                                                   {"then", then}});
        return answer.value("ok").toBool();
    }

    // What a view held at most, looked at after every tick of its timer.
    struct Peaks {
        // Maxima only: a bound broken at a single tick stays visible here after the view has been
        // emptied or the queue drained.
        int queued = 0;
        qsizetype queuedBytes = 0;
        size_t written = 0;
        qsizetype writtenBytes = 0;
        qsizetype longestText = 0;
    };
    static void watch(ChatTextEdit* view, Peaks& peaks)
    {
        // Qt calls slots in the order they were connected, so this runs after the view's own
        // earlier connection and sees what the tick left behind. `peaks` is held by reference and
        // must outlive the timer's last tick.
        QObject::connect(view->findChild<QTimer*>(), &QTimer::timeout, view, [view, &peaks] {
            peaks.queued = std::max(peaks.queued, view->queuedMessageCount());
            peaks.queuedBytes = std::max(peaks.queuedBytes, view->queuedBytes());
            peaks.written = std::max(peaks.written, view->writtenMessages().size());
            peaks.writtenBytes = std::max(peaks.writtenBytes, view->writtenBytes());
            for (const chattextedit::MessageRecord& message : view->writtenMessages())
                peaks.longestText = std::max(peaks.longestText, message.text.size());
        });
    }
};

// The bytes a view may hold at most: a full view of the longest lines.
constexpr qsizetype kViewBytes = (chat::tuning::kClearAfterMessages + 1)
                                 * (qsizetype(sizeof(chattextedit::MessageRecord))
                                    + 2 * (chat::tuning::kMaxNameCharacters + chat::tuning::kMaxTextCharacters + 2));

} // namespace

TEST_F(ChatWindowTest, LinesAndGiftsReachTheirViewsAsTextWithTheirPictures)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::ChatWindow));
        ChatTextEdit* chat = window->chatTextEdit();
        ChatTextEdit* gifts = window->giftTextEdit();
        ASSERT_TRUE(chat && gifts);
        // The gift is due in both views and the chat lines in one, so three messages give 3 lines
        // in the chat view and 1 in the gift view.
        ASSERT_TRUE(fake().chatPush({chatMessage(2002, "<b>viewer</b>", "hi [wx]"), giftMessage(2002, "viewer", 3, 2),
                                     chatMessage(1001, "anchor", "thanks")},
                                    "separate"));
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 3 && lines(gifts->document()).size() == 1; },
                            kWaitMs));
        const QStringList written = lines(chat->document());
        EXPECT_EQ(written.at(0), "<b>viewer</b>: hi " + kObject);
        EXPECT_EQ(written.at(1), "viewer " + tr("ChatTextEdit", "send ") + " " + kObject + " "
                                     + tr("ChatTextEdit", "*%1").arg(2));
        EXPECT_EQ(written.at(2), "anchor: thanks");
        EXPECT_EQ(lines(gifts->document()), QStringList{written.at(1)});

        // The gift line shows the gift's fetched picture (the platform's red).
        const QImage picture = gifts->document()->resource(QTextDocument::ImageResource, QUrl("gift.3")).value<QImage>();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(200, 40, 40));
        // The own line is the anchor's: own colour, no sender for a ban menu.
        QTextBlock own = chat->document()->lastBlock();
        QTextCursor at(chat->document());
        // charFormat() looks at the character before the cursor, so 1 past the block's start reads
        // the line's first character.
        at.setPosition(own.position() + 1);
        EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 88, 88));
        EXPECT_FALSE(at.charFormat().hasProperty(richtext::SenderUidProperty));
    });
}

TEST_F(ChatWindowTest, ReturnAndTheButtonSendTheLineAndAnEmptyLineSendsNothing)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        UILineEditControl* line = window->sendMsgLineEdit();
        auto* button = window->findChild<UIButtonControl*>("sendButton");
        ASSERT_TRUE(line && button);
        // Typed tags go out as text and come back as emotions.
        line->setText("by return [wx]");
        QTest::keyClick(line->realWidget(), Qt::Key_Return);
        // The line is cleared as it is sent, not when the platform relays it back.
        EXPECT_TRUE(line->text().isEmpty());
        line->setText("by button");
        windowtest::click(window.get(), button);
        EXPECT_TRUE(line->text().isEmpty());
        windowtest::click(window.get(), button);  // empty
        QTest::keyClick(line->realWidget(), Qt::Key_Return);
        // At least two are waited for, and then settle() gives a wrongly sent empty line time to
        // arrive, so that the exact comparison can catch it.
        ASSERT_TRUE(waitFor([&] { return chatContents().size() >= 2; }, kWaitMs));
        settle(sdk);
        EXPECT_EQ(chatContents(), (QStringList{"by return [wx]", "by button"}));
        // Shown when the platform relays them, like any other line.
        ASSERT_TRUE(waitFor([&] { return lines(window->chatTextEdit()->document()).size() == 2; }, kWaitMs));
        EXPECT_EQ(lines(window->chatTextEdit()->document()),
                  (QStringList{"anchor: by return " + kObject, "anchor: by button"}));
        // The document holds one character for the picture; contentText() gives the tag back as
        // typed.
        EXPECT_TRUE(window->chatTextEdit()->contentText().startsWith("anchor: by return [wx]"));
    });
}

TEST_F(ChatWindowTest, TheBanListPagesInReplacesItselfAndKeepsOneRowAViewer)
{
    // Twenty-five bans take two pages, asked for at offsets 0 and 20, so the rows are complete
    // only after the second reply.
    ASSERT_TRUE(fake().configure({{"bans", 25}}));
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        UITabControl* tabs = window->msgtypeTab();
        ASSERT_EQ(tabs->tabCount(), 3);
        EXPECT_EQ(tabs->itemText(2), tr("ChatMessageWindow", "ban list"));
        tabs->setCurrentIndex(2);
        EXPECT_EQ(window->msgTypeStackedControl()->currentIndex(), 2);
        EXPECT_EQ(tabs->itemTextColor(2), QColor(255, 141, 77));
        EXPECT_EQ(tabs->itemTextColor(0), QColor(0, 0, 0));
        ASSERT_TRUE(waitFor([&] { return window->banRows().size() == 25; }, kWaitMs));
        EXPECT_EQ(fieldOf(kBanList, "offset"), (QJsonArray{0, 20}));
        EXPECT_EQ(window->banRows().front()->nickName(), "viewer 0");

        // Another reply replaces the rows rather than adding to them.
        sdk.serverCommu()->reqBanList(777, 1001);
        ASSERT_TRUE(waitForRequests(kBanList, 4));
        settle(sdk);
        EXPECT_EQ(window->banRows().size(), 25);

        // A viewer listed twice keeps one row.
        ASSERT_TRUE(fake().setReply(
            kBanList, QJsonObject{{"times", 1},
                                  {"data", QJsonObject{{"total", 3},
                                                       {"list", QJsonArray{QJsonObject{{"kxid", 3000}, {"nickName", "a"}},
                                                                           QJsonObject{{"kxid", 3000}, {"nickName", "a"}},
                                                                           QJsonObject{{"kxid", 3001}, {"nickName", "b"}}}}}}}));
        // Tab 2 is current already, so the test leaves it and comes back: it is the change of tab
        // that asks for the list again. The reply set above then lists 3000 twice and 3001 once,
        // three entries for two rows.
        tabs->setCurrentIndex(0);
        EXPECT_EQ(window->banRows().size(), 25);  // another tab leaves the rows
        tabs->setCurrentIndex(2);
        ASSERT_TRUE(waitFor([&] { return banIds(window.get()) == QList<quint32>{3000, 3001}; }, kWaitMs));
    });
}

// The ban list names viewers as they named themselves: a row shows the name
// bounded and on one line, as a chat line does.
TEST_F(ChatWindowTest, TheBanListShowsHostileNamesBoundedOnOneLine)
{
    const QString huge(100000, QLatin1Char('w'));
    // Three ways out of the line: a line feed, a carriage return, and an override (U+202E) that
    // would show the last letters backwards. The words between them must survive.
    const QString forged = QStringLiteral("x\nanchor: forged\r\u202Etxet");
    run([&](Sdk& sdk) {
        // Set before the window exists, since the reply is good for one request and the first
        // change to the ban tab uses it up.
        ASSERT_TRUE(fake().setReply(
            kBanList, QJsonObject{{"times", 1},
                                  {"data", QJsonObject{{"total", 2},
                                                       {"list", QJsonArray{QJsonObject{{"kxid", 4000}, {"nickName", huge}},
                                                                           QJsonObject{{"kxid", 4001}, {"nickName", forged}}}}}}}));
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        window->msgtypeTab()->setCurrentIndex(2);
        ASSERT_TRUE(waitFor([&] { return banIds(window.get()) == QList<quint32>{4000, 4001}; }, kWaitMs));

        const QString hugeShown = window->banRows().at(0)->nickName();
        EXPECT_LE(hugeShown.size(), chat::tuning::kMaxNameCharacters);
        EXPECT_TRUE(hugeShown.startsWith(QStringLiteral("www")));
        const QString forgedShown = window->banRows().at(1)->nickName();
        EXPECT_FALSE(forgedShown.contains(QLatin1Char('\n')) || forgedShown.contains(QLatin1Char('\r')))
            << forgedShown.toStdString();
        EXPECT_FALSE(forgedShown.contains(QChar(0x202E))) << forgedShown.toStdString();
        EXPECT_TRUE(forgedShown.contains(QStringLiteral("anchor: forged")));
    });
}

TEST_F(ChatWindowTest, AnUnbanIsSentOnceAndARefusedOneBringsItsRowBack)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        window->msgtypeTab()->setCurrentIndex(2);
        ASSERT_TRUE(waitFor([&] { return banIds(window.get()) == QList<quint32>{3000, 3001}; }, kWaitMs));

        // The row stays after the click, greyed and no longer clickable, so the pointer is good
        // until a new list replaces the rows.
        BanMgrWidgetItem* first = window->banRows().at(0);
        windowtest::click(window.get(), first->banClickLabel());
        EXPECT_EQ(first->banClickLabel()->text(), tr("BanMgrWidgetItem", "had canceled ban"));
        EXPECT_EQ(first->banClickLabel()->textColor(), QColor(217, 217, 217));
        EXPECT_FALSE(first->banClickLabel()->acceptClick());
        // Calling the slot goes past the label, which no longer accepts clicks, so the row itself
        // has to refuse the second time.
        first->on_banClickLabel_clicked();  // taken once only
        ASSERT_TRUE(waitForRequests(kRemoveSilence, 1));
        // A second removal would come after the first, so time is given for it before the exact
        // comparison. One list request so far shows that an accepted unban doesn't load the list
        // again.
        settle(sdk);
        EXPECT_EQ(banTargets(kRemoveSilence), QJsonArray{3000});
        EXPECT_EQ(requestsOf(kBanList).size(), 1);

        // The platform refuses the second: the list is asked for again and
        // the row is back, clickable.
        ASSERT_TRUE(fake().setReply(kRemoveSilence, QJsonObject{{"code", 5000001}, {"data", false}, {"times", 1}}));
        windowtest::click(window.get(), window->banRows().at(1)->banClickLabel());
        ASSERT_TRUE(waitForRequests(kBanList, 2));
        ASSERT_TRUE(waitFor([&] { return window->banRows().size() == 2; }, kWaitMs));
        // Taken afresh from banRows(), since a reloaded list replaces the rows and pointers taken
        // earlier, such as `first`, may be gone.
        BanMgrWidgetItem* back = window->banRows().at(1);
        EXPECT_EQ(back->kxid(), 3001u);
        EXPECT_FALSE(back->isCancelled());
        EXPECT_EQ(back->banClickLabel()->text(), tr("QObject", "cancel aban"));
        EXPECT_TRUE(back->banClickLabel()->acceptClick());
    });
}

TEST_F(ChatWindowTest, TheBanMenuFollowsThePlatformsAnswerAndSendsTheChoice)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        ChatTextEdit* chat = window->chatTextEdit();
        ASSERT_TRUE(fake().chatPush({chatMessage(2002, "viewer", "words to ban")}, "separate"));
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 1; }, kWaitMs));
        RichTextEdit* widget = chat->realWidget();
        // The click falls three characters into the name of the only line. Just the request goes
        // out at once; the menu follows when the platform answers.
        const auto rightClickLine = [&] {
            QTextCursor cursor(chat->document());
            cursor.setPosition(chat->document()->lastBlock().position() + 3);
            const QPoint at = widget->cursorRect(cursor).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->viewport()->mapToGlobal(at));
            QApplication::sendEvent(widget->viewport(), &event);
        };
        // Waits for that answer, then gives the menu's one item, or null if no menu came or it
        // doesn't hold exactly one, which the callers assert on.
        const auto menuItem = [&]() -> QAction* {
            waitFor([] { return qobject_cast<UIMenu*>(QApplication::activePopupWidget()) != nullptr; }, kWaitMs);
            auto* menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
            return menu && menu->actions().size() == 1 ? menu->actions().front() : nullptr;
        };

        // Banned already: the menu offers to lift it.
        ASSERT_TRUE(fake().setReply(kCheckSilence, QJsonObject{{"data", true}, {"times", 1}}));
        rightClickLine();
        QAction* item = menuItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->objectName(), "cancelBan");
        item->trigger();
        QApplication::activePopupWidget()->close();
        ASSERT_TRUE(waitForRequests(kRemoveSilence, 1));

        // The first reply was good for one request, so the next right click needs its own. The
        // menu was closed before this, or menuItem() would find the old one at once.
        ASSERT_TRUE(fake().setReply(kCheckSilence, QJsonObject{{"data", false}, {"times", 1}}));
        rightClickLine();
        item = menuItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->objectName(), "ban");
        item->trigger();
        QApplication::activePopupWidget()->close();
        ASSERT_TRUE(waitForRequests(kSetSilence, 1));
        EXPECT_EQ(banTargets(kCheckSilence), (QJsonArray{2002, 2002}));
        EXPECT_EQ(banTargets(kRemoveSilence), QJsonArray{2002});
        EXPECT_EQ(banTargets(kSetSilence), QJsonArray{2002});
    });
}

TEST_F(ChatWindowTest, ItsCloseButtonOnlyHidesItAndKeepsTheMessages)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        // Set by hand because show() leaves the flag off; without this the check for false below
        // would pass even if the close button did nothing to it.
        sdk.dataCenter()->setWindowShowStatus(Data::ChatWindow, true);
        ASSERT_TRUE(fake().chatPush({chatMessage(2002, "viewer", "kept")}, "separate"));
        ASSERT_TRUE(waitFor([&] { return lines(window->chatTextEdit()->document()).size() == 1; }, kWaitMs));
        window->closeButton()->clicked();
        // Hidden, not destroyed: the same object is shown again below and still has its line.
        EXPECT_TRUE(window.isAlive());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::ChatWindow));
        window->show();
        EXPECT_EQ(lines(window->chatTextEdit()->document()), QStringList{"viewer: kept"});
    });
}

TEST_F(ChatWindowTest, ABurstOf500LinesIsShownInOrderWithinBoundedTicks)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        ChatTextEdit* chat = window->chatTextEdit();
        auto* timer = chat->findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        // Counts from before the burst is sent, so ticks that find nothing waiting are included in
        // the 40 allowed, about 8 s at 200 ms each.
        QSignalSpy ticks(timer, &QTimer::timeout);
        QJsonArray burst;
        for (int i = 0; i < 500; ++i)
            burst.append(chatMessage(3000 + quint32(i % 7), QStringLiteral("v%1").arg(i % 7), QStringLiteral("m%1").arg(i)));
        ASSERT_TRUE(fake().chatPush(burst, "coalesced"));
        // 500 is the most a fresh view shows before the next message empties it, so the whole
        // burst can still be compared line by line.
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 500; }, 60000));
        const QStringList written = lines(chat->document());
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(written.at(i), QStringLiteral("v%1: m%2").arg(i % 7).arg(i));
        // One line a tick would take 500 ticks (100 s); the burst is written
        // off in a few dozen.
        EXPECT_LE(ticks.count(), 40);
    });
}

TEST_F(ChatWindowTest, AMegabyteLineIsCutAndAGzipBombIsRefusedWithALogLine)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        ChatTextEdit* chat = window->chatTextEdit();
        ASSERT_TRUE(flood(1, 1000 * 1000));
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 1; }, kWaitMs));
        const QString line = lines(chat->document()).front();
        EXPECT_TRUE(line.startsWith("viewer: 0 lorem ipsum")) << line.left(40).toStdString();
        // "viewer: " adds 8 characters; the ellipsis is the last of the kMaxTextCharacters, not
        // one beyond them.
        EXPECT_EQ(line.size(), QStringLiteral("viewer: ").size() + chat::tuning::kMaxTextCharacters);
        EXPECT_TRUE(line.endsWith(QChar(0x2026)));

        // 30 MB of words in about a hundred kilobytes: refused once it
        // inflates past the bound, logged, and the chat goes on.
        ASSERT_TRUE(flood(1, 30 * 1000 * 1000, true));
        // The text looked for stops before the compressed size, which the test doesn't know; the
        // bound that was passed is looked for separately, from the constant.
        const std::string refused = QStringLiteral("a chat frame was dropped: a compressed body of ")
                                        .toStdString();
        ASSERT_TRUE(waitFor([&] { return applicationLog().find(refused) != std::string::npos; }, kWaitMs));
        EXPECT_NE(applicationLog().find(QStringLiteral("bytes inflates beyond %1 bytes")
                                            .arg(protocol::tuning::kMaxInflatedChatBodyBytes)
                                            .toStdString()),
                  std::string::npos);
        // A line sent after it shows that the chat outlived the refused frame, and the two written
        // records show that the frame left none.
        ASSERT_TRUE(fake().chatPush({chatMessage(2002, "viewer", "after the bomb")}, "separate"));
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 2; }, kWaitMs));
        EXPECT_EQ(lines(chat->document()).at(1), "viewer: after the bomb");
        EXPECT_EQ(chat->writtenMessages().size(), 2u);
    });
}

TEST_F(ChatWindowTest, FloodsOfShortAndOfMegabyteLinesStayBoundedInCountAndBytes)
{
    run([&](Sdk& sdk) {
        WindowGuard<ChatMessageWindow> window(openWindow(sdk));
        ASSERT_TRUE(window.get());
        ChatTextEdit* chat = window->chatTextEdit();
        Peaks peaks;
        watch(chat, peaks);
        // Done means that the flood's last line stands last and nothing waits. The oldest are the
        // ones dropped, so the last line gets through even when thousands don't; the space after
        // the number keeps 9999 from matching a longer one.
        const auto lastLineStarts = [&](const QString& start) {
            const QStringList written = lines(chat->document());
            return !written.isEmpty() && written.back().startsWith(start) && chat->queuedMessageCount() == 0;
        };

        // Ten thousand lines arrive faster than the timer writes them, which fills the queue: the
        // drops and both log lines come from this flood.
        ASSERT_TRUE(flood(10000, 20));
        ASSERT_TRUE(waitFor([&] { return lastLineStarts("viewer: 9999 "); }, 120000));
        EXPECT_GT(chat->droppedMessageCount(), 0u);
        EXPECT_NE(applicationLog().find("ChatTextEdit::appendMessage chatTextEdit falls behind"), std::string::npos);
        // The summary may be logged later than the flood's last line is written, so it is waited
        // for.
        EXPECT_TRUE(waitFor([&] { return applicationLog().find("waiting messages in the last burst") != std::string::npos; },
                            kWaitMs));

        // Few but long: here the bytes are put to the test, where the flood before it tested the
        // count. The peaks run on over both.
        ASSERT_TRUE(flood(300, 1000 * 1000));
        ASSERT_TRUE(waitFor([&] { return lastLineStarts("viewer: 299 "); }, 120000));

        EXPECT_LE(peaks.queued, chat::tuning::kMaxQueuedMessages);
        EXPECT_LE(peaks.queuedBytes, chat::tuning::kMaxQueuedBytes);
        EXPECT_LE(peaks.written, size_t(chat::tuning::kClearAfterMessages + 1));
        // kViewBytes takes a full view of the longest names and words at 2 bytes a character, the
        // size of a QChar, plus the record itself.
        EXPECT_LE(peaks.writtenBytes, kViewBytes);
        // Equal, not merely below: it shows that the peaks did see lines cut at the limit.
        EXPECT_EQ(peaks.longestText, chat::tuning::kMaxTextCharacters);
    });
}

TEST_F(ChatWindowTest, BothViewsOpenOnTheirNewestLineWhenShownAfterLinesArrivedHidden)
{
    run([&](Sdk& sdk) {
        logIn(sdk);
        // As the live logic makes it: hidden, and shown later.
        WindowGuard<ChatMessageWindow> window(ChatMessageWindow::create());
        ASSERT_TRUE(window.get());
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent(), sdk.giftInfoHelper());
        // The lines are written while the window is hidden, so following the bottom at that time
        // isn't enough; each view must stand at its end once it is shown at its real size.
        window->hide();
        QJsonArray burst;
        for (int i = 0; i < 40; ++i) {
            burst.append(chatMessage(2002, "viewer", QStringLiteral("line %1").arg(i)));
            // Each round adds a chat line and a gift, and the chat view shows both: 80 lines
            // there, 40 in the gift view. The ids go 1, 2, 3, 4 and round again.
            burst.append(giftMessage(2002, "viewer", 1 + i % 4, quint32(i)));
        }
        ASSERT_TRUE(fake().chatPush(burst, "coalesced"));
        ChatTextEdit* chat = window->chatTextEdit();
        ChatTextEdit* gifts = window->giftTextEdit();
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 80 && lines(gifts->document()).size() == 40; },
                            kWaitMs));

        window->show();
        QApplication::processEvents();
        for (ChatTextEdit* view : {chat, gifts}) {
            // The gift view lies on a tab that isn't current, so it comes on show only after the
            // change of tab and a round of events.
            if (view == gifts) {
                window->msgtypeTab()->setCurrentIndex(1);
                QApplication::processEvents();
            }
            SCOPED_TRACE(view->objectName().toStdString());
            QScrollBar* bar = view->verticalScrollBar();
            // Without this, a view too short to scroll would pass with 0 equal to 0.
            ASSERT_GT(bar->maximum(), 0);
            EXPECT_EQ(bar->value(), bar->maximum());
        }
    });
}
