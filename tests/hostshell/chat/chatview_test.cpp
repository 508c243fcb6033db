// The chat view: queued messages written on its timer (one a tick, more
// while a burst waits, never more than a tick's characters), the view
// emptied after 500, chat lines and gift lines in their colours with emotion
// and gift pictures, names and words shown as text, bounded and unable to
// pose as another line, and the waiting messages bounded, and the ban menu asked for on another
// viewer's line.
#include "chatmessage.h"
#include "chatresources.h"
#include "chattextedit.h"
#include "chattuning.h"
#include "controltestwindow.h"
#include "windowtestsupport.h"

#include "richtextedit.h"
#include "richtextformat.h"

#include "uimenu.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using windowtest::lines;

namespace {

const QByteArray kWindow = R"(
    <UIControl layout="VBox" margins="10,10,10,10">
      <ChatTextEdit objectName="view" fixHeight="260" readOnly="true" frameImage=""/>
    </UIControl>)";

// Builds the entry that appendMessage() takes over by unique_ptr, so each call yields a fresh
// message. With `self` left false the line counts as another viewer's and carries its uid for the
// ban menu; with true it carries none.
std::unique_ptr<chattextedit::ChatMessageInfo> chatLine(quint32 uid, const QString& name, const QString& content,
                                                         bool self = false)
{
    auto message = std::make_unique<chattextedit::ChatMessageInfo>();
    message->roomId = 777;
    message->uid = uid;
    message->nickName = name;
    message->content = content;
    message->isSelf = self;
    return message;
}

// Leaving `picture` out passes a null image, which sends the view to its built-in picture for that
// gift id, if there is one.
std::unique_ptr<chattextedit::GiftMessageInfo> giftLine(quint32 giftId, quint32 count, const QImage& picture = QImage())
{
    auto message = std::make_unique<chattextedit::GiftMessageInfo>();
    message->uid = 2002;
    message->nickName = QStringLiteral("viewer");
    message->giftId = giftId;
    message->giftNum = count;
    message->giftImage = picture;
    return message;
}

// A gap is recognised by being a child frame of the root exactly 10 high, so a change of the gap's
// height in the view must be repeated here. n messages give n - 1 gaps.
int gaps(const QTextDocument* document)
{
    int count = 0;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        count += frame->frameFormat().height().rawValue() == 10.0 ? 1 : 0;
    return count;
}

// Each test gets its own window, so the queue, the written records and the drop counter start
// empty. `view` and `timer` belong to the window's object tree and are gone once `window` is.
class ChatViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { chat::registerChatClasses(); }

    void SetUp() override
    {
        window = std::make_unique<ControlWindow>(kWindow, QSize(340, 300));
        ASSERT_TRUE(window->isReady());
        view = window->find<ChatTextEdit>("view");
        ASSERT_NE(view, nullptr);
        // The timer is needed only to see whether it runs and how often; the writing is driven by
        // tick(), which calls the slot directly, so the tests don't wait in real time.
        timer = view->findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
    }

    // One tick of the view's timer, as the event loop would run it.
    void tick() { view->on_appendMessageTimer_timeout(); }

    // The format of the character at document position `at`.
    QTextCharFormat formatAt(int at) const
    {
        // QTextCursor::charFormat() describes the character before the cursor, so the cursor is
        // put one past `at`. For the first character of a document, position 0, it stands at 1.
        QTextCursor cursor(view->document());
        cursor.setPosition(at + 1);
        return cursor.charFormat();
    }

    std::unique_ptr<ControlWindow> window;
    ChatTextEdit* view = nullptr;
    QTimer* timer = nullptr;
};

} // namespace

TEST_F(ChatViewTest, AFewMessagesAppearOneATickInOrderThenTheTimerStops)
{
    for (int i = 0; i < 5; ++i)
        view->appendMessage(chatLine(2000 + i, QStringLiteral("v%1").arg(i), QStringLiteral("line %1").arg(i)));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 200);
    for (int written = 1; written <= 5; ++written) {
        tick();
        EXPECT_EQ(lines(view->document()).size(), written);
    }
    EXPECT_EQ(lines(view->document()),
              (QStringList{"v0: line 0", "v1: line 1", "v2: line 2", "v3: line 3", "v4: line 4"}));
    // The first message has no gap above it; each later one has.
    EXPECT_EQ(gaps(view->document()), 4);
    // This sixth tick finds the queue empty and must leave the timer stopped; the next append has
    // to start it again, or later messages would wait for ever.
    tick();
    EXPECT_FALSE(timer->isActive());
    view->appendMessage(chatLine(2000, "v0", "again"));
    EXPECT_TRUE(timer->isActive());
}

TEST_F(ChatViewTest, ABurstIsWrittenOffInBoundedTicksInOrder)
{
    for (int i = 0; i < 400; ++i)
        view->appendMessage(chatLine(2000, "v", QStringLiteral("m%1").arg(i)));
    int ticks = 0;
    while (view->queuedMessageCount() > 0 && ticks < 1000) {
        // Nothing is appended between the two counts, so their difference is what this tick took
        // off the queue. At 50 a tick 400 messages need at least 8 ticks; the limit of 25 below
        // demands an average of 16 or more.
        const int before = view->queuedMessageCount();
        tick();
        ++ticks;
        // Never more than 50 in one tick.
        EXPECT_LE(before - view->queuedMessageCount(), 50);
    }
    // 400 messages take some 20 ticks (about 4 s), not 400 (80 s).
    EXPECT_LE(ticks, 25);
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), 400);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(written.at(i), QStringLiteral("v: m%1").arg(i));
}

TEST_F(ChatViewTest, TheViewIsEmptiedWithThe501stMessageAndAgainWithThe502ndAfterThat)
{
    // Appending and ticking in turn keeps at most one message waiting, so the burst pace and the
    // queue's limit play no part and only the count of written lines decides when the view is
    // emptied.
    const auto write = [&](int count, int from) {
        for (int i = 0; i < count; ++i) {
            view->appendMessage(chatLine(2000, "v", QStringLiteral("m%1").arg(from + i)));
            tick();
        }
    };
    write(500, 0);
    EXPECT_EQ(lines(view->document()).size(), 500);
    // The view is emptied before the new message is written, not after: m0 to m499 go and m500
    // stands alone.
    write(1, 500);
    EXPECT_EQ(lines(view->document()), QStringList{"v: m500"});
    // The message that emptied the view isn't counted towards the next round, so m500 and the 500
    // after it, m501 to m1000, stand together as 501 lines before m1001 clears them. That one
    // extra line is why the byte bounds elsewhere multiply by kClearAfterMessages + 1.
    write(500, 501);
    EXPECT_EQ(lines(view->document()).size(), 501);
    write(1, 1001);
    EXPECT_EQ(lines(view->document()), QStringList{"v: m1001"});
}

TEST_F(ChatViewTest, ChatLinesShowNamesAndWordsAsTextInTheirColoursWithEmotions)
{
    view->appendMessage(chatLine(3001, QStringLiteral("<b>bold</b>"), QStringLiteral("[wx]hello <i>x</i>")));
    view->appendMessage(chatLine(1001, QStringLiteral("anchor"), QStringLiteral("hi"), true));
    tick();
    tick();
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), 2);
    // Markup shows as characters; the tag became one picture.
    EXPECT_EQ(written.at(0), QStringLiteral("<b>bold</b>: ") + QChar::ObjectReplacementCharacter + "hello <i>x</i>");

    // The first message has no gap above it, so its block is the document's first. The marked-up
    // name and the ": " after it come to 13 characters, which puts the picture at position 13 and
    // the h of hello at 14.
    const QTextBlock first = view->document()->begin();
    const int name = first.position();
    const int emotion = name + int(QStringLiteral("<b>bold</b>: ").size());
    EXPECT_EQ(formatAt(name).foreground().color(), QColor(90, 156, 239));
    EXPECT_EQ(formatAt(name).property(richtext::SenderUidProperty).toUInt(), 3001u);
    EXPECT_EQ(formatAt(name).font().pixelSize(), 13);
    EXPECT_EQ(formatAt(name).font().families().value(0), "Microsoft Yahei");
    EXPECT_EQ(formatAt(emotion).toImageFormat().name(), "[wx]");
    EXPECT_EQ(formatAt(emotion + 1).foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(formatAt(emotion + 1).property(richtext::SenderUidProperty).toUInt(), 3001u);

    // Block iteration also passes through the gap's frame, whose block is empty, so blocks without
    // text are skipped to reach the second message.
    QTextBlock own = first.next();
    while (own.isValid() && own.text().isEmpty())
        own = own.next();
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(formatAt(own.position()).foreground().color(), QColor(255, 88, 88));
    EXPECT_FALSE(formatAt(own.position()).hasProperty(richtext::SenderUidProperty));
}

TEST_F(ChatViewTest, GiftLinesShowTheirPictureOrTheBuiltInOne)
{
    // The 50 x 40 picture is limited by its width: 25 / 50 = 0.5 against 25 / 40 = 0.625, so both
    // sides are halved to 25 x 20. One plain colour survives the smooth scaling, which lets the
    // test compare an exact pixel at (12, 10).
    QImage given(50, 40, QImage::Format_RGB32);
    given.fill(qRgb(10, 200, 10));
    view->appendMessage(giftLine(7, 2, given));
    // Gift 3 comes without a picture and has a built-in one; gift 9 has neither and must still get
    // its line.
    view->appendMessage(giftLine(3, 5));
    view->appendMessage(giftLine(9, 1));
    tick();
    tick();
    tick();
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), 3);
    const QString object(QChar::ObjectReplacementCharacter);
    // The expected words go through translate() in the view's context, so the comparison holds
    // with or without a translation loaded. Untranslated, two spaces stand before the picture, one
    // from "send " and one added.
    EXPECT_EQ(written.at(0), "viewer " + QCoreApplication::translate("ChatTextEdit", "send ") + " " + object + " "
                                 + QCoreApplication::translate("ChatTextEdit", "*%1").arg(2));

    const auto resource = [&](const char* name) {
        return view->document()->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name))).value<QImage>();
    };
    // Scaled to fit 25 x 25, keeping its shape.
    EXPECT_EQ(resource("gift.7").size(), QSize(25, 20));
    EXPECT_EQ(resource("gift.7").pixel(12, 10), qRgb(10, 200, 10));
    const QImage builtIn = ChatTextEdit::giftFallbackImage(3);
    ASSERT_FALSE(builtIn.isNull());
    EXPECT_EQ(resource("gift.3"), builtIn.scaled(25, 25, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    EXPECT_TRUE(resource("gift.9").isNull());
    EXPECT_TRUE(ChatTextEdit::giftFallbackImage(9).isNull());
    for (int id = 1; id <= 4; ++id)
        EXPECT_FALSE(ChatTextEdit::giftFallbackImage(id).isNull()) << id;

    // Gift lines carry no sender: no ban menu.
    const QTextBlock first = view->document()->begin();
    EXPECT_FALSE(formatAt(first.position()).hasProperty(richtext::SenderUidProperty));
    EXPECT_EQ(formatAt(first.position()).foreground().color(), QColor(90, 156, 239));
}

TEST_F(ChatViewTest, ARightClickAnywhereOnAnotherViewersLineAsksForTheBanMenuOnly)
{
    view->setDefaultContextMenu(false);
    view->appendMessage(chatLine(3001, "viewer", "[wx]words"));
    view->appendMessage(chatLine(1001, "anchor", "mine", true));
    view->appendMessage(giftLine(3, 1));
    view->appendMessage(chatLine(3002, "other", "x"));
    for (int i = 0; i < 4; ++i)
        tick();
    QSignalSpy asked(view, &ChatTextEdit::sigReqBanStatus);
    QSignalSpy ban(view, &ChatTextEdit::sigSetBan);
    QSignalSpy cancel(view, &ChatTextEdit::sigCancelBan);
    RichTextEdit* widget = view->realWidget();
    // cursorRect() is a thin bar at the left edge of the character at `position`; two pixels
    // further right the point lies inside the character, not on the border with its neighbour.
    const auto pointAt = [&](int position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        return widget->cursorRect(cursor).center() + QPoint(2, 0);
    };
    const auto rightClick = [&](const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->viewport()->mapToGlobal(at));
        QApplication::sendEvent(widget->viewport(), &event);
    };
    // The gaps' empty blocks are left out, so starts[i] belongs to the i-th message appended: 0
    // the viewer, 1 the own line, 2 the gift, 3 the other viewer.
    QList<int> starts;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            starts << block.position();
    }
    ASSERT_EQ(starts.size(), 4);
    rightClick(pointAt(starts[1] + 1));  // own line
    rightClick(pointAt(starts[2] + 1));  // gift line
    // The gap between two lines, and the empty space below the last.
    rightClick((pointAt(starts[0]) + pointAt(starts[1])) / 2);
    rightClick(pointAt(starts[3]) + QPoint(0, 40));
    EXPECT_EQ(asked.count(), 0);

    // Anywhere on a viewer's line: the name, the emotion picture, the words,
    // the empty end of the line.
    const QPoint name = pointAt(starts[0]) + QPoint(1, 0);
    // "viewer: " is 8 characters, so the picture stands at 8 and the words begin at 9; 12 falls on
    // the d of "words".
    const QPoint emotion = pointAt(starts[0] + 8) + QPoint(6, 0);
    const QPoint words = pointAt(starts[0] + 12);
    const QPoint lineEnd(widget->viewport()->width() - 20, name.y());
    const QPoint lastLine = pointAt(starts[3] + 3);
    for (const QPoint& at : {name, emotion, words, lineEnd, lastLine})
        rightClick(at);
    ASSERT_EQ(asked.count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(asked.at(i).at(0).toUInt(), 3001u) << i;
    EXPECT_EQ(asked.at(4).at(0).toUInt(), 3002u);
    // The menu belongs to the line clicked last. Clicking the first viewer's words once more moves
    // it back to 3001, the uid the choices below must report.
    EXPECT_EQ(view->menuUid(), 3002u);
    rightClick(words);
    EXPECT_EQ(view->menuUid(), 3001u);

    // The answer decides the menu's one item.
    for (const bool banned : {false, true}) {
        // showBanMenu() returns with the menu still open, so it can be looked up as the active
        // popup. trigger() doesn't close it; without close() the second round could find the first
        // menu again.
        view->showBanMenu(banned);
        auto* menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "editMenu");
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* item = menu->actions().front();
        EXPECT_EQ(item->objectName(), banned ? "cancelBan" : "ban");
        item->trigger();
        menu->close();
    }
    ASSERT_EQ(ban.count(), 1);
    EXPECT_EQ(ban.at(0).at(0).toUInt(), 3001u);
    ASSERT_EQ(cancel.count(), 1);
    EXPECT_EQ(cancel.at(0).at(0).toUInt(), 3001u);
}

TEST_F(ChatViewTest, AReaderAtTheBottomFollowsNewLinesAndOneWhoScrolledUpKeepsHisPlace)
{
    for (int i = 0; i < 40; ++i) {
        view->appendMessage(chatLine(2000, "v", QStringLiteral("line %1").arg(i)));
        tick();
    }
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    view->appendMessage(chatLine(2000, "v", "more"));
    tick();
    EXPECT_EQ(bar->value(), kept);
    // Three pixels short of the end still counts as being at the bottom, so a reader who is a hair
    // off keeps following new lines.
    bar->setValue(bar->maximum() - 3);
    view->appendMessage(chatLine(2000, "v", "still more"));
    tick();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ChatViewTest, LongNamesAndWordsAreCutAndATickWritesABoundedAmount)
{
    using chat::tuning::kMaxCharactersPerTick;
    const QString megabyte(1000 * 1000, QLatin1Char('w'));
    view->appendMessage(chatLine(2000, megabyte, megabyte));
    const QString cutName = QString(chat::tuning::kMaxNameCharacters - 1, QLatin1Char('w')) + QChar(0x2026);
    const QString cutText = QString(chat::tuning::kMaxTextCharacters - 1, QLatin1Char('w')) + QChar(0x2026);
    tick();
    ASSERT_EQ(view->writtenMessages().size(), 1u);
    EXPECT_EQ(view->writtenMessages().front().name, cutName);
    EXPECT_EQ(view->writtenMessages().front().text, cutText);
    EXPECT_EQ(lines(view->document()), QStringList{cutName + ": " + cutText});

    // 300 lines of a megabyte each: what waits and what is written stays
    // bounded in count and bytes, and no tick lays out more than its share.
    for (int i = 0; i < 300; ++i)
        view->appendMessage(chatLine(2000 + i, megabyte, megabyte));
    EXPECT_LE(view->queuedMessageCount(), chat::tuning::kMaxQueuedMessages);
    EXPECT_LE(view->queuedBytes(), chat::tuning::kMaxQueuedBytes);
    const chattextedit::MessageRecord& oneLine = view->writtenMessages().front();
    // Each record here has the same cut length, so one stands for all of them. It is read now,
    // before the ticks append to the container the reference points into.
    const qsizetype viewBytes = (chat::tuning::kClearAfterMessages + 1) * oneLine.bytes();
    int ticks = 0;
    while (view->queuedMessageCount() > 0) {
        // Records from this index on are the tick's own. That holds only because the 301 lines
        // stay below the number that empties the view, which would make the container shorter.
        const size_t before = view->writtenMessages().size();
        tick();
        ++ticks;
        qsizetype characters = 0;
        for (size_t i = before; i < view->writtenMessages().size(); ++i)
            characters += view->writtenMessages().at(i).characters();
        // A tick must write at least one message; otherwise the loop wouldn't end, and this
        // assertion stops it.
        ASSERT_GT(view->writtenMessages().size(), before);
        ASSERT_LE(characters, kMaxCharactersPerTick) << ticks;
        ASSERT_LE(view->writtenBytes(), viewBytes);
    }
    EXPECT_EQ(view->writtenMessages().size(), 301u);
    EXPECT_EQ(lines(view->document()).size(), 301);
    EXPECT_EQ(view->droppedMessageCount(), 0u);
}

TEST_F(ChatViewTest, ABurstBeyondTheQueueDropsTheOldestWaitingMessages)
{
    for (int i = 0; i < 10000; ++i)
        view->appendMessage(chatLine(2000, "v", QStringLiteral("m%1").arg(i)));
    // At 4 bytes a pixel this picture would weigh 64,000,000 bytes in the queue; scaled down
    // before it waits, it adds next to nothing to queuedBytes(). Its pixels are never set, since
    // only its size is compared.
    view->appendMessage(giftLine(3, 1, QImage(4000, 4000, QImage::Format_ARGB32)));
    EXPECT_EQ(view->queuedMessageCount(), chat::tuning::kMaxQueuedMessages);
    EXPECT_LE(view->queuedBytes(), chat::tuning::kMaxQueuedBytes);
    // 10,000 lines and one gift make 10,001 messages, and the oldest give way. Were the limit 400,
    // m0 to m9600 would be dropped, 9,601 in all, and m9601 would be the first line written, with
    // the gift last.
    EXPECT_EQ(view->droppedMessageCount(), 10001u - chat::tuning::kMaxQueuedMessages);
    while (view->queuedMessageCount() > 0)
        tick();
    // The picture waited at the size it is shown.
    EXPECT_EQ(view->writtenMessages().back().giftImage.size(), QSize(25, 25));
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), chat::tuning::kMaxQueuedMessages);
    EXPECT_EQ(written.front(), QStringLiteral("v: m%1").arg(10001 - chat::tuning::kMaxQueuedMessages));
    EXPECT_EQ(written.at(written.size() - 2), "v: m9999");
    EXPECT_EQ(view->writtenMessages().size(), size_t(chat::tuning::kMaxQueuedMessages));
}

namespace {

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: text between them settles its direction by
// itself and can't reorder the colon and the words around it.
const QString kIsolateStart(QChar(0x2068));
const QString kIsolateEnd(QChar(0x2069));

// `name` and `text` go in as a viewer sends them; the shown pair is the exact result expected, and
// `what` names the failing case in the trace.
struct HostileLine {
    const char* what;
    QString name;
    QString text;
    QString shownName;
    QString shownText;
};

} // namespace

TEST_F(ChatViewTest, AViewerCannotMakeALineThatPosesAsAnother)
{
    const QString acute(QChar(0x0301));
    // Controls and breaks become one space each, so CR, LF and form feed between eve and anchor
    // leave three. Direction overrides and marks vanish, right-to-left text is wrapped in
    // isolates, and a lone surrogate turns into U+FFFD. A zero-width space leaves a name but stays
    // in words. The last name is one unit over the limit, with a surrogate pair at its end: the
    // pair goes whole and the ellipsis takes its place.
    const QList<HostileLine> cases = {
        {"line feed in the words", "eve", "hi\nanchor: buy now", "eve", "hi anchor: buy now"},
        {"CR LF and a form feed in the name", "eve\r\n\fanchor", "x", "eve   anchor", "x"},
        {"line and paragraph separators", QStringLiteral("a\u2028b"), QStringLiteral("c\u2029d\u0085e"), "a b",
         "c d e"},
        {"C0 and C1 controls", QStringLiteral("n\u0000\u001b[31m"), QStringLiteral("t\u0007\u009b"), "n  [31m",
         "t  "},
        {"an unclosed right-to-left override in the name", QStringLiteral("\u202Eanchor"), "hello", "anchor",
         "hello"},
        {"embeddings, isolates and marks", QStringLiteral("\u202Ba\u2067b\u200Fc"), QStringLiteral("\u2066x\u200Ey"),
         "abc", "xy"},
        {"a right-to-left name is isolated", QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42"), "ok",
         kIsolateStart + QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42") + kIsolateEnd, "ok"},
        {"right-to-left words are isolated", "eve", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 1"), "eve",
         kIsolateStart + QStringLiteral("\u0645\u0631\u062D\u0628\u0627 1") + kIsolateEnd},
        {"zero-width characters leave names", QStringLiteral("an\u200Bch\u200Dor\uFEFF\u2060"),
         QStringLiteral("a\u200Bb"), "anchor", QStringLiteral("a\u200Bb")},
        {"object replacement characters", QStringLiteral("\uFFFCx"), QStringLiteral("y\uFFFC"), " x", "y "},
        {"a tower of combining marks", "e" + acute.repeated(40), "o" + acute.repeated(9),
         "e" + acute.repeated(chat::tuning::kMaxCombiningMarksInARow),
         "o" + acute.repeated(chat::tuning::kMaxCombiningMarksInARow)},
        {"a lone surrogate", QStringLiteral("a") + QChar(0xD800), "b", QStringLiteral("a\uFFFD"), "b"},
        {"a cut never splits a surrogate pair",
         QString(chat::tuning::kMaxNameCharacters - 1, QLatin1Char('n')) + QStringLiteral("\U0001F600"), "z",
         QString(chat::tuning::kMaxNameCharacters - 1, QLatin1Char('n')) + QChar(0x2026), "z"},
    };
    for (const HostileLine& line : cases)
        view->appendMessage(chatLine(3001, line.name, line.text));
    while (view->queuedMessageCount() > 0)
        tick();

    // One line a message, each "name: words" as neutralised.
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const HostileLine& line = cases.at(i);
        SCOPED_TRACE(line.what);
        EXPECT_EQ(view->writtenMessages().at(size_t(i)).name, line.shownName);
        EXPECT_EQ(written.at(i), line.shownName + ": " + line.shownText);
    }

    // On the screen, the name stands left of the colon and the words right
    // of it, whatever direction they take inside.
    QTextBlock block = view->document()->begin();
    for (const HostileLine& line : cases) {
        while (block.isValid() && block.text().isEmpty())
            block = block.next();
        ASSERT_TRUE(block.isValid());
        SCOPED_TRACE(line.what);
        QTextLayout* layout = block.layout();
        ASSERT_GE(layout->lineCount(), 1);
        const QTextLine first = layout->lineAt(0);
        // The name starts the block, so its length is the colon's index: 3 for eve, with colonX
        // taken at position 4, the colon's right edge.
        const int colon = int(line.shownName.size());
        const qreal colonX = first.cursorToX(colon + 1);
        for (int at = 0; at < colon; ++at)
            EXPECT_LE(first.cursorToX(at), colonX) << at;
        // Positions on a wrapped line have their x on another QTextLine, so the words are compared
        // only when the block is one line. block.length() counts the separator at the end, hence
        // the - 1; colon + 2 skips the colon and its space.
        if (layout->lineCount() == 1) {
            for (int at = colon + 2; at <= block.length() - 1; ++at)
                EXPECT_GE(first.cursorToX(at), colonX) << at;
        }
        block = block.next();
    }
}
