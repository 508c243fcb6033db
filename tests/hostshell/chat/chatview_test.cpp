// The chat view: queued messages written on its timer (one a tick, more
// while a burst waits), the view emptied after 500, chat lines and gift
// lines in their colours with emotion and gift pictures, names and words
// shown as text, and the ban menu asked for on another viewer's line.
#include "chatmessage.h"
#include "chatresources.h"
#include "chattextedit.h"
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
#include <QTimer>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using windowtest::lines;

namespace {

const QByteArray kWindow = R"(
    <UIControl layout="VBox" margins="10,10,10,10">
      <ChatTextEdit objectName="view" fixHeight="260" readOnly="true" frameImage=""/>
    </UIControl>)";

chattextedit::ChatMessageInfo* chatLine(quint32 uid, const QString& name, const QString& content, bool self = false)
{
    auto* message = new chattextedit::ChatMessageInfo;
    message->roomId = 777;
    message->uid = uid;
    message->nickName = name;
    message->content = content;
    message->isSelf = self;
    return message;
}

chattextedit::GiftMessageInfo* giftLine(quint32 giftId, quint32 count, const QImage& picture = QImage())
{
    auto* message = new chattextedit::GiftMessageInfo;
    message->uid = 2002;
    message->nickName = QStringLiteral("viewer");
    message->giftId = giftId;
    message->giftNum = count;
    message->giftImage = picture;
    return message;
}

int gaps(const QTextDocument* document)
{
    int count = 0;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        count += frame->frameFormat().height().rawValue() == 10.0 ? 1 : 0;
    return count;
}

class ChatViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { chat::registerChatClasses(); }

    void SetUp() override
    {
        window = std::make_unique<ControlWindow>(kWindow, QSize(340, 300));
        ASSERT_TRUE(window->isReady());
        view = window->find<ChatTextEdit>("view");
        ASSERT_NE(view, nullptr);
        timer = view->findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
    }

    // One tick of the view's timer, as the event loop would run it.
    void tick() { view->on_appendMessageTimer_timeout(); }

    // The format of the character at document position `at`.
    QTextCharFormat formatAt(int at) const
    {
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
    const auto write = [&](int count, int from) {
        for (int i = 0; i < count; ++i) {
            view->appendMessage(chatLine(2000, "v", QStringLiteral("m%1").arg(from + i)));
            tick();
        }
    };
    write(500, 0);
    EXPECT_EQ(lines(view->document()).size(), 500);
    write(1, 500);
    EXPECT_EQ(lines(view->document()), QStringList{"v: m500"});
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

    QTextBlock own = first.next();
    while (own.isValid() && own.text().isEmpty())
        own = own.next();
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(formatAt(own.position()).foreground().color(), QColor(255, 88, 88));
    EXPECT_FALSE(formatAt(own.position()).hasProperty(richtext::SenderUidProperty));
}

TEST_F(ChatViewTest, GiftLinesShowTheirPictureOrTheBuiltInOne)
{
    QImage given(50, 40, QImage::Format_RGB32);
    given.fill(qRgb(10, 200, 10));
    view->appendMessage(giftLine(7, 2, given));
    view->appendMessage(giftLine(3, 5));
    view->appendMessage(giftLine(9, 1));
    tick();
    tick();
    tick();
    const QStringList written = lines(view->document());
    ASSERT_EQ(written.size(), 3);
    const QString object(QChar::ObjectReplacementCharacter);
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

TEST_F(ChatViewTest, ARightClickOnAnotherViewersLineAsksForTheBanMenuOnly)
{
    view->setDefaultContextMenu(false);
    view->appendMessage(chatLine(3001, "viewer", "words"));
    view->appendMessage(chatLine(1001, "anchor", "mine", true));
    view->appendMessage(giftLine(3, 1));
    for (int i = 0; i < 3; ++i)
        tick();
    QSignalSpy asked(view, &ChatTextEdit::sigReqBanStatus);
    QSignalSpy ban(view, &ChatTextEdit::sigSetBan);
    QSignalSpy cancel(view, &ChatTextEdit::sigCancelBan);
    RichTextEdit* widget = view->realWidget();
    const auto rightClickAt = [&](int position) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QPoint at = widget->cursorRect(cursor).center() + QPoint(2, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->viewport()->mapToGlobal(at));
        QApplication::sendEvent(widget->viewport(), &event);
    };
    QStringList texts;
    QList<int> starts;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            starts << block.position();
    }
    ASSERT_EQ(starts.size(), 3);
    rightClickAt(starts[1] + 1);  // own line
    rightClickAt(starts[2] + 1);  // gift line
    EXPECT_EQ(asked.count(), 0);
    rightClickAt(starts[0] + 10);  // in the viewer's words
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toUInt(), 3001u);
    EXPECT_EQ(view->menuUid(), 3001u);

    // The answer decides the menu's one item.
    for (const bool banned : {false, true}) {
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
    bar->setValue(bar->maximum() - 3);
    view->appendMessage(chatLine(2000, "v", "still more"));
    tick();
    EXPECT_EQ(bar->value(), bar->maximum());
}
