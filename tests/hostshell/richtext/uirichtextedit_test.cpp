// The rich-text control as layout files use it: built by its registered
// name, its widget kept over it in the window's view, the edit menu's rules,
// the double-click word selection, keys, focus and hover looks, and copy and
// paste through the plain-text handler at the end of its chain.
#include "controltestwindow.h"
#include "richtextclasses.h"
#include "richtextedit.h"
#include "richtextformat.h"
#include "richtexttestsupport.h"
#include "texteditdefaultcopypastehandler.h"
#include "typeelement.h"
#include "uiframecontrol.h"
#include "uimenu.h"
#include "uirichtextedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using richtexttest::picture;
using viewkittest::closeMenu;
using viewkittest::ControlWindow;
using viewkittest::descendantItem;
using viewkittest::OpenedMenu;
using viewkittest::putOnClipboard;
using viewkittest::rightClick;

namespace {

// Qt stores an inline picture as one such character, so a picture counts as one position in the
// text.
const QChar kObject = QChar::ObjectReplacementCharacter;
// selectedText() gives this character where a block ends, not a newline.
const QChar kParagraph = QChar::ParagraphSeparator;

// The edit fills its box exactly: 10 + 140 + 10 is the box's 160. The fixed heights add up to 280
// of the window's 320, and the unnamed control at the end has none.
const QByteArray kEditWindow = R"(
    <UIControl objectName="box" layout="VBox" fixHeight="160" margins="10,10,10,10">
      <UIRichTextEdit objectName="edit" fixHeight="140"/>
    </UIControl>
    <UIRichTextEdit objectName="other" fixHeight="60"/>
    <UIRichTextEdit objectName="view" fixHeight="60" readOnly="true"/>
    <UIControl/>)";

// Only the origin is mapped and the size is taken as it is, so this holds for controls that are
// moved but neither scaled nor rotated.
QRect sceneRectOf(const UIControl* control)
{
    return QRect(control->mapToScene(QPointF(0, 0)).toPoint(), QSize(control->width(), control->height()));
}

// Each test gets a fresh window with three controls. The raw pointers lead into that window and
// are good only while it lives; widget is the one that belongs to edit.
class RichTextControlTest : public richtexttest::PicturesTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base's static one of the same name, so the pictures have to be
        // registered by an explicit call.
        PicturesTest::SetUpTestSuite();
        richtext::registerRichTextClasses();
    }

    void SetUp() override
    {
        window = std::make_unique<ControlWindow>(kEditWindow, QSize(400, 320));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointers without checking them again.
        ASSERT_TRUE(window->isReady());
        edit = window->find<UIRichTextEdit>("edit");
        other = window->find<UIRichTextEdit>("other");
        view = window->find<UIRichTextEdit>("view");
        ASSERT_TRUE(edit && other && view);
        widget = edit->realWidget();
        ASSERT_NE(widget, nullptr);
    }

    // The clipboard belongs to the application and outlives the window; content left there would
    // change which menu items and pastes the next test sees.
    void TearDown() override { QApplication::clipboard()->clear(); }

    static UIFrameControl* frameOf(UIRichTextEdit* control) { return descendantItem<UIFrameControl>(control); }
    void selectAll(UIRichTextEdit* control)
    {
        // A QTextCursor made from the document is separate from the widget's own, so the selection
        // shows only after setTextCursor().
        QTextCursor all(control->document());
        all.select(QTextCursor::Document);
        control->realWidget()->setTextCursor(all);
    }
    // A left-button event on the widget's viewport.
    void sendMouse(QEvent::Type type, QPoint at)
    {
        // A mouse event carries the buttons held after it happened: none for the release, the left
        // one for a press or double click.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget->viewport(), &ev);
    }
    // Puts the still picture at the widget's cursor under the given name. Without a text form the
    // property is not set at all, which the copy test needs for its second picture.
    void insertPicture(UIRichTextEdit* control, const QString& name, const QString& textForm = QString())
    {
        QTextImageFormat format;
        format.setName(picture("still.png"));
        if (!textForm.isEmpty())
            format.setProperty(richtext::ObjectTextProperty, textForm);
        UIRichTextCursor cursor = control->textCursor();
        cursor.insertImage(format, name);
        // textCursor() returned a copy; handing it back leaves the widget's cursor where the
        // insertion ended, so the next picture or text follows this one.
        control->realWidget()->setTextCursor(cursor);
    }

    std::unique_ptr<ControlWindow> window;
    UIRichTextEdit* edit = nullptr;
    UIRichTextEdit* other = nullptr;
    UIRichTextEdit* view = nullptr;
    RichTextEdit* widget = nullptr;
};

} // namespace

TEST_F(RichTextControlTest, EveryPropertyFromALayoutFileAndTheWidgetOverTheControl)
{
    // Registered once however often the entry asks; the name builds the control.
    richtext::registerRichTextClasses();
    const auto creator = controlCreatorMap().find(L"UIRichTextEdit");
    ASSERT_NE(creator, controlCreatorMap().end());
    // Comparing the function pointer proves that the name leads to this class's creator, not
    // merely that some entry exists.
    EXPECT_EQ(creator->second, &UIRichTextEdit::creatorOfUIRichTextEdit);

    // A window of its own takes the non-default attributes, so the fixture's edit still shows the
    // defaults checked further down.
    ControlWindow chat(R"(
        <UIRichTextEdit objectName="chat" fixHeight="100" readOnly="true" frameImage="" plainText="hello"
                        hasZoomIcon="true" tabChangesFocus="true"/>
        <UIControl/>)");
    ASSERT_TRUE(chat.isReady());
    auto* control = chat.find<UIRichTextEdit>("chat");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isReadOnly());
    EXPECT_TRUE(control->realWidget()->isOwnReadOnly());
    EXPECT_EQ(control->frameImage(), QString());
    // An empty picture name switches the frame off, while the frame control itself still exists.
    EXPECT_FALSE(frameOf(control)->enable());
    EXPECT_EQ(control->plainText(), "hello");
    EXPECT_TRUE(control->hasZoomIcon());
    EXPECT_TRUE(control->tabChangesFocus());
    EXPECT_EQ(control->realWidget()->parentWidget(), chat.window());
    EXPECT_TRUE(control->realWidget()->isVisible());
    // The widget is a child of the window, not of a graphics item, so its geometry is in window
    // coordinates and has to match the control's place in the scene.
    EXPECT_EQ(control->realWidget()->geometry(), sceneRectOf(control));

    // The defaults: the frame picture and scroll bar look of the library's
    // own resources, the widget set up as a transparent editor.
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->frameImage(), ":/theme/guiextend/richedit_frame.png");
    // The comparison above would pass for a path that leads nowhere, so the resource is looked up
    // as well.
    EXPECT_TRUE(QFile::exists(edit->frameImage()));
    EXPECT_EQ(frameOf(edit)->frameType(), int(FrameDrawer::NinePieces));
    EXPECT_EQ(frameOf(edit)->geometry(), edit->rect());
    EXPECT_TRUE(widget->verticalScrollBar()->styleSheet().contains("width: 11px"));
    EXPECT_EQ(widget->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(widget->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(widget->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(widget->acceptDrops());
    EXPECT_TRUE(widget->testAttribute(Qt::WA_Hover));
    EXPECT_EQ(widget->font().pixelSize(), 14);
    // With a fully transparent base colour, what the scene draws beneath the widget, such as the
    // frame, shows through the text area.
    EXPECT_EQ(widget->palette().color(QPalette::Base).alpha(), 0);
    EXPECT_EQ(widget->palette().color(QPalette::Highlight), QColor(51, 153, 255));
    EXPECT_EQ(edit->dragFlag(), UIControl::NotDrag);
    // Focus is split between the two: the control takes Tab and the widget takes clicks. The focus
    // test further down builds on this.
    EXPECT_EQ(edit->focusPolicy(), Qt::TabFocus);
}

TEST_F(RichTextControlTest, TheWidgetFollowsMovesResizesAndVisibility)
{
    auto* box = window->find<UIControl>("box");
    box->setMargins(QMargins(30, 20, 30, 10));
    // A graphics layout normally recalculates on a later event. Activating it here applies the new
    // margins at once, so the next line does not read the old place.
    box->layout()->activate();
    EXPECT_EQ(widget->geometry(), sceneRectOf(edit));
    EXPECT_EQ(widget->geometry().topLeft(), QPoint(30, 20));
    box->setPos(0, 50);  // the parent moves
    EXPECT_EQ(widget->geometry(), sceneRectOf(edit));
    // The box's y of 50 plus its top margin of 20 gives 70. The edit's position inside the box did
    // not change, so the widget has to notice its parent's move.
    EXPECT_EQ(widget->geometry().top(), 70);
    // Hiding a parent item hides its child items, but the widget is no item and has to be hidden
    // and shown along with them.
    box->hide();
    EXPECT_FALSE(widget->isVisible());
    box->show();
    EXPECT_TRUE(widget->isVisible());

    // Made outside any scene: no window of its own; it joins the view later.
    auto* loose = new UIRichTextEdit;
    // Lets events posted by the constructor run first, so that a window shown late would be caught
    // by the loop below.
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<RichTextEdit*>(top) && top->isVisible());
    loose->setParentItem(window->window()->rootContainter());
    loose->setGeometry(100, 200, 150, 60);
    // Up to here the control may or may not have had a widget; once its item is in the window's
    // scene, it must have one.
    ASSERT_NE(loose->realWidget(), nullptr);
    EXPECT_EQ(loose->realWidget()->parentWidget(), window->window());
    EXPECT_EQ(loose->realWidget()->geometry(), QRect(100, 200, 150, 60));
    delete loose;
    // The three left are the widgets of edit, other and view.
    EXPECT_EQ(window->window()->findChildren<RichTextEdit*>().size(), 3) << "the widget goes with its control";
}

// Works without the fixture because it destroys the view itself. The scene is declared first and
// owns the control, so the control outlives the view and is deleted with the scene.
TEST(RichTextControl, AControlWhoseWidgetWentWithItsViewStaysHarmless)
{
    richtext::registerRichTextClasses();
    QGraphicsScene scene;
    auto view = std::make_unique<QGraphicsView>(&scene);
    auto* control = new UIRichTextEdit;
    scene.addItem(control);
    ASSERT_NE(control->realWidget(), nullptr);
    // Deleting the view deletes its child widgets, the control's among them, while the control
    // stays in the scene.
    view.reset();
    EXPECT_EQ(control->realWidget(), nullptr);
    // With the widget gone, setters and commands have to return quietly and getters have to give
    // neutral values: empty text, null pointers, a null cursor.
    control->setPlainText("x");
    control->setReadOnly(true);
    control->clear();
    control->copy();
    control->paste();
    control->scrollToBottom();
    EXPECT_TRUE(control->plainText().isEmpty());
    EXPECT_EQ(control->document(), nullptr);
    EXPECT_EQ(control->gifPool(), nullptr);
    EXPECT_TRUE(control->textCursor().isNull());
    // Without a widget there is no scroll offset to add, so the point comes back unchanged.
    EXPECT_EQ(control->mapToContents(QPointF(3, 4)), QPointF(3, 4));
}

TEST_F(RichTextControlTest, TheEditMenuOffersWhatCanBeDone)
{
    // Compared as a list, so the order of the menu items counts as well as their names.
    const QStringList all = {"inputCutAction", "inputCopyAction", "inputPasteAction", "inputSelectAll"};
    const struct {
        const char* name;
        bool readOnly;
        const char* text;
        bool selected;
        const char* clipboardText;
        const char* clipboardFormat;
        // The items expected to be enabled. The menu holds the same four in each row and only
        // their state differs: without a selection an editable control offers neither Cut nor
        // Copy, while a read-only one offers Copy even when it is empty.
        QStringList enabled;
    } cases[] = {
        {"nothing selected, clipboard empty", false, "abc", false, "", "", {"inputSelectAll"}},
        {"selection, text on the clipboard", false, "abc", true, "x", "", all},
        {"empty, own items on the clipboard", false, "", false, "", "MIME/TextEdit", {"inputPasteAction"}},
        {"a format nobody reads", false, "abc", false, "", "application/x-other", {"inputSelectAll"}},
        {"read-only keeps Copy", true, "abc", false, "x", "", {"inputCopyAction", "inputSelectAll"}},
        {"read-only and empty", true, "", false, "x", "", {"inputCopyAction"}},
    };
    QSignalSpy aboutToShow(edit, &UIRichTextEdit::aboutToShowMenu);
    for (const auto& c : cases) {
        edit->setReadOnly(c.readOnly);
        // Replacing the text also drops the selection of the row before, so the rows do not depend
        // on their order.
        edit->setPlainText(c.text);
        if (c.selected)
            selectAll(edit);
        putOnClipboard(c.clipboardText, c.clipboardFormat);
        // Cleared right before the click, so the count of one belongs to this menu alone.
        aboutToShow.clear();
        OpenedMenu opened = rightClick(widget);
        ASSERT_TRUE(opened.menu) << c.name;
        EXPECT_EQ(opened.names, all) << c.name;
        EXPECT_EQ(opened.enabled, c.enabled) << c.name;
        ASSERT_EQ(aboutToShow.count(), 1) << c.name;
        // The signal's second argument is the menu about to be shown, the same object that then
        // opens, so a receiver can still change it.
        EXPECT_EQ(aboutToShow.at(0).at(1).value<UIMenu*>(), opened.menu.data()) << c.name;
        closeMenu(opened);
    }

    // Each item reaches the control's slot of its name.
    edit->setReadOnly(false);
    edit->setPlainText("one two");
    OpenedMenu opened = rightClick(widget);
    ASSERT_TRUE(opened.menu);
    opened.menu->actionByName("inputSelectAll")->trigger();
    EXPECT_EQ(widget->textCursor().selectedText(), "one two");
    closeMenu(opened);
    // The selection made through the first menu is what the second one copies, so these steps must
    // stay in this order.
    opened = rightClick(widget);
    opened.menu->actionByName("inputCopyAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
    closeMenu(opened);

    // Without the default menu the request is only reported.
    edit->setDefaultContextMenu(false);
    QSignalSpy requested(edit, &UIRichTextEdit::contextMenu);
    opened = rightClick(widget);
    // No menu may open here, neither the control's nor one of the widget's own.
    EXPECT_FALSE(opened.menu);
    EXPECT_EQ(requested.count(), 1);
    closeMenu(opened);
}

TEST_F(RichTextControlTest, ADoubleClickSelectsTheRunOfOneCharacterClass)
{
    const QString pictures = QString("ab") + kObject + kObject + "cd";
    const struct {
        QString text;
        // A cursor position between characters. The character before it decides the run, and the
        // one after it only at position 0: in "abc123", position 3 follows "c" and gives "abc",
        // position 4 follows "1" and gives "123".
        int position;
        // The rows also fix the class borders: "[" and "`" lie between "Z" and "a" in ASCII but
        // are no letters, and a full-width comma belongs to the Chinese run around it.
        QString selected;
    } cases[] = {
        {"abc123", 0, "abc"},
        {"abc123", 1, "abc"},
        {"abc123", 3, "abc"},
        {"abc123", 4, "123"},
        {"abc123", 6, "123"},
        {"a.b", 2, "."},  // between "." and "b"
        {"a.b", 3, "b"},  // after "b"
        {"Za[`", 1, "Za"},
        {"Za[`", 3, "[`"},
        {"ok 你好，主播 ok", 5, "你好，主播"},
        {"go  on", 3, "  "},
        {"ab\tcd", 5, "cd"},
        {pictures, 3, QString(2, kObject)},
        {"\n\n", 0, QString(2, kParagraph)},  // the end stops the scan
    };
    for (const auto& c : cases) {
        edit->clearText();
        UIRichTextCursor cursor = edit->textCursor();
        if (c.text == pictures) {
            // Plain text cannot carry pictures, so this row is put together piece by piece.
            // Inserting through a copy also pushes the widget's cursor along, as it stands at the
            // same place, so the pictures land behind "ab".
            cursor.insertText("ab", QTextCharFormat());
            insertPicture(edit, "p1");
            insertPicture(edit, "p2");
            cursor = edit->textCursor();
            cursor.insertText("cd", QTextCharFormat());
        } else {
            edit->setPlainText(c.text);
        }
        QTextCursor at = widget->textCursor();
        // This takes the place of the press, so the point (1, 1) sent below does not decide which
        // run is selected.
        at.setPosition(c.position);
        widget->setTextCursor(at);
        // Through the widget, as a double click arrives: the position was
        // set by the press before it.
        sendMouse(QEvent::MouseButtonDblClick, QPoint(1, 1));
        EXPECT_EQ(widget->textCursor().selectedText(), c.selected) << c.text.toStdString() << " at " << c.position;
    }

    // A real double click on a word: the press places the cursor, the
    // double click selects around it.
    edit->setPlainText("hello world");
    QTextCursor inWorld(edit->document());
    // "world" covers positions 6 to 11, so 8 lies inside the word. cursorRect() answers in
    // viewport coordinates, which is what sendMouse() expects.
    inWorld.setPosition(8);
    const QPoint point = widget->cursorRect(inWorld).center();
    // Qt delivers a double click as press, release, double click, release: the double click takes
    // the place of the second press.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        sendMouse(type, point);
    EXPECT_EQ(widget->textCursor().selectedText(), "world");
}

TEST_F(RichTextControlTest, KeysReachTheWidgetThroughTheControl)
{
    QSignalSpy returned(edit, &UIRichTextEdit::returnPressed);
    QSignalSpy changed(edit, &UIRichTextEdit::textChanged);
    widget->setFocus();
    QTest::keyClicks(widget, "ab");
    EXPECT_EQ(edit->plainText(), "ab");
    // One change per letter is the least; further signals for the same key are allowed.
    EXPECT_GE(changed.count(), 2);

    const struct {
        const char* name;
        bool readOnly;
        Qt::KeyboardModifiers modifiers;
        bool submits;
        // The block count after the key. Two for Shift+Return means a real new paragraph, where a
        // plain QTextEdit would put a line separator inside the same block.
        int blocks;
    } cases[] = {
        {"Return breaks the line", false, Qt::NoModifier, false, 2},
        {"Shift+Return breaks the line", false, Qt::ShiftModifier, false, 2},
        {"Ctrl+Return submits", false, Qt::ControlModifier, true, 1},
        {"read-only ignores Return", true, Qt::NoModifier, false, 1},
        {"read-only ignores Ctrl+Return", true, Qt::ControlModifier, false, 1},
    };
    for (const auto& c : cases) {
        edit->setReadOnly(false);
        edit->setPlainText("ab");
        widget->moveCursor(QTextCursor::End);
        // The row's read-only state comes last, so it bears on the key press and not on preparing
        // the text and cursor.
        edit->setReadOnly(c.readOnly);
        returned.clear();
        QTest::keyClick(widget, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(returned.count(), c.submits ? 1 : 0) << c.name;
        EXPECT_EQ(edit->document()->blockCount(), c.blocks) << c.name;
    }
}

TEST_F(RichTextControlTest, FocusAndHoverShowInTheFrame)
{
    QSignalSpy positions(edit, &UIRichTextEdit::cursorPositionChanged);
    UIFrameControl* frame = frameOf(edit);
    edit->setPlainText("abc");

    // A click's focus reaches the widget itself; the control hands on none.
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(widget->hasFocus());

    // Tab lands on the control and moves the keys into the widget.
    edit->clearFocus();
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(widget->hasFocus());
    EXPECT_TRUE(frame->isChecked());
    ASSERT_FALSE(positions.isEmpty());
    // The arguments are the old and the new position, and -1 stands for no focus: gaining it
    // reports -1 to the current position.
    EXPECT_EQ(positions.last(), (QVariantList{-1, widget->textCursor().position()}));

    // With tabChangesFocus, Tab in the widget goes on to the next control.
    edit->setTabChangesFocus(true);
    QTest::keyClick(widget, Qt::Key_Tab);
    EXPECT_TRUE(other->realWidget()->hasFocus());
    // The unchanged text shows that the Tab key moved the focus and was not typed as a character.
    EXPECT_EQ(edit->plainText(), "abc");
    EXPECT_FALSE(frame->isChecked());
    // Losing focus reports the reverse, from position 0, where setPlainText() left the cursor, to
    // -1.
    EXPECT_EQ(positions.last(), (QVariantList{0, -1}));

    // From another control, wherever an earlier test left the mouse.
    window->hover(view, QPointF(3, 3));
    window->hover(view, QPointF(5, 5));
    window->hover(edit, QPointF(40, 40));
    EXPECT_TRUE(frame->isHovered());
    window->hoverAway();
    EXPECT_FALSE(frame->isHovered());
}

TEST_F(RichTextControlTest, CopiesSelectionAsPlainTextHtmlAndItemsAndPastesThemBack)
{
    UIRichTextCursor cursor = edit->textCursor();
    // Contains the characters that HTML gives a meaning, so missing escaping would show in the
    // copied markup.
    cursor.insertText("a<b>&", QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText("c", QTextCharFormat());
    widget->setTextCursor(cursor);
    insertPicture(edit, "[wx]", "[wx]");  // a picture with a text form
    insertPicture(edit, "photo");         // one without
    cursor = edit->textCursor();
    cursor.insertText("d", QTextCharFormat());
    selectAll(edit);
    edit->copy();

    // The clipboard owns this object and drops it when new content is set, so the checks on it
    // come before the next putOnClipboard().
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The block end becomes a newline, the first picture its text form "[wx]", and the picture
    // without a text form leaves nothing.
    EXPECT_EQ(copied->text(), "a<b>&\nc[wx]d");
    // The block end becomes <br>, and both pictures are left out, even the one with a text form.
    EXPECT_EQ(copied->html(), "<html><body>a&lt;b&gt;&amp;<br>cd</body></html>");
    // The text sits in one item between an opening and a closing mark. Neither picture is in it,
    // so "c" and "d" meet.
    EXPECT_EQ(richtexttest::mimeItems(copied), (QStringList{"[Text]", "a<b>&\ncd", "[/Text]"}));

    // The items come back as text; nothing of them ever becomes markup.
    other->paste();
    // This result shows that the paste read the items: the plain text on the same clipboard would
    // have brought "[wx]" along.
    EXPECT_EQ(other->plainText(), "a<b>&\ncd");
    EXPECT_EQ(other->document()->blockCount(), 2);

    // A read-only control takes nothing, neither items nor plain text.
    view->paste();
    putOnClipboard("plain");
    view->paste();
    EXPECT_TRUE(view->plainText().isEmpty());

    // Line ends of every kind become the line break; objects and the
    // document's own marks drop out.
    const struct {
        QString text;
        // "|" stands for the line break. U+FDD1, with which Qt's document ends a frame, counts as
        // a break, while U+FDD0, which begins one, disappears.
        QString normalized;
    } texts[] = {
        {QString("a") + QChar(0x2029) + "b" + QChar(0xFDD1) + "c" + QChar(0x200B) + "d", "a|b|c|d"},
        {QString("a") + kObject + QChar(0xFDD0) + "b", "ab"},
    };
    for (const auto& t : texts) {
        // normalizeText() changes its argument in place, so it works on a copy of the constant
        // row.
        QString text = t.text;
        TextEditDefaultCopyPasteHandler::normalizeText(text, "|");
        EXPECT_EQ(text, t.normalized);
    }

    // Other content, each within the control's limits: plain text is taken,
    // HTML alone is not.
    const struct {
        const char* name;
        // -1 sets no limit. Otherwise the text already there counts: with a limit of 4 and "xy"
        // kept, two characters are left and "abcdef" is cut to "ab".
        int maxCharacters;
        const char* kept;
        // A null pointer here or in html leaves that format out of the clipboard data altogether,
        // which differs from offering an empty text.
        const char* text;
        const char* html;
        const char* result;
    } pastes[] = {
        {"plain text", -1, "x", "yz", nullptr, "xyz"},
        {"plain text over the limit", 4, "xy", "abcdef", nullptr, "xyab"},
        {"no room left", 2, "xy", "abc", nullptr, "xy"},
        {"HTML alone", -1, "x", nullptr, "<b>bold</b>", "x"},
    };
    for (const auto& p : pastes) {
        other->setPlainText(p.kept);
        // Pasted text goes in at the cursor, so the kept text has to lie before it for the
        // expected results to hold.
        other->realWidget()->moveCursor(QTextCursor::End);
        InsertLimits limits;
        limits.maxCharacters = p.maxCharacters;
        other->realWidget()->setInsertLimits(limits);
        // The clipboard takes ownership in setMimeData(), so the object is not deleted here.
        auto* mime = new QMimeData;
        if (p.text)
            mime->setText(p.text);
        if (p.html)
            mime->setHtml(p.html);
        QApplication::clipboard()->setMimeData(mime);
        other->paste();
        EXPECT_EQ(other->plainText(), p.result) << p.name;
    }
}

TEST_F(RichTextControlTest, TheWidgetsSignalsReachTheControl)
{
    QSignalSpy links(edit, &UIRichTextEdit::linkClicked);
    QSignalSpy htmlLinks(edit, &UIRichTextEdit::htmlLinkClicked);
    QSignalSpy zoom(edit, &UIRichTextEdit::zoomIconPressed);
    QSignalSpy formats(edit, &UIRichTextEdit::currentCharFormatChanged);
    QSignalSpy positions(edit, &UIRichTextEdit::cursorPositionChanged);
    // Emitting the widget's signals directly tests the forwarding alone, without a real link or
    // zoom icon under the mouse.
    Q_EMIT widget->clickedLink("user://", "42");
    Q_EMIT widget->htmlLinkClicked("mailto://");
    Q_EMIT widget->zoomIconPressed(QPoint(5, 6));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    widget->setCurrentCharFormat(bold);
    edit->setPlainText("abc");
    widget->moveCursor(QTextCursor::End);

    // value(0) gives an empty list when no signal arrived, so a missing signal fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(links.value(0), (QVariantList{"user://", "42"}));
    EXPECT_EQ(htmlLinks.value(0), QVariantList{"mailto://"});
    EXPECT_EQ(zoom.value(0), QVariantList{QPoint(5, 6)});
    EXPECT_FALSE(formats.isEmpty());
    ASSERT_FALSE(positions.isEmpty());
    // setPlainText() leaves the cursor at 0, and End moves it behind the third character. Moves
    // are reported without focus too.
    EXPECT_EQ(positions.last(), (QVariantList{0, 3}));

    // A point of the viewport in document coordinates follows the scroll.
    QStringList lines;
    // Sixty lines of a 14-pixel font are far taller than the edit's 140 pixels, so there must be
    // something to scroll.
    for (int i = 0; i < 60; ++i)
        lines << QString("line %1").arg(i);
    edit->setPlainText(lines.join('\n'));
    edit->scrollToBottom();
    const int scrolled = edit->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // Only y takes on the scroll bar's value; the horizontal position stays as it was.
    EXPECT_EQ(edit->mapToContents(QPointF(3, 4)), QPointF(3, 4 + scrolled));
}
