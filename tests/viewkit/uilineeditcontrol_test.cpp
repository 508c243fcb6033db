/*
 * Drives the line edit control, a frame around a real QLineEdit embedded in a graphics scene, with
 * mouse and key events sent to the window. Results are read from the control, from the wrapped
 * editor, from the clipboard and, for the looks, from pixels of a grabbed picture. The fixture
 * supplies two edits, so that clicking one takes the focus from the other. The clipboard is shared
 * by the whole application, so each test that depends on it fills it first.
 */
#include "qlineeditex.h"
#include "uiframecontrol.h"
#include "uilineeditcontrol.h"
#include "uimenu.h"

#include "controltestwindow.h"
#include "qtwait.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using viewkittest::closeMenu;
using viewkittest::descendantItem;
using viewkittest::OpenedMenu;
using viewkittest::putOnClipboard;
using viewkittest::rightClick;

namespace {

// Compared exactly with grabbed pixels; qRgb() makes them fully opaque. They have to follow the
// frame images when those change.
const QRgb kNormalBorder = qRgb(204, 204, 204);
const QRgb kHoverBorder = qRgb(160, 160, 160);
const QRgb kFocusBorder = qRgb(255, 122, 35);
const QRgb kReadOnlyFill = qRgb(242, 242, 242);

const QByteArray kTwoEdits = R"(
    <UILineEditControl objectName="account" fixHeight="30" editMargins="6,0,6,0" placeholderText="Paste"/>
    <UILineEditControl objectName="password" fixHeight="30" editMargins="6,0,6,0"/>
    <UIControl/>)";

// The wrapped editor, for what the tests read or set on it directly, such as echo mode, selection
// and cursor.
QLineEdit* editorOf(UILineEditControl* edit)
{
    return edit->realWidget();
}

// The top border's middle pixel: the frame's border colour of the look shown.
QRgb borderOf(const ControlWindow& window, UILineEditControl* edit)
{
    // y = 0 is the top pixel row, and half the width keeps clear of the corners.
    return window.grab().pixel(window.viewPoint(edit, QPointF(edit->width() / 2, 0)));
}

class LineEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.isReady());
        account = window.find<UILineEditControl>("account");
        password = window.find<UILineEditControl>("password");
        ASSERT_TRUE(account && password);
    }

    ControlWindow window{kTwoEdits};
    UILineEditControl* account = nullptr;
    UILineEditControl* password = nullptr;
};

} // namespace

TEST(UILineEditControl, EveryPropertyFromALayoutFile)
{
    ControlWindow window(R"(
        <UILineEditControl objectName="edit" fixSize="200,30" defaultContextMenuEnable="false" readOnly="true"
                           frameImage=":/theme/gui_edit_frame.png" text="kx_anchor" placeholderText="Paste"
                           editMargins="6,2,8,4"/>
        <UILineEditControl objectName="narrow" fixSize="10,30"/>)");
    ASSERT_TRUE(window.isReady());
    auto* edit = window.find<UILineEditControl>("edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->defaultContextMenuEnable());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(editorOf(edit)->isReadOnly());
    EXPECT_EQ(edit->frameImage(), QStringLiteral(":/theme/gui_edit_frame.png"));
    EXPECT_EQ(edit->text(), QStringLiteral("kx_anchor"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("粘贴"));  // translated like every layout text
    EXPECT_EQ(edit->editMargins(), QMargins(6, 2, 8, 4));
    // The layout sets neither the drag flag nor the focus policy, so these two are defaults.
    EXPECT_EQ(edit->dragFlag(), UIControl::NotDrag);
    EXPECT_EQ(edit->focusPolicy(), Qt::TabFocus);

    // The editor sits inside the frame by the margins and is never narrower than 20.
    auto* proxy = descendantItem<QGraphicsProxyWidget>(edit);
    ASSERT_NE(proxy, nullptr);
    // Width is 200 - 6 - 8 = 186 and height 30 - 2 - 4 = 24, starting at the left and top margins.
    // The frame keeps the control's full size.
    EXPECT_EQ(proxy->geometry(), QRectF(6, 2, 186, 24));
    auto* frame = descendantItem<UIFrameControl>(edit);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRectF(0, 0, 200, 30));
    // The control is 10 wide, so its editor reaches beyond it.
    EXPECT_EQ(descendantItem<QGraphicsProxyWidget>(window.find<UILineEditControl>("narrow"))->size().width(), 20);
}

TEST_F(LineEditTest, TypingSelectionUndoAndSignalsThroughTheWindow)
{
    UILineEditControl* edit = account;
    QSignalSpy edited(edit, &UILineEditControl::textEdited);
    QSignalSpy changed(edit, &UILineEditControl::textChanged);
    QSignalSpy returned(edit, &UILineEditControl::returnPressed);
    QSignalSpy clicked(edit, &UILineEditControl::leftButtonClicked);
    QSignalSpy focusIn(edit, &UILineEditControl::focusIn);

    window.click(edit, QPointF(20, 15));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(focusIn.count(), 1);
    QTest::keyClicks(window.window(), QStringLiteral("hello"));
    EXPECT_EQ(edit->text(), QStringLiteral("hello"));
    EXPECT_EQ(edited.count(), 5);
    EXPECT_EQ(changed.count(), 5);
    // Each Shift+Left extends the selection by one character, so "p" then replaces "lo" and makes
    // "help".
    QTest::keyClick(window.window(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(window.window(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(editorOf(edit)->selectedText(), QStringLiteral("lo"));
    QTest::keyClicks(window.window(), QStringLiteral("p"));
    EXPECT_EQ(edit->text(), QStringLiteral("help"));
    QTest::keyClick(window.window(), Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back the typed character and the replaced selection together.
    EXPECT_EQ(edit->text(), QStringLiteral("hello"));
    QTest::keyClick(window.window(), Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    edit->setText(QStringLiteral("set"));
    // Five letters, the "p" and the undo make seven. Setting the text adds to textChanged but not
    // to textEdited.
    EXPECT_EQ(edited.count(), 7) << "a programmatic text is no edit";
}

TEST_F(LineEditTest, MaximumLengthCutsTypedAndProgrammaticText)
{
    struct Case {
        int maximum;
        const char* programmatic;
        const char* typed;
        const char* expected;
    };
    // The limit covers both ways in together: "abc" set by code leaves room for two of the three
    // typed letters. It counts characters, not bytes, so 3 keeps three Chinese ones.
    const Case cases[] = {
        {5, "", "abcdefg", "abcde"},
        {5, "abcdefgh", "", "abcde"},
        {5, "abc", "xyz", "abcxy"},
        {3, "主播小明", "", "主播小"},
    };
    UILineEditControl* edit = account;
    window.click(edit, QPointF(20, 15));
    for (const Case& c : cases) {
        // Emptied before the new maximum is set, so no text of the previous case is left to fill
        // it.
        edit->clear();
        edit->setMaxLength(c.maximum);
        if (*c.programmatic)
            edit->setText(QString::fromUtf8(c.programmatic));
        QTest::keyClicks(window.window(), QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected)) << c.programmatic << "+" << c.typed;
    }
}

TEST_F(LineEditTest, ContextMenuOffersWhatTheEditorCanDo)
{
    UILineEditControl* edit = account;
    QLineEdit* editor = editorOf(edit);
    // Names are compared as lists, so the order of the menu items matters too.
    const QStringList all{"inputCutAction", "inputCopyAction", "inputPasteAction", "inputSelectAll"};

    struct Case {
        const char* name;
        const char* text;
        bool selectAll;
        bool readOnly;
        bool password;
        const char* clipboardFormat;  // null: plain text
        QStringList names;
        QStringList enabled;
    };
    // Cut and copy need a selection and a readable text, so a password disables them even when
    // selected. Select-all needs some text, paste needs something usable on the clipboard.
    // Read-only leaves cut and paste out of the menu, not just disabled.
    const Case cases[] = {
        {"writable, selection", "abc", true, false, false, nullptr, all, all},
        {"no selection", "abc", false, false, false, nullptr, all, {"inputPasteAction", "inputSelectAll"}},
        {"empty text", "", false, false, false, nullptr, all, {"inputPasteAction"}},
        {"rich clipboard only", "abc", false, false, false, "MIME/TextEdit", all,
         {"inputPasteAction", "inputSelectAll"}},
        {"nothing to paste", "abc", false, false, false, "application/x-other", all, {"inputSelectAll"}},
        {"read-only", "abc", true, true, false, nullptr, {"inputCopyAction", "inputSelectAll"},
         {"inputCopyAction", "inputSelectAll"}},
        {"password", "secret", true, false, true, nullptr, all, {"inputPasteAction", "inputSelectAll"}},
    };
    for (const Case& c : cases) {
        // The empty text with a format name makes a clipboard without plain text.
        if (c.clipboardFormat)
            putOnClipboard(QString(), QString::fromLatin1(c.clipboardFormat));
        else
            putOnClipboard(QStringLiteral("clip"));
        // The cases share one editor, so each sets read-only, echo mode, text and selection anew.
        edit->setReadOnly(c.readOnly);
        editor->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
        edit->setText(QString::fromLatin1(c.text));
        if (c.selectAll)
            edit->selectAll();
        else
            editor->deselect();
        OpenedMenu opened = rightClick(editor);
        ASSERT_NE(opened.menu, nullptr) << c.name;
        EXPECT_EQ(opened.names, c.names) << c.name;
        EXPECT_EQ(opened.enabled, c.enabled) << c.name;
        closeMenu(opened);
    }
    // The last case leaves the editor in password mode, which the steps below must not inherit.
    edit->setReadOnly(false);
    editor->setEchoMode(QLineEdit::Normal);

    // The items act on the editor.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    edit->setText(QStringLiteral("abc"));
    OpenedMenu opened = rightClick(editor);
    opened.menu->actionByName(QStringLiteral("inputSelectAll"))->trigger();
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));
    closeMenu(opened);
    opened = rightClick(editor);
    opened.menu->actionByName(QStringLiteral("inputPasteAction"))->trigger();
    // The selection made through the first menu survives its closing and the opening of the
    // second, so the paste replaces "abc".
    EXPECT_EQ(edit->text(), QStringLiteral("pasted"));
    closeMenu(opened);

    // Without the toolkit's menu there is none at all, not even the native one.
    edit->setDefaultContextMenuEnable(false);
    opened = rightClick(editor);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    closeMenu(opened);
}

TEST_F(LineEditTest, PasswordModeRefusesCopyAndReportsCapsLock)
{
    // The signal belongs to QLineEditEx, so the spy depends on the wrapped editor really being
    // one.
    QSignalSpy caps(qobject_cast<QLineEditEx*>(editorOf(password)), &QLineEditEx::capsLockChanged);
    window.click(password, QPointF(20, 15));
    QTest::keyClick(window.window(), Qt::Key_CapsLock);
    EXPECT_EQ(caps.count(), 0) << "normal mode";
    editorOf(password)->setEchoMode(QLineEdit::Password);
    QTest::keyClick(window.window(), Qt::Key_CapsLock);
    EXPECT_EQ(caps.count(), 1);

    // A known text to start from: had copy or cut put anything on the clipboard, it would no
    // longer read "before".
    QApplication::clipboard()->setText(QStringLiteral("before"));
    password->setText(QStringLiteral("secret"));
    password->selectAll();
    password->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The key goes to the editor's own shortcut handling, a different way in than the copy() call
    // above.
    QTest::keyClick(window.window(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(LineEditTest, FrameShowsHoverFocusAndReadOnly)
{
    EXPECT_EQ(borderOf(window, account), kNormalBorder);
    window.hover(account, QPointF(2, 15));
    EXPECT_EQ(borderOf(window, account), kHoverBorder);
    window.hoverAway();
    EXPECT_EQ(borderOf(window, account), kNormalBorder);

    QSignalSpy focusOut(account, &UILineEditControl::focusOut);
    window.click(account, QPointF(20, 15));
    // The click left the mouse over the edit; moving it away makes sure the focus look is seen and
    // not the hover look.
    window.hoverAway();
    EXPECT_EQ(borderOf(window, account), kFocusBorder);
    EXPECT_EQ(editorOf(account)->cursor().shape(), Qt::IBeamCursor);
    window.click(password, QPointF(20, 15));
    EXPECT_EQ(focusOut.count(), 1);
    EXPECT_EQ(borderOf(window, account), kNormalBorder);
    // The I-beam belongs to the focused state and goes with it.
    EXPECT_EQ(editorOf(account)->cursor().shape(), Qt::ArrowCursor);

    // Read-only: the disabled look, and focus keeps the arrow.
    account->setReadOnly(true);
    window.click(account, QPointF(20, 15));
    window.hoverAway();
    // Reads the middle of the control, at half its height of 30, because the disabled look is told
    // by its fill and not by its border.
    EXPECT_EQ(window.grab().pixel(window.viewPoint(account, QPointF(account->width() / 2, 15))), kReadOnlyFill);
    EXPECT_EQ(editorOf(account)->cursor().shape(), Qt::ArrowCursor);
}
