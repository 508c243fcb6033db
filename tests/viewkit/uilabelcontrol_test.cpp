/*
 * Exercises the plain, HTML and editable labels, partly as bare objects and partly inside a
 * ControlWindow built from layout text, where controls are looked up by objectName. Mouse and key
 * input goes in through the window, and the tests compare signals, texts and the child graphics
 * items that do the drawing. The editing tests share a fixture with three signal spies. A closed
 * editor is deleted later, so settle() has to run before a test can see that it is gone.
 */
#include "uibasewindow.h"
#include "uieditlabelcontrol.h"
#include "uihtmllabelcontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uimenu.h"

#include "controltestwindow.h"
#include "qtwait.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGraphicsColorizeEffect>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using viewkittest::ControlWindow;
using viewkittest::descendantItem;
using viewkittest::OpenedMenu;
using viewkittest::rightClick;

namespace {

// Collects the addresses the desktop would have opened.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    // URL handlers are process-wide and are called by slot name, so the slot must stay named
    // "open" and take a QUrl. The file scheme is caught too, so that a local link opened by
    // mistake would be recorded.
    LinkCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Releases the same schemes the constructor took, so later tests do not find this object
    // registered.
    ~LinkCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Looks at direct children and returns the first simple text item, or null. The callers use the
// result unchecked, so they rely on the label having its text item already.
QGraphicsSimpleTextItem* textItemOf(UILabelControl* label)
{
    for (QGraphicsItem* child : label->childItems()) {
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(child))
            return text;
    }
    return nullptr;
}

// Null while no editor is open, which the tests use to see that a closed editor was really
// destroyed.
UILineEditControl* editorOf(UIEditLabelControl* label)
{
    return descendantItem<UILineEditControl>(label);
}

// Carries out pending deleteLater() calls now. A test body does not return to the event loop
// between its steps, so closed editors would otherwise still be found among the children.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(UILabelControl, EveryPropertyFromALayoutFile)
{
    ControlWindow window(R"(
        <UILabelControl objectName="link" fixSize="200,24" text="Copy" link="https://example.org/room"
                        textColor="255,122,35" fontSize="16" acceptClick="true" underlineOnHover="true" bold="true"
                        alignment="AlignRight|AlignBottom" hoverTextColor="40,40,200"/>
        <UIControl layout="HBox" fixHeight="24">
          <UILabelControl objectName="fitted" adjustText="Paste" fontSize="22" bold="true"/>
          <UIControl/>
        </UIControl>
        <UIHtmlLabelControl objectName="html" fixSize="200,40" html="&lt;b&gt;Cut&lt;/b&gt; and more"/>
        <UIEditLabelControl objectName="editable" fixSize="200,28" lableAlignment="AlignHCenter|AlignVCenter"
                            bold="true" textColor="51,51,51" backgroundImage=":/theme/gui_editlabel_background.png"
                            maxBytes="12"/>
        <UIEditLabelControl objectName="counted" fixSize="200,28" maxLength="8"/>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* link = window.find<UILabelControl>("link");
    ASSERT_NE(link, nullptr);
    // Layout texts are translated on loading, so "Copy" is read back in Chinese.
    EXPECT_EQ(link->text(), QStringLiteral("复制"));
    EXPECT_EQ(link->link(), QStringLiteral("https://example.org/room"));
    EXPECT_EQ(link->textColor(), QColor(255, 122, 35));
    EXPECT_EQ(link->fontSize(), 16);
    EXPECT_TRUE(link->acceptClick());
    EXPECT_TRUE(link->underlineOnHover());
    EXPECT_TRUE(link->bold());
    EXPECT_EQ(link->alignment(), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(link->hoverTextColor(), QColor(40, 40, 200));
    // The layout names no family, so this is the label's default, kept although size and weight
    // were set.
    EXPECT_EQ(link->font().family(), QStringLiteral("Microsoft Yahei"));

    auto* fitted = window.find<UILabelControl>("fitted");
    EXPECT_EQ(fitted->text(), QStringLiteral("粘贴"));
    // Fitted to the text in its final font (set after it), no ellipsis after layout.
    EXPECT_EQ(fitted->shownText(), fitted->text());
    EXPECT_GT(fitted->width(), 0);
    EXPECT_LE(textItemOf(fitted)->boundingRect().width(), fitted->width());

    auto* html = window.find<UIHtmlLabelControl>("html");
    EXPECT_TRUE(html->html().contains(QStringLiteral("Cut")));
    // QTextDocument writes bold text back as a font-weight style, so the word appears if the tag
    // was parsed and not if it was shown literally.
    EXPECT_TRUE(html->html().contains(QStringLiteral("font-weight")));  // markup is read here

    auto* editable = window.find<UIEditLabelControl>("editable");
    EXPECT_EQ(editable->lableAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(editable->bold());
    EXPECT_EQ(editable->textColor(), QColor(51, 51, 51));
    EXPECT_EQ(editable->backgroundImage(), QStringLiteral(":/theme/gui_editlabel_background.png"));
    EXPECT_EQ(editable->maxBytes(), 12);
    // -1 stands for no limit. This label sets just maxBytes and the next one just maxLength, so
    // each must report the other limit as unset.
    EXPECT_EQ(editable->maxLength(), -1);
    auto* counted = window.find<UIEditLabelControl>("counted");
    EXPECT_EQ(counted->maxLength(), 8);
    EXPECT_EQ(counted->maxBytes(), -1);
}

TEST(UILabelControl, NarrowTextIsCutWithAnEllipsisAndTheFullTextKept)
{
    UILabelControl label;
    label.resize(40, 20);
    const QString text = QStringLiteral("欢迎来到主播小明的直播间");
    label.setText(text);
    EXPECT_EQ(label.text(), text);
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();
    // The count includes the ellipsis. Widths are compared with each other and not with fixed
    // counts, since how many characters fit depends on the font.
    const int narrow = label.shownText().size();
    label.resize(120, 20);
    EXPECT_GT(label.shownText().size(), narrow);
    label.resize(600, 20);
    EXPECT_EQ(label.shownText(), text);

    // The same text again does nothing, even when what shows is stale.
    label.setFontSize(40);
    const QString stale = label.shownText();
    // An equal text returns early and nothing is fitted again. The comparison is with what was
    // shown just before the call, so it holds whether or not the font change itself cut the text
    // anew.
    label.setText(text);
    EXPECT_EQ(label.shownText(), stale);

    // Emptied by adjustText: at once on a label of width 0, at the resize otherwise.
    UILabelControl zero;
    zero.setAdjustText(QStringLiteral("abc"));
    EXPECT_GT(zero.maximumWidth(), 0);
    zero.setFixWidth(0);
    // The label is already 0 wide, so fitting it to an empty text brings no resize that could
    // refresh what is shown. Without the direct update "abc" would remain.
    zero.setAdjustText(QString());
    EXPECT_EQ(zero.shownText(), QString());
}

TEST(UILabelControl, TextPlacementFollowsTheAlignmentBits)
{
    UILabelControl label;
    label.resize(200, 40);
    label.setText(QStringLiteral("kx"));
    // The margin counts for left-aligned text alone: the right, centred and zero cases below are
    // computed without it.
    label.setLeftMargin(7);
    QGraphicsSimpleTextItem* item = textItemOf(&label);
    // The text is measured here, so the expected places hold for whatever font is installed.
    const qreal tw = item->boundingRect().width();
    const qreal th = item->boundingRect().height();
    struct Case {
        Qt::Alignment alignment;
        qreal x;
        qreal y;
    };
    // With a text 16 wide, AlignRight gives x = 200 - 16 = 184 and AlignHCenter (200 - 16) / 2 =
    // 92. The horizontal and vertical bits are resolved separately, and bits that match no case
    // give 0 without the margin.
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, 7, 0},
        {Qt::AlignRight | Qt::AlignTop, 200 - tw, 0},
        {Qt::AlignHCenter | Qt::AlignBottom, (200 - tw) / 2, 40 - th},
        {Qt::AlignLeft | Qt::AlignVCenter, 7, (40 - th) / 2},
        {Qt::AlignCenter, (200 - tw) / 2, (40 - th) / 2},
        {Qt::AlignLeft | Qt::AlignRight, 0, 0},  // no single horizontal bit: 0
        {Qt::AlignJustify | Qt::AlignBaseline, 0, 0},
    };
    for (const Case& c : cases) {
        // Nothing else is called before the check, so setting the alignment must move the text by
        // itself.
        label.setAlignment(c.alignment);
        EXPECT_EQ(item->pos(), QPointF(c.x, c.y)) << int(c.alignment);
    }
}

TEST(UILabelControl, OnlyClickableTextTakesPressesAndStopsTheWindowDrag)
{
    ControlWindow window(R"(
        <UIControl objectName="row" layout="HBox" fixHeight="30" dragFlag="NotDrag">
          <UILabelControl objectName="plain" text="plain text" fixWidth="150"/>
          <UILabelControl objectName="clickable" text="click me" fixWidth="150" acceptClick="true"/>
          <UILabelControl objectName="empty" fixWidth="80" acceptClick="true"/>
        </UIControl>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* plain = window.find<UILabelControl>("plain");
    auto* clickable = window.find<UILabelControl>("clickable");
    auto* empty = window.find<UILabelControl>("empty");
    // hitTestOnMe() takes scene coordinates, so the label's own point is mapped first.
    auto hitTest = [&](UILabelControl* label, QPointF local) {
        return label->hitTestOnMe(label->mapToScene(local));
    };
    // The centre of the plain label's text, in that label's coordinates. It is used on the
    // clickable label as well, so it must fall on both texts, while offText lies near the right
    // end of the 150 wide labels.
    const QPointF onText = textItemOf(plain)->mapToParent(textItemOf(plain)->boundingRect().center());
    const QPointF offText(145, 15);
    EXPECT_EQ(hitTest(plain, onText), UIControl::DragWithParent);
    EXPECT_EQ(hitTest(plain, offText), UIControl::DragWithParent);
    // An explicit flag applies on the text alone; beside it the label still defers to its parent.
    plain->setDragFlag(UIControl::Drag);
    EXPECT_EQ(hitTest(plain, onText), UIControl::Drag);
    EXPECT_EQ(hitTest(plain, offText), UIControl::DragWithParent);
    EXPECT_EQ(hitTest(clickable, onText), UIControl::NotDrag);
    EXPECT_EQ(hitTest(clickable, offText), UIControl::DragWithParent);
    EXPECT_EQ(hitTest(empty, QPointF(70, 2)), UIControl::NotDrag);  // an empty text is everywhere
    // What the window makes of it: the plain label's parent decides.
    plain->setDragFlag(UIControl::DragWithParent);
    // The label says DragWithParent and its row says NotDrag, so the press belongs to the client
    // area and does not move the window.
    EXPECT_EQ(window.window()->nonClientHitTest(window.viewPoint(plain, onText)), HitArea::Client);

    QSignalSpy plainClicks(plain, &UILabelControl::clicked);
    QSignalSpy clicks(clickable, &UILabelControl::clicked);
    QSignalSpy emptyClicks(empty, &UILabelControl::clicked);
    window.click(plain, onText);
    window.click(clickable, onText);
    window.click(clickable, offText);
    // The point is far from any drawn text, yet counts as a click because the label has none.
    window.click(empty, QPointF(70, 2));
    EXPECT_EQ(plainClicks.count(), 0);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(emptyClicks.count(), 1);
    // A grab left behind by one of the presses would send later mouse events to the wrong item.
    EXPECT_EQ(window.window()->scene()->mouseGrabberItem(), nullptr);

    // Enter and Return click a focused clickable label too.
    clickable->setFocus();
    QTest::keyClick(window.window(), Qt::Key_Return);
    QTest::keyClick(window.window(), Qt::Key_Enter);
    // One mouse click from above plus the two keys; the spy is not cleared in between.
    EXPECT_EQ(clicks.count(), 3);
}

TEST(UILabelControl, LinksOpenOnlyWebAddressesAndHoverShowsTheLink)
{
    // Declared before the window, so the handlers are in place before the first click and go away
    // after the window.
    LinkCatcher catcher;
    // The web and local labels have no acceptClick: a link is enough to make a label take clicks.
    ControlWindow window(R"(
        <UILabelControl objectName="web" text="web" fixSize="120,24" link="https://example.org/a"
                        hoverTextColor="40,40,200" textColor="10,10,10"/>
        <UILabelControl objectName="local" text="local" fixSize="120,24" link="file:///etc/passwd"/>
        <UILabelControl objectName="black" text="black" fixSize="120,24" acceptClick="true"
                        hoverTextColor="0,0,0,255" textColor="200,0,0"/>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* web = window.find<UILabelControl>("web");
    auto* local = window.find<UILabelControl>("local");
    QSignalSpy localClicks(local, &UILabelControl::clicked);
    window.click(web, QPointF(4, 12));
    window.click(local, QPointF(4, 12));
    // Two labels were clicked but one address arrived. The catcher would have recorded the file
    // address too, so it was held back by the label.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QStringLiteral("https://example.org/a")));
    EXPECT_EQ(localClicks.count(), 1);  // still a click, only the address is not opened

    window.hover(web, QPointF(4, 12));
    // The layout does not ask for underlineOnHover here; having a link brings the underline.
    EXPECT_TRUE(textItemOf(web)->font().underline());
    EXPECT_EQ(textItemOf(web)->brush().color(), QColor(40, 40, 200));
    window.hoverAway();
    EXPECT_FALSE(textItemOf(web)->font().underline());
    EXPECT_EQ(textItemOf(web)->brush().color(), QColor(10, 10, 10));
    auto* black = window.find<UILabelControl>("black");
    window.hover(black, QPointF(4, 12));
    EXPECT_EQ(textItemOf(black)->brush().color(), QColor(200, 0, 0));  // opaque black is no hover colour
    // The cursor changes even though the hover colour was ignored, because the label accepts
    // clicks.
    EXPECT_EQ(black->cursor().shape(), Qt::PointingHandCursor);
}

TEST(UILabelControl, EnablingAgainRemovesOnlyItsOwnGreyTint)
{
    UILabelControl label;
    label.setEnabled(false);
    // The grey look is an ordinary graphics effect that the label installs on itself when
    // disabled.
    auto* tint = qobject_cast<QGraphicsColorizeEffect*>(label.graphicsEffect());
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->color(), QColor(Qt::gray));
    label.setEnabled(true);
    // Taking an effect off an item deletes it, so tint must not be used from here on.
    EXPECT_EQ(label.graphicsEffect(), nullptr);

    auto* shadow = new QGraphicsDropShadowEffect;
    label.setGraphicsEffect(shadow);
    // An item holds one effect, and installing another deletes the first. Disabling therefore has
    // to leave a foreign effect in place and go without the tint.
    label.setEnabled(false);
    EXPECT_EQ(label.graphicsEffect(), shadow);
    label.setEnabled(true);
    EXPECT_EQ(label.graphicsEffect(), shadow) << "a caller's effect stays";
    EXPECT_TRUE(label.isEnabled());
}

TEST(UIHtmlLabelControl, WrapsToItsWidthAndReportsLinks)
{
    UIHtmlLabelControl label;
    QSignalSpy hovered(&label, &UIHtmlLabelControl::linkHovered);
    QSignalSpy activated(&label, &UIHtmlLabelControl::linkActivated);
    label.resize(120, 40);
    label.setHtml(QStringLiteral("<a href=\"https://example.org\">主播</a> 一段很长很长很长很长很长很长的文字"));
    EXPECT_LE(label.htmlItemBoundingRect().width(), 120);
    // The same text needs more lines at 120 than at 600, so its height must shrink when the label
    // widens.
    const qreal narrowHeight = label.htmlItemBoundingRect().height();
    label.resize(600, 40);
    EXPECT_LT(label.htmlItemBoundingRect().height(), narrowHeight);
    EXPECT_EQ(label.dragFlag(), UIControl::NotDrag);

    auto* item = descendantItem<QGraphicsTextItem>(&label);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsFocusable);
    // The inner item's signals are emitted by hand, which spares the test from finding where the
    // link was drawn.
    Q_EMIT item->linkHovered(QStringLiteral("https://example.org"));
    EXPECT_EQ(item->cursor().shape(), Qt::PointingHandCursor);
    // An empty address is how the text item reports that the mouse left the link. The cursor is
    // then unset, not replaced by an arrow, hence the hasCursor() check.
    Q_EMIT item->linkHovered(QString());
    EXPECT_FALSE(item->hasCursor());
    Q_EMIT item->linkActivated(QStringLiteral("https://example.org"));
    // Entering and leaving are both passed on.
    EXPECT_EQ(hovered.count(), 2);
    EXPECT_EQ(activated.count(), 1);
}

namespace {

// The second edit gives the focus somewhere to go when a test leaves the label's editor.
const QByteArray kEditLabelWindow = R"(
    <UIEditLabelControl objectName="nick" fixSize="220,28"/>
    <UILineEditControl objectName="other" fixSize="220,30"/>
    <UIControl/>)";

class EditLabelTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use nick and other
    // without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(window.isReady());
        nick = window.find<UIEditLabelControl>("nick");
        other = window.find<UILineEditControl>("other");
        ASSERT_TRUE(nick && other);
        submit = std::make_unique<QSignalSpy>(nick, &UIEditLabelControl::submit);
        left = std::make_unique<QSignalSpy>(nick, &UIEditLabelControl::editLeft);
        clicked = std::make_unique<QSignalSpy>(nick, &UIEditLabelControl::clicked);
    }

    // Declared first and so destroyed last: the spies below go before the label they watch.
    ControlWindow window{kEditLabelWindow};
    UIEditLabelControl* nick = nullptr;
    UILineEditControl* other = nullptr;
    std::unique_ptr<QSignalSpy> submit;
    std::unique_ptr<QSignalSpy> left;
    std::unique_ptr<QSignalSpy> clicked;
};

} // namespace

TEST_F(EditLabelTest, AClickOpensTheEditorAndReturnOrEscapeCloseIt)
{
    nick->setText(QStringLiteral("主播小明"));

    struct Step {
        const char* name;
        const char* typed;
        Qt::Key finish;
        int submits;
        int lefts;
        const char* label;
    };
    // The steps build on each other, each starting with the label text the previous one left.
    // Return and Enter always emit editLeft, but submit just for a changed text; Escape emits
    // neither and drops what was typed.
    const Step steps[] = {
        {"changed, Return", "new name", Qt::Key_Return, 1, 1, "new name"},
        {"unchanged, Return", "", Qt::Key_Return, 0, 1, "new name"},
        {"changed, Escape", "dropped", Qt::Key_Escape, 0, 0, "new name"},
        {"changed, Enter", "third", Qt::Key_Enter, 1, 1, "third"},
    };
    for (const Step& s : steps) {
        submit->clear();
        left->clear();
        clicked->clear();
        window.click(nick, QPointF(30, 14));
        ASSERT_TRUE(nick->isEditing()) << s.name;
        UILineEditControl* editor = editorOf(nick);
        ASSERT_NE(editor, nullptr) << s.name;
        EXPECT_EQ(clicked->count(), 1) << s.name;
        // Opening selects the whole text, so typing replaces it: "new name" is the result, not the
        // old name with the new one appended.
        EXPECT_EQ(editor->realWidget()->selectedText(), nick->text()) << s.name;
        EXPECT_TRUE(editor->hasFocus()) << s.name;
        if (*s.typed)
            QTest::keyClicks(window.window(), QString::fromUtf8(s.typed));
        QTest::keyClick(window.window(), s.finish);
        EXPECT_FALSE(nick->isEditing()) << s.name;
        EXPECT_EQ(submit->count(), s.submits) << s.name;
        EXPECT_EQ(left->count(), s.lefts) << s.name;
        EXPECT_EQ(nick->text(), QString::fromUtf8(s.label)) << s.name;
        // The closed editor lives on until its deferred deletion has run.
        settle();
        EXPECT_EQ(editorOf(nick), nullptr) << s.name;
    }
}

TEST_F(EditLabelTest, LeavingTheEditorFinishesEvenWithAnUnchangedText)
{
    nick->setText(QStringLiteral("kx"));

    window.click(nick, QPointF(30, 14));
    ASSERT_TRUE(nick->isEditing());
    // Clicking the other edit takes the focus away, which ends the edit as Return would: editLeft
    // comes either way, submit needs a change.
    window.click(other, QPointF(30, 15));
    EXPECT_FALSE(nick->isEditing());
    EXPECT_EQ(left->count(), 1);
    EXPECT_EQ(submit->count(), 0);
    settle();

    window.click(nick, QPointF(30, 14));
    QTest::keyClicks(window.window(), QStringLiteral("anchor"));
    window.click(other, QPointF(30, 15));
    EXPECT_EQ(nick->text(), QStringLiteral("anchor"));
    EXPECT_EQ(submit->count(), 1);
    // The spies are not cleared between the two edits, so this counts both.
    EXPECT_EQ(left->count(), 2);
    // Finishing the edit must not pull the focus back from the control that was clicked.
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(EditLabelTest, TheEditorsContextMenuKeepsTheEditOpen)
{
    nick->setText(QStringLiteral("kx"));
    QApplication::clipboard()->setText(QStringLiteral("粘贴的"));

    window.click(nick, QPointF(30, 14));
    OpenedMenu opened = rightClick(editorOf(nick)->realWidget());
    UIMenu* menu = opened.menu;
    ASSERT_NE(menu, nullptr);
    // An opening menu takes the focus, which must not count as leaving the editor, or the edit
    // would end before an item could be chosen.
    EXPECT_TRUE(nick->isEditing()) << "the menu took the focus";
    QAction* paste = menu->actionByName(QStringLiteral("inputPasteAction"));
    // A real click at the item's place, not trigger(), so that the menu closes and hands back the
    // focus as it does for a user.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
    ASSERT_TRUE(testsupport::waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    EXPECT_TRUE(nick->isEditing());
    EXPECT_EQ(left->count(), 0);
    QTest::keyClick(window.window(), Qt::Key_Return);
    // The menu left the selection alone, so the pasted text replaced "kx".
    EXPECT_EQ(nick->text(), QStringLiteral("粘贴的"));
    EXPECT_EQ(submit->count(), 1);
    EXPECT_EQ(left->count(), 1);
}

TEST_F(EditLabelTest, LimitsHoldForTypingAndPasting)
{
    struct Case {
        const char* name;
        int maxLength;
        int maxBytes;
        const char* typed;
        const char* pasted;
        const char* expected;
    };
    // Bytes are counted in UTF-8, and a character that does not fit is dropped whole. With 7
    // bytes, "x" takes 1 and two Chinese characters 3 each; a third would make 10. With 5, "a" and
    // one emoji of 4 bytes fill the limit exactly.
    const Case cases[] = {
        {"characters", 4, -1, "abcdef", "", "abcd"},
        {"bytes, ascii", -1, 5, "abcdefg", "", "abcde"},
        {"bytes, whole characters", -1, 8, "ab中文字", "", "ab中文"},  // 2 + 3 + 3 bytes
        {"bytes, pasted", -1, 7, "x", "主播小明", "x主播"},
        {"bytes, emoji", -1, 5, "a", "😀😀", "a😀"},
    };
    for (const Case& c : cases) {
        nick->setText(QString());
        // The label is shared by the cases, and setting one limit has to lift the other: "abcde"
        // in the second case would not fit the 4 characters of the first.
        if (c.maxLength != -1)
            nick->setMaxLength(c.maxLength);
        else
            nick->setMaxBytes(c.maxBytes);
        window.click(nick, QPointF(30, 14));
        ASSERT_TRUE(nick->isEditing()) << c.name;
        window.type(QString::fromUtf8(c.typed));
        if (*c.pasted) {
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            editorOf(nick)->paste();
        }
        QTest::keyClick(window.window(), Qt::Key_Return);
        EXPECT_EQ(nick->text(), QString::fromUtf8(c.expected)) << c.name;
        settle();
    }
}

namespace {

// A window that reports presses on its caption, as the titled windows do.
class CaptionWindow : public UIBaseWindow {
    Q_OBJECT

signals:
    // This class is unknown outside the file, so a label can connect to the signal only by its
    // name and signature; renaming it breaks that link. The moc file included at the end supplies
    // its code.
    void captionAreaClicked();
};

} // namespace

TEST(UIEditLabelControl, ACaptionClickFinishesTheEditOnce)
{
    auto* window = new CaptionWindow;
    // Turns null if the window is destroyed early, which makes the delete at the end harmless.
    QPointer<CaptionWindow> guard(window);
    window->resize(300, 100);
    auto* label = new UIEditLabelControl(window->rootContainter());
    label->setGeometry(10, 10, 200, 28);
    label->setText(QStringLiteral("旧标题"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QSignalSpy submit(label, &UIEditLabelControl::submit);
    QSignalSpy left(label, &UIEditLabelControl::editLeft);

    // Sent to the native window so that it takes the window's own path. The point is (30, 14)
    // within the label, which sits at (10, 10).
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 24));
    ASSERT_TRUE(label->isEditing());
    editorOf(label)->setText(QStringLiteral("新标题"));
    // Emitted by hand, since this window has no caption to press.
    Q_EMIT window->captionAreaClicked();
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(label->text(), QStringLiteral("新标题"));
    EXPECT_EQ(submit.count(), 1);
    // The connection lasts as long as the edit. Were it kept, a second editLeft would be counted
    // here.
    Q_EMIT window->captionAreaClicked();  // no longer connected
    EXPECT_EQ(left.count(), 1);
    delete guard;
}

#include "uilabelcontrol_test.moc"
