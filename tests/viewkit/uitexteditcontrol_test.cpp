/*
 * Tests the text edit control, a graphics item whose text lives in a real editor widget laid over
 * the view. Most tests share a fixture that opens a window and finds both halves. Keys and clicks
 * are sent to the editor, while settings, text and signals are mostly checked on the control, so
 * each test also covers the way between the two. Covered are the editor's geometry and lifetime,
 * Return and its modifiers, the maximum length together with undo, the placeholder, the context
 * menu, and what pasted HTML may load.
 */
#include "qtexteditex.h"
#include "uimenu.h"
#include "uitexteditcontrol.h"

#include "controltestwindow.h"
#include "qtwait.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using viewkittest::closeMenu;
using viewkittest::FixtureDir;
using viewkittest::OpenedMenu;
using viewkittest::putOnClipboard;
using viewkittest::rightClick;

namespace {

// The box is 140 high: 120 for the edit and margins of 10 above and below it.
const QByteArray kEditWindow = R"(
    <UIControl objectName="box" layout="VBox" fixHeight="140" margins="10,10,10,10">
      <UITextEditControl objectName="edit" fixHeight="120" placeholderText="Paste"/>
    </UIControl>
    <UILineEditControl objectName="elsewhere" fixHeight="30"/>
    <UIControl/>)";

// The editor is a widget below the graphics view and not a child of the control, so it is found by
// object name, and the control must already be in a view.
QTextEditEx* editorOf(UITextEditControl* control)
{
    return control->graphicsView()->findChild<QTextEditEx*>(QStringLiteral("_ObjectName_QTextEditEx"));
}

// Tests compare this directly with the editor's widget geometry, which works because scene and
// window coordinates coincide in the test window.
QRect sceneRectOf(const UIControl* control)
{
    return QRect(control->mapToScene(QPointF(0, 0)).toPoint(), QSize(control->width(), control->height()));
}

// Whether anything is drawn in the placeholder's place (its grey text).
bool placeholderShown(const ControlWindow& window, UITextEditControl* edit)
{
    const QImage image = window.grab();
    // Right of where the text cursor blinks.
    const QRect area(window.viewPoint(edit, QPointF(8, 6)), QSize(edit->width() - 16, 18));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // A pixel with red below 200 counts as drawn. Grey has equal channels, so red alone is
            // enough, but the background must stay lighter than that.
            if (c.red() < 200)
                return true;
        }
    }
    return false;
}

// Every test gets a window of its own. A failed assertion in SetUp keeps the test body from
// running, so the tests can use both pointers without checking them.
class TextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.isReady());
        edit = window.find<UITextEditControl>("edit");
        ASSERT_NE(edit, nullptr);
        editor = editorOf(edit);
        ASSERT_NE(editor, nullptr);
    }

    ControlWindow window{kEditWindow};
    // Both pointers refer to objects that live with the window, and the fixture does not delete
    // them.
    UITextEditControl* edit = nullptr;
    QTextEditEx* editor = nullptr;
};

} // namespace

TEST(UITextEditControl, EveryPropertyFromALayoutFileAndTheEditorOverTheControl)
{
    ControlWindow window(R"(
        <UIControl objectName="box" layout="VBox" fixHeight="140" margins="10,10,10,10">
          <UITextEditControl objectName="edit" defaultContextMenuEnable="false" readOnly="true"
                             frameImage=":/theme/gui_edit_frame.png" plainText="Copy" placeholderText="Paste"/>
        </UIControl>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* edit = window.find<UITextEditControl>("edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->defaultContextMenuEnable());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->frameImage(), QStringLiteral(":/theme/gui_edit_frame.png"));
    // Texts from the layout go through translation: the file says "Copy" and the control gives
    // back 复制. The placeholder is treated the same way.
    EXPECT_EQ(edit->plainText(), QStringLiteral("复制"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("粘贴"));
    QTextEditEx* editor = editorOf(edit);
    ASSERT_NE(editor, nullptr);
    // The editor is a direct child of the window and is not embedded in the scene, so the control
    // has to keep its place and visibility in step.
    EXPECT_EQ(editor->parentWidget(), window.window());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), sceneRectOf(edit));
    // Margins of 10 take 20 off each direction, which leaves 120 of the box's 140 in height.
    EXPECT_EQ(editor->geometry(), QRect(10, 10, 380, 120));
    EXPECT_FALSE(editor->openLinks());
    EXPECT_TRUE(editor->placeholderText().isEmpty() == false);
    // The qualified call reaches the base class's property, which the editor's own placeholderText
    // hides. The text must be held only in the editor's own one.
    EXPECT_TRUE(editor->QTextEdit::placeholderText().isEmpty()) << "Qt's own placeholder would draw twice";
}

TEST_F(TextEditTest, TheEditorFollowsMovesResizesAndVisibility)
{
    auto* box = window.find<UIControl>("box");
    box->setMargins(QMargins(30, 20, 30, 10));
    // Applies the new margins now, where the layout would otherwise wait for an event.
    box->layout()->activate();
    EXPECT_EQ(editor->geometry(), sceneRectOf(edit));
    EXPECT_EQ(editor->geometry().topLeft(), QPoint(30, 20));
    box->setPos(0, 50);  // the parent moves
    EXPECT_EQ(editor->geometry(), sceneRectOf(edit));
    // 20 from the margin and 50 from the parent's move. The control's position within its parent
    // has not changed, so the editor must follow its ancestors too.
    EXPECT_EQ(editor->geometry().top(), 70);
    box->hide();
    EXPECT_FALSE(editor->isVisible());
    box->show();
    EXPECT_TRUE(editor->isVisible());

    // Made outside any scene: no window of its own, it joins the view later.
    auto* loose = new UITextEditControl;
    // Runs what the construction may have posted, so that a window appearing late would be seen by
    // the loop below.
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QTextEditEx*>(top)) {
            EXPECT_FALSE(top->isVisible());
        }
    }
    // The control enters the scene through its parent, and only now is there a view for its editor
    // to join.
    loose->setParentItem(window.window()->rootContainter());
    loose->setGeometry(100, 200, 150, 60);
    QTextEditEx* looseEditor = nullptr;
    for (QTextEditEx* other : window.window()->findChildren<QTextEditEx*>()) {
        // The window now holds two editors, and the one that is not the fixture's belongs to the
        // new control.
        if (other != editor)
            looseEditor = other;
    }
    ASSERT_NE(looseEditor, nullptr);
    EXPECT_EQ(looseEditor->geometry(), QRect(100, 200, 150, 60));
    delete loose;
    EXPECT_EQ(window.window()->findChildren<QTextEditEx*>().size(), 1) << "the editor goes with its control";
}

TEST_F(TextEditTest, ReturnSubmitsOrBreaksTheLineByModifiersAndMode)
{
    QSignalSpy returned(edit, &UITextEditControl::returnPressed);
    QSignalSpy keys(edit, &UITextEditControl::keyPressed);
    // The settings, the modifiers held with Return, and whether that submits the text or starts a
    // new line. No case does both.
    struct Case {
        const char* name;
        bool ctrlEnterAsEnter;
        bool readOnly;
        bool acceptEnter;
        Qt::KeyboardModifiers modifiers;
        bool submits;
        bool newLine;
    };
    // Normally plain Return submits, and Shift or Ctrl breaks the line. In ctrl mode only
    // Ctrl+Return submits and the other two break the line. A read-only edit, or one that does not
    // accept Enter, does neither but still reports the key.
    const Case cases[] = {
        {"Return", false, false, true, Qt::NoModifier, true, false},
        {"Shift+Return", false, false, true, Qt::ShiftModifier, false, true},
        {"Ctrl+Return", false, false, true, Qt::ControlModifier, false, true},
        {"ctrl mode: Return", true, false, true, Qt::NoModifier, false, true},
        {"ctrl mode: Shift+Return", true, false, true, Qt::ShiftModifier, false, true},
        {"ctrl mode: Ctrl+Return", true, false, true, Qt::ControlModifier, true, false},
        {"read-only", false, true, true, Qt::NoModifier, false, false},
        {"Enter not accepted", false, false, false, Qt::NoModifier, false, false},
    };
    editor->setFocus();
    for (const Case& c : cases) {
        // All cases share one control, so the read-only state of the case before is lifted first.
        // The case's own state is set last, once text and cursor are ready.
        edit->setReadOnly(false);
        edit->setPlainText(QStringLiteral("ab"));
        editor->moveCursor(QTextCursor::End);
        edit->makeCtrlEnterAsEnter(c.ctrlEnterAsEnter);
        edit->setAcceptEnter(c.acceptEnter);
        edit->setReadOnly(c.readOnly);
        // Anything the setup sent is dropped, so that only the key press below is counted.
        returned.clear();
        keys.clear();
        QTest::keyClick(editor, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(returned.count(), c.submits ? 1 : 0) << c.name;
        // Every key is reported, the modifiers' own presses too.
        const int modifierKeys = bool(c.modifiers & Qt::ShiftModifier) + bool(c.modifiers & Qt::ControlModifier);
        EXPECT_EQ(keys.count(), 1 + modifierKeys) << c.name;
        // Blocks are counted because a soft line break stays inside its block, while a new
        // paragraph makes the second one.
        EXPECT_EQ(edit->document()->blockCount(), c.newLine ? 2 : 1) << c.name;
        EXPECT_FALSE(edit->plainText().contains(QChar(0x2028))) << c.name << ": a paragraph, not a line separator";
    }
}

TEST_F(TextEditTest, MaximumLengthCutsWhatCameInAndKeepsTheRest)
{
    editor->setFocus();
    edit->setMaxLength(6);

    // Typing in the middle past the maximum drops the new characters, the
    // cursor stays where it was.
    edit->setPlainText(QStringLiteral("abcdef"));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(3);
    edit->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("XY"));
    // The six letters already fill the maximum, so neither X nor Y finds room.
    EXPECT_EQ(edit->plainText(), QStringLiteral("abcdef"));
    EXPECT_EQ(edit->textCursor().position(), 3);

    // A long paste is cut before the cursor.
    edit->setPlainText(QStringLiteral("ab"));
    editor->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("1234567"));
    edit->paste();
    // 2 + 7 characters are 3 over the maximum of 6, so the end of the pasted text, 567, is dropped
    // and the cursor stands behind the 4.
    EXPECT_EQ(edit->plainText(), QStringLiteral("ab1234"));
    EXPECT_EQ(edit->textCursor().position(), 6);

    // A text set whole keeps its beginning (the cursor was at 0, not at its end).
    edit->setPlainText(QStringLiteral("主播小明的直播间欢迎你"));
    // Of 11 characters the first 6 stay. Cutting before a cursor at 0 would find nothing to
    // remove, so this case needs the end of the text cut instead.
    EXPECT_EQ(edit->plainText(), QStringLiteral("主播小明的直"));

    // Formatting and the undo history survive the cut.
    edit->clear();
    edit->setMaxLength(5);
    edit->insertHtml(QStringLiteral("<b>bold</b>"));
    editor->moveCursor(QTextCursor::End);
    // The bold word takes 4 of 5 places, so x fits while y and z are refused.
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    EXPECT_EQ(edit->plainText(), QStringLiteral("boldx"));
    QTextCursor probe(edit->document());
    probe.setPosition(2);
    // Position 2 is inside the bold word. A cut that set the whole text again as plain text would
    // lose the weight.
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    // Undo walks back through states within the maximum and ends empty;
    // redo comes forward again (a refused key is no step to get stuck on).
    QTextDocument* doc = edit->document();
    // Checked after every single undo, because a text over the maximum could otherwise come back
    // for one step and go unnoticed.
    while (doc->isUndoAvailable()) {
        doc->undo();
        EXPECT_LE(edit->plainText().size(), 5) << edit->plainText().toStdString();
    }
    EXPECT_EQ(edit->plainText(), QString());
    while (doc->isRedoAvailable())
        doc->redo();
    EXPECT_EQ(edit->plainText(), QStringLiteral("boldx"));
    editor->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("long paste"));
    // The text is already at 5, so all of the paste is cut away again.
    edit->paste();
    EXPECT_EQ(edit->plainText(), QStringLiteral("boldx"));
    edit->document()->undo();
    // If the cut were an undo step of its own, this one undo would bring the long text back.
    EXPECT_EQ(edit->plainText(), QStringLiteral("boldx")) << "the paste and its cut were one step";
}

TEST_F(TextEditTest, TypingSelectionUndoAndPlaceholder)
{
    QSignalSpy changed(edit, &UITextEditControl::textChanged);
    EXPECT_TRUE(placeholderShown(window, edit)) << "empty and unfocused";

    window.click(window.find<UIControl>("box"), QPointF(50, 50));
    // A scrolling text widget gets its mouse events on the viewport, so the click goes there and
    // not to the editor itself.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_FALSE(placeholderShown(window, edit)) << "focused and writable";
    QTest::keyClicks(editor, QStringLiteral("hello"));
    EXPECT_EQ(edit->plainText(), QStringLiteral("hello"));
    // One signal for each of the five letters.
    EXPECT_EQ(changed.count(), 5);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("lo"));
    QTest::keyClicks(editor, QStringLiteral("p"));
    // The typed p replaces the selected "lo", which gives "hel" + "p".
    EXPECT_EQ(edit->plainText(), QStringLiteral("help"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // A single undo takes back the typed letter and the removal of the selection together.
    EXPECT_EQ(edit->plainText(), QStringLiteral("hello"));

    edit->clear();
    edit->setReadOnly(true);
    EXPECT_TRUE(editor->hasFocus());
    // An empty edit shows the placeholder unless it has the focus and can be written to, so
    // read-only is enough to bring it back.
    EXPECT_TRUE(placeholderShown(window, edit)) << "focused but read-only";
}

TEST_F(TextEditTest, ContextMenuRulesAndNoLocalFiles)
{
    // The names in menu order. Every case must show all four actions, and only which of them are
    // enabled differs.
    const QStringList all{"inputCutAction", "inputCopyAction", "inputPasteAction", "inputSelectAll"};
    struct Case {
        const char* name;
        const char* text;
        bool selectAll;
        bool readOnly;
        bool clipboardText;
        QStringList enabled;
    };
    // Cut needs a selection and a writable edit, and paste needs text on the clipboard and a
    // writable edit. In the read-only case copy stays enabled although the test selects nothing.
    // An empty edit disables select all as well.
    const Case cases[] = {
        {"selection, clipboard", "abc", true, false, true, all},
        {"no selection", "abc", false, false, true, {"inputPasteAction", "inputSelectAll"}},
        {"empty, nothing to paste", "", false, false, false, {}},
        {"read-only", "abc", false, true, true, {"inputCopyAction", "inputSelectAll"}},
    };
    for (const Case& c : cases) {
        // The clipboard outlives each case, so it is set every time. Text left from the case
        // before would enable paste.
        putOnClipboard(c.clipboardText ? QStringLiteral("clip") : QString());
        edit->setReadOnly(c.readOnly);
        edit->setPlainText(QString::fromLatin1(c.text));
        if (c.selectAll)
            edit->selectAll();
        OpenedMenu opened = rightClick(editor);
        ASSERT_NE(opened.menu, nullptr) << c.name;
        EXPECT_EQ(opened.names, all) << c.name;
        EXPECT_EQ(opened.enabled, c.enabled) << c.name;
        // Closed before the next round, since an open popup would take the next right click.
        closeMenu(opened);
    }

    // Without the toolkit's menu the request is handed on and nothing opens.
    edit->setDefaultContextMenuEnable(false);
    QSignalSpy requested(edit, &UITextEditControl::contextMenu);
    OpenedMenu none = rightClick(editor);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(none.menu, nullptr);

    // Pasted HTML reads no local file and follows no link.
    FixtureDir dir;
    // A real, readable picture, so that a failed load below means it was refused and not that the
    // file was missing.
    const QString local = dir.save("secret.png", viewkittest::filledImage(8, 8, Qt::red));
    edit->setReadOnly(false);
    edit->clear();
    edit->insertHtml(QStringLiteral("<a href=\"file:///etc/passwd\">link</a><img src=\"%1\"><img src=\"file://%1\">"
                                    "<img src=\":/theme/menu/gui_menu_action_checked.png\">")
                         .arg(local));
    // loadResource is where the document asks for its pictures. The file URL and the bare path
    // without a scheme are tried separately, since a check on the scheme alone would miss the
    // second.
    EXPECT_FALSE(editor->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isValid());
    EXPECT_FALSE(editor->loadResource(QTextDocument::ImageResource, QUrl(local)).isValid());
    // A picture from the program's resources still loads, so the two results above are not simply
    // a refusal of everything.
    EXPECT_TRUE(editor->loadResource(QTextDocument::ImageResource,
                                     QUrl(QStringLiteral("qrc:/theme/menu/gui_menu_action_checked.png")))
                    .isValid());
    QSignalSpy anchors(edit, &UITextEditControl::anchorClicked);
    const QString before = edit->toHtml();
    // Emits the signal a click on the link would cause. The control must pass it on once and leave
    // the rest to its receiver.
    Q_EMIT editor->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(anchors.count(), 1);
    EXPECT_EQ(edit->toHtml(), before);
    // Following the link would have set the browser's source, and an empty one shows that it
    // stayed where it was.
    EXPECT_TRUE(editor->source().isEmpty());
}
