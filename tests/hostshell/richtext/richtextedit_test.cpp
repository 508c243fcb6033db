// The rich-text widget: insert limits on every insertion path, copy, drag
// and paste through the handler chain in the widget's own format, keys,
// links, scrolling and the content read back as text.
#include "defaultintellisenseinput.h"
#include "gifpool.h"
#include "richtextedit.h"
#include "richtextformat.h"
#include "richtexttestsupport.h"
#include "texteditcopypastehandler.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using richtexttest::picture;

namespace {

// Puts a rich-text widget through programmatic cursor insertions, stream pastes, and synthetic
// key, mouse and wheel events, then compares document text, emitted signals and scroll positions
// with expected values. ItemHandler turns a selection into tagged strings in a QDataStream and
// rebuilds text and pictures from them, so copy and paste tests can check both directions.
// NameInput does the reverse lookup from a picture to its name. A picture occupies one document
// position, held by this placeholder character, which is why text offsets, limits and expected
// strings count it like a letter.
const QChar kObject = QChar::ObjectReplacementCharacter;

// A handler of the shape the application's handlers have: "[Text]" items
// for runs of text, "[Picture]" items (name and source file) for pictures,
// the plain text without pictures.
class ItemHandler : public TextEditCopyPasteHandler {
public:
    // Keeps a plain pointer to the widget whose selection and document it reads, so that widget
    // has to be alive whenever the handler is called.
    explicit ItemHandler(RichTextEdit* edit) : TextEditCopyPasteHandler(nullptr), m_edit(edit) {}

    void fillMimeData(QMimeData* mime) override
    {
        QString text = m_edit->textCursor().selectedText();
        // selectedText() marks paragraph ends with U+2029 instead of a newline, so the separator
        // has to be translated for programs that read plain text.
        text.remove(kObject).replace(QChar::ParagraphSeparator, u'\n');
        mime->setText(text);
    }
    void appendHtml(int, const QString& text, QString& html) override
    {
        // Escaping comes before the separators become <br>; the other way round, the new tags
        // would be escaped too. The copy is needed because remove() edits in place and the
        // parameter is const.
        html += QString(text).remove(kObject).toHtmlEscaped().replace(QChar::ParagraphSeparator, "<br>");
    }
    // Splits the selection into items in document order: ordinary characters gather in a run, and
    // a picture closes the run before writing its own item. "ab", a picture and "c" give a text
    // item, a picture item and another text item.
    void writeToStream(int position, const QString& text, QDataStream& out) override
    {
        QString run;
        auto flush = [&] {
            // Empty runs write nothing, so a selection that starts with a picture, or has two side
            // by side, produces no empty text items.
            if (!run.isEmpty())
                out << QStringLiteral("[Text]") << run << QStringLiteral("[/Text]");
            run.clear();
        };
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != kObject) {
                run += text[i] == QChar::ParagraphSeparator ? QChar(u'\n') : text[i];
                continue;
            }
            flush();
            QTextCursor at(m_edit->document());
            // QTextCursor::charFormat() describes the character before the cursor, so position + i
            // has to land just behind the picture for its image format to be found.
            at.setPosition(position + i);
            const QTextImageFormat format = at.charFormat().toImageFormat();
            out << QStringLiteral("[Picture]") << format.name()
                << format.stringProperty(richtext::SourceFileProperty) << QStringLiteral("[/Picture]");
        }
        // Text after the last picture has no further picture to close it, so it needs this final
        // flush.
        flush();
    }
    // The tag has already been taken off the stream. Each branch must also read the closing tag,
    // or the next item would start at the wrong string.
    void readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in) override
    {
        QString a, b, end;
        if (tag == "[Text]") {
            in >> a >> end;
            cursor.insertPlainText(a);
        } else if (tag == "[Picture]") {
            in >> a >> b >> end;
            QTextImageFormat format;
            // The two strings change roles here: the source file b becomes the format's name to
            // load from, while a is passed as the picture's own name. After the insertion,
            // writeToStream finds a as the format's name and b in SourceFileProperty.
            format.setName(b);
            cursor.insertImage(format, a);
        }
    }
    bool canReadTag(const QString& tag) override { return tag == "[Text]" || tag == "[Picture]"; }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Goes through the rich-text cursor, the insertion path on which the widget's limits are
        // tested.
        if (source->hasText())
            m_edit->richTextCursor().insertPlainText(source->text());
    }
    bool canInsertFromMimeData(const QMimeData* source) override { return source->hasText(); }

private:
    RichTextEdit* m_edit;
};

// Reads pictures back as their names.
class NameInput : public TextEditAbstractIntellisenseInput {
public:
    explicit NameInput(RichTextEdit* edit) : m_edit(edit) {}
    // Leaves the handled flag untouched for anything but a picture, which tells the caller that
    // this input has no answer. As charFormat() looks backwards, position must be the place right
    // behind the picture.
    QString objectText(int position, bool* handled) override
    {
        QTextCursor at(m_edit->document());
        at.setPosition(position);
        if (!at.charFormat().isImageFormat())
            return QString();
        *handled = true;
        return at.charFormat().toImageFormat().name();
    }

private:
    RichTextEdit* m_edit;
};

// GoogleTest builds a new fixture for every test, so limits, handlers and text set on the widget
// do not carry over from one test to the next. Within a test that loops over cases they do, which
// is why the loops reset the text themselves.
class RichTextEditTest : public richtexttest::PicturesTest {
protected:
    void SetUp() override
    {
        richtexttest::hostDefaultHandling(&edit);
        edit.resize(300, 200);
    }

    void setText(const QString& text) { edit.setPlainText(text); }
    static QString manyLines(int count)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QString("line %1").arg(i);
        return lines.join('\n');
    }
    void insertPicture(RichTextEdit& into, const QString& name, const char* file)
    {
        QTextImageFormat format;
        format.setName(picture(file));
        UIRichTextCursor cursor = into.richTextCursor();
        cursor.insertImage(format, name);
        // Hands the cursor back so that the widget's caret stands behind the picture and a
        // following insertion continues from there.
        into.setTextCursor(cursor);
    }
    // Sends one key press per UTF-16 unit, with Return as its own key and other characters carried
    // by the event's text alone. A surrogate pair would arrive as two separate halves, so typed
    // cases keep to characters of one unit.
    void type(const QString& keys)
    {
        for (const QChar c : keys) {
            const bool isReturn = c == u'\n';
            QKeyEvent press(QEvent::KeyPress, isReturn ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                            isReturn ? QString("\r") : QString(c));
            QApplication::sendEvent(&edit, &press);
        }
    }
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&edit, &press);
        return press.isAccepted();
    }
    // The caller owns the returned object; the tests here hold it in a unique_ptr.
    static QMimeData* items(const QByteArray& data)
    {
        auto* mime = new QMimeData;
        mime->setData(RichTextEdit::kMimeFormat, data);
        return mime;
    }

    richtexttest::TestRichTextEdit edit;
};

// Checks the cutting rule by itself, without a widget: the limits, a measure of the text that
// stays, and the text to be added.
TEST(InsertLimitsRules, CutsTheTextToWhatIsLeft)
{
    const struct {
        // The values limit characters, a wider measure, and lines, with -1 for no limit. In the
        // second measure "中" costs 2 and the emoji 4: with a limit of 6 and "ab" kept, 4 remain,
        // so the emoji fits and the "x" after it does not.
        InsertLimits limits;
        QString kept;
        QString text;
        QString allowed;
        bool fixup;
    } cases[] = {
        {{-1, -1, 3}, "a\nb", "x\ny\nz", QString("x") + QChar::ParagraphSeparator + "y", true},
        {{-1, -1, 3}, "a\nb", "x", "x", false},
        {{-1, -1, 2}, "a\nb", "x\ny", "x", true},      // the break that would open a third line
        {{-1, -1, 2}, "a\nb\nc", "x\ny", "x", true},   // no line left: cut at the first break
        {{-1, -1, 2}, "a\nb\nc", "x", "x", true},      // nothing to cut, still reported
        {{-1, 4, -1}, "", "ab中c", "ab中", true},
        {{-1, 4, -1}, "ab", "中", "中", false},
        {{-1, 4, -1}, "abcd", "x", "", true},
        {{5, -1, -1}, "abcde", "x", "", true},
        {{5, -1, -1}, "ab", "cdefg", "cde", true},
        {{5, -1, -1}, "ab", "cde", "cde", false},
        {{5, 4, -1}, "", "abcdef", "abcde", true},      // the character limit alone applies
        {{3, -1, -1}, "ab", "😀", "", true},            // a surrogate pair is never split
        {{-1, 5, -1}, "abc", "😀", "", true},
        {{-1, 6, -1}, "ab", "😀x", "😀", true},
        {{3, -1, -1}, "ab", QString(2, kObject), QString(kObject), true},  // pictures count as characters
    };
    for (const auto& c : cases) {
        // apply() shortens its argument in place and returns whether the limit was reported, so it
        // works on a copy and both results are checked.
        QString text = c.text;
        EXPECT_EQ(c.limits.apply(TextMeasure::of(c.kept), text), c.fixup) << c.text.toStdString();
        EXPECT_EQ(text, c.allowed) << c.kept.toStdString() << " + " << c.text.toStdString();
    }
}

// Runs the same text through a cursor, a paste and single key presses, restoring the start text
// before each.
TEST_F(RichTextEditTest, LimitsHoldOnEveryInsertionPath)
{
    auto* handler = new ItemHandler(&edit);
    edit.setBaseCopyPasteHandler(handler);
    const struct {
        InsertLimits limits;
        QString start;
        QString text;
        QString inserted;  // through the cursor, and pasted
        QString typed;     // key by key
    } cases[] = {
        {{-1, -1, 3}, "a\nb", "x\ny\nz", "a\nbx\ny", "a\nbx\nyz"},
        {{-1, 4, -1}, "", "ab中c", "ab中", "ab中"},
        {{5, -1, -1}, "abcde", "xy", "abcde", "abcde"},
        {{5, 4, -1}, "", "abcdef", "abcde", "abcde"},
        {{-1, -1, -1}, "a", "b\nc", "ab\nc", "ab\nc"},
    };
    for (const auto& c : cases) {
        const std::string label = c.start.toStdString() + " + " + c.text.toStdString();
        edit.setInsertLimits(c.limits);

        setText(c.start);
        UIRichTextCursor cursor = edit.richTextCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(c.text, QTextCharFormat());
        EXPECT_EQ(edit.toPlainText(), c.inserted) << "inserted " << label;

        setText(c.start);
        // Pasting and typing act at the widget's own caret, whereas the cursor moved above was a
        // separate object, so the caret must be sent to the end itself.
        edit.moveCursor(QTextCursor::End);
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        // Writer and reader must agree on the stream version, since it governs how QDataStream
        // encodes values.
        out.setVersion(QDataStream::Qt_6_0);
        out << QStringLiteral("[Text]") << c.text << QStringLiteral("[/Text]");
        std::unique_ptr<QMimeData> mime(items(data));
        edit.insertFromMimeData(mime.get());
        EXPECT_EQ(edit.toPlainText(), c.inserted) << "pasted " << label;

        setText(c.start);
        edit.moveCursor(QTextCursor::End);
        type(c.text);
        EXPECT_EQ(edit.toPlainText(), c.typed) << "typed " << label;
    }
}

// The text is already at its limit of 5, so "x" fits only if the selected characters are not
// counted. It replaces all five, and "y" then follows with room to spare.
TEST_F(RichTextEditTest, TextReplacingASelectionMayUseItsRoom)
{
    edit.setInsertLimits({5, -1, -1});
    setText("abcde");
    edit.selectAll();
    type("xy");
    EXPECT_EQ(edit.toPlainText(), "xy");
}

TEST_F(RichTextEditTest, PicturesCountAgainstTheCharacterLimit)
{
    edit.setInsertLimits({3, -1, -1});
    setText("ab");
    edit.moveCursor(QTextCursor::End);
    // "ab" uses two of the three characters, so this picture takes the last one and the next has
    // no room.
    insertPicture(edit, "[wx]", "anim50.gif");
    insertPicture(edit, "[pz]", "anim200.gif");
    EXPECT_EQ(edit.toPlainText(), QString("ab") + kObject);
    EXPECT_TRUE(edit.gifPool()->contains("[wx]"));
    EXPECT_FALSE(edit.gifPool()->contains("[pz]"));  // refused before it was decoded
}

TEST_F(RichTextEditTest, TextAndPicturesAreCopiedAsItemsHtmlAndPlainText)
{
    edit.setBaseCopyPasteHandler(new ItemHandler(&edit));
    setText("ab");
    edit.moveCursor(QTextCursor::End);
    insertPicture(edit, "[wx]", "anim50.gif");
    edit.richTextCursor().insertPlainText("c\nd");
    edit.selectAll();
    edit.copy();

    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), "abc\nd");
    // The picture adds nothing to the HTML because appendHtml removes its placeholder; the
    // paragraph end appears as <br>.
    EXPECT_EQ(copied->html(), "<html><body>abc<br>d</body></html>");
    QDataStream in(copied->data(RichTextEdit::kMimeFormat));
    in.setVersion(QDataStream::Qt_6_0);
    QStringList strings;
    // Reads the stream as a flat list of strings, which pins down the tags, the order of the
    // fields and the absence of anything extra.
    while (!in.atEnd()) {
        QString s;
        in >> s;
        strings << s;
    }
    EXPECT_EQ(strings, (QStringList{"[Text]", "ab", "[/Text]", "[Picture]", "[wx]", picture("anim50.gif"),
                                    "[/Picture]", "[Text]", "c\nd", "[/Text]"}));

    // Pasted into another widget: the text and the animated picture again.
    RichTextEdit other;
    other.setBaseCopyPasteHandler(new ItemHandler(&other));
    EXPECT_TRUE(other.canPaste());
    other.paste();
    EXPECT_EQ(other.toPlainText(), QString("ab") + kObject + "c\nd");
    EXPECT_TRUE(other.gifPool()->contains("[wx]"));
    QTextCursor at(other.document());
    // Position 3 lies just behind the picture at index 2, so charFormat() describes the picture
    // and not the "c" after it.
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().property(richtext::AnimatedMarkProperty).toInt(), 1);
}

// Copying without a handler still replaces the clipboard content, but with data that has no
// formats. Pasting must leave the document empty even though the clipboard offers plain text.
TEST_F(RichTextEditTest, WithoutHandlersNothingIsCopiedOrPasted)
{
    setText("abc");
    edit.selectAll();
    edit.copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->formats().isEmpty());

    auto* text = new QMimeData;
    text->setText("pasted");
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(text);
    RichTextEdit bare;
    EXPECT_FALSE(bare.canPaste());
    bare.paste();
    EXPECT_TRUE(bare.toPlainText().isEmpty());
}

// Items are inserted as they are read, so the valid one in front of the damage stays in the
// document and reading stops at the first string that cannot be decoded.
TEST_F(RichTextEditTest, ADamagedItemStreamEndsThePaste)
{
    edit.setBaseCopyPasteHandler(new ItemHandler(&edit));
    QByteArray good;
    QDataStream out(&good, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QStringLiteral("[Text]") << QStringLiteral("kept") << QStringLiteral("[/Text]");
    const QByteArray cases[] = {
        good + QByteArray::fromHex("7fffffff0041"),  // a string that claims 2 GiB
        good + QByteArray::fromHex("000000"),         // cut inside a length
        good + QByteArray::fromHex("00000003ff"),    // odd byte count
    };
    for (const QByteArray& data : cases) {
        setText(QString());
        std::unique_ptr<QMimeData> mime(items(data));
        edit.insertFromMimeData(mime.get());
        EXPECT_EQ(edit.toPlainText(), "kept") << data.toHex().toStdString();
        EXPECT_TRUE(edit.canInsertFromMimeData(mime.get()));  // its good item is readable
    }
    std::unique_ptr<QMimeData> garbage(items(QByteArray::fromHex("7fffffff")));
    // Here the damage comes first, so there is no readable tag to offer to a handler.
    EXPECT_FALSE(edit.canInsertFromMimeData(garbage.get()));
}

// With ctrlEnterSubmits on, Ctrl+Return submits, and adding Shift turns it back into a line break.
// With it off, plain Return submits and Ctrl+Return breaks the line. A read-only widget does
// neither.
TEST_F(RichTextEditTest, ReturnSubmitsOrBreaksTheLine)
{
    QSignalSpy submitted(&edit, &RichTextEdit::returnPressed);
    const struct {
        bool readOnly;
        bool ctrlEnterSubmits;
        Qt::KeyboardModifiers modifiers;
        bool submits;
        int blocks;
    } cases[] = {
        {true, true, Qt::NoModifier, false, 1},
        {true, true, Qt::ControlModifier, false, 1},
        {false, true, Qt::ControlModifier, true, 1},
        {false, true, Qt::ShiftModifier, false, 2},
        {false, true, Qt::NoModifier, false, 2},
        {false, true, Qt::ControlModifier | Qt::ShiftModifier, false, 2},
        {false, false, Qt::NoModifier, true, 1},
        {false, false, Qt::ControlModifier, false, 2},
    };
    for (const auto& c : cases) {
        setText("ab");
        edit.setReadOnly(c.readOnly);
        edit.setCtrlEnterSubmits(c.ctrlEnterSubmits);
        edit.moveCursor(QTextCursor::End);
        submitted.clear();
        sendKey(Qt::Key_Return, c.modifiers, "\r");
        EXPECT_EQ(submitted.count(), c.submits ? 1 : 0) << c.readOnly << c.ctrlEnterSubmits << int(c.modifiers);
        // "ab" is one block and a line break makes two. Qt's own Shift+Return would put a line
        // separator inside the same block, so a count of 2 shows that a real paragraph was
        // started.
        EXPECT_EQ(edit.document()->blockCount(), c.blocks) << c.readOnly << c.ctrlEnterSubmits << int(c.modifiers);
        EXPECT_EQ(edit.toPlainText().count(QChar::LineSeparator), 0);
    }
}

// The link value decides the signal: with one, clickedLink carries address and value; without one,
// htmlLinkClicked carries the address alone. The other signal must stay silent.
TEST_F(RichTextEditTest, LinksAreReportedAndNeverFollowed)
{
    edit.setReadOnly(true);
    edit.show();
    QSignalSpy linkSpy(&edit, &RichTextEdit::clickedLink);
    QSignalSpy htmlSpy(&edit, &RichTextEdit::htmlLinkClicked);
    const struct {
        QString href;
        QString value;  // empty: no link value
        QString reported;
    } cases[] = {
        {"mailto:", "viewer 42", "mailto://"},
        {"http://127.0.0.1:1/page", "", "http://127.0.0.1:1/page"},
        {"kx:", "", "kx://"},
    };
    for (const auto& c : cases) {
        edit.clear();
        UIRichTextCursor cursor = edit.richTextCursor();
        cursor.insertPlainText("see ");
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(c.href);
        if (!c.value.isEmpty())
            link.setProperty(richtext::LinkValueProperty, c.value);
        cursor.insertText("here", link);
        linkSpy.clear();
        htmlSpy.clear();

        QTextCursor at(edit.document());
        // In "see here" the link covers positions 4 to 8, so 6 is its middle and the click point
        // falls well inside it.
        at.setPosition(6);
        const QPoint point = edit.cursorRect(at).center();
        QMouseEvent press(QEvent::MouseButtonPress, point, edit.viewport()->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &press);
        // Press and release share one point, so the pair counts as a click and not as a drag that
        // selects text.
        QMouseEvent release(QEvent::MouseButtonRelease, point, edit.viewport()->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &release);

        if (c.value.isEmpty()) {
            ASSERT_EQ(htmlSpy.count(), 1) << c.href.toStdString();
            EXPECT_EQ(htmlSpy.at(0).at(0).toString(), c.reported);
            EXPECT_EQ(linkSpy.count(), 0);
        } else {
            ASSERT_EQ(linkSpy.count(), 1) << c.href.toStdString();
            EXPECT_EQ(linkSpy.at(0).at(0).toString(), c.reported);
            EXPECT_EQ(linkSpy.at(0).at(1).toString(), c.value);
            EXPECT_EQ(htmlSpy.count(), 0);
        }
        // A followed link would show up as a new source or as replaced content, so both are
        // checked.
        EXPECT_TRUE(edit.source().isEmpty());
        EXPECT_EQ(edit.toPlainText(), "see here");
    }
}

// The clipboard offers HTML and plain text that itself looks like markup. The tags must appear as
// literal characters, and no picture may come from the HTML part.
TEST_F(RichTextEditTest, RichTextFromInputStaysText)
{
    auto* mime = new QMimeData;
    mime->setHtml("<b>bold</b><img src=\"file:///etc/passwd\">");
    mime->setText("<b>bold</b>");
    QGuiApplication::clipboard()->setMimeData(mime);
    edit.setBaseCopyPasteHandler(new ItemHandler(&edit));
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), "<b>bold</b>");
    EXPECT_FALSE(edit.acceptRichText());
}

TEST_F(RichTextEditTest, AViewShowingTheEndKeepsShowingItWhenResized)
{
    edit.show();
    setText(manyLines(200));
    QScrollBar* bar = edit.verticalScrollBar();
    edit.scrollToBottom();
    ASSERT_GT(bar->maximum(), 0);
    // A lower view raises the scroll bar's maximum, so a view that merely kept its old value would
    // no longer show the end.
    edit.resize(300, 120);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() / 2);
    const int middle = bar->value();
    // Away from the end the position must stay put. Growing from 120 to 160 lowers the maximum,
    // but half of the old one is still in range for 200 lines.
    edit.resize(300, 160);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), middle);
}

// The view starts at the top and the wheel turns one notch down (-120), so any scrolling would
// show. The second turn, without Ctrl, proves that the event does reach the widget and can move
// it.
TEST_F(RichTextEditTest, CtrlWheelNeitherScrollsNorZooms)
{
    edit.show();
    setText(manyLines(200));
    QScrollBar* bar = edit.verticalScrollBar();
    const qreal pointSize = edit.font().pointSizeF();
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent ev(at, edit.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit.viewport(), &ev);
    };
    wheel(Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(edit.font().pointSizeF(), pointSize);
    wheel(Qt::NoModifier);
    EXPECT_GT(bar->value(), 0);
}

// A picture that no input recognises is left out of the text entirely, placeholder included.
// Paragraph ends stay U+2029 here, unlike in toPlainText().
TEST_F(RichTextEditTest, ContentTextReadsPicturesThroughTheInputs)
{
    setText("ab");
    edit.moveCursor(QTextCursor::End);
    insertPicture(edit, "[se]", "face.gif");
    edit.richTextCursor().insertPlainText("\nc");
    EXPECT_EQ(edit.contentText(), QString("ab") + QChar::ParagraphSeparator + "c");  // no input knows the picture

    NameInput names(&edit);
    edit.addIntellisenseInput(&names);
    EXPECT_EQ(edit.contentText(), QString("ab[se]") + QChar::ParagraphSeparator + "c");
}

TEST_F(RichTextEditTest, TextInsertedThroughTheInputsGoesThroughTheChainInOrder)
{
    // An input that turns "*" into a picture and hands the rest on.
    class StarInput : public TextEditAbstractIntellisenseInput {
    public:
        StarInput() { setPattern(QRegularExpression("\\*")); }
        // Returning true reports the match as dealt with, so the star itself is not inserted as
        // text as well.
        bool handleMatch(UIRichTextCursor& cursor, const QTextCharFormat&) override
        {
            QTextImageFormat format;
            format.setName(picture("still.png"));
            cursor.insertImage(format, "star");
            return true;
        }
    };
    StarInput stars;
    edit.richTextCursor().insertText("plain ", QTextCharFormat());  // no inputs: the plain input alone
    edit.addIntellisenseInput(&stars);
    edit.moveCursor(QTextCursor::End);
    // The text is split around its matches: "a", picture, "b", then two pictures in a row. This
    // covers a match between text, adjacent matches and one at the very end.
    edit.richTextCursor().insertText("a*b**", QTextCharFormat());
    EXPECT_EQ(edit.toPlainText(), QString("plain a") + kObject + "b" + kObject + kObject);
}

} // namespace
