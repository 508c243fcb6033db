// Emotions: the table of 63 tags and their pictures, tags typed or inserted
// into a chat-style edit becoming animated pictures (and read back as their
// tags), and copy and paste of text with emotions through the clipboard's
// formats, where a pasted item's picture comes from the table only.
#include "chatresources.h"
#include "chattextedit.h"
#include "controltestwindow.h"
#include "emotioncopypastehandler.h"
#include "emotiontable.h"

#include "richtextedit.h"
#include "richtexttestsupport.h"
#include "richtextformat.h"
#include "richtexttuning.h"

#include "tempdir.h"
#include "userfolders.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

using viewkittest::ControlWindow;

namespace {

// A picture takes up exactly one of these characters in a document's text, so positions count a
// picture as 1 however long its tag is.
const QChar kObject = QChar::ObjectReplacementCharacter;

// Both edits are of the chat class and differ only in readOnly. The objectName values are what
// SetUp looks them up by.
const QByteArray kWindow = R"(
    <UIControl layout="VBox" margins="10,10,10,10" spacing="10">
      <ChatTextEdit objectName="edit" fixHeight="120" readOnly="false"/>
      <ChatTextEdit objectName="view" fixHeight="120" readOnly="true"/>
    </UIControl>)";

// The document as text runs and pictures ("<name|file>").
QStringList describe(const QTextDocument* document)
{
    // Text gathers in run and is flushed whenever a picture is met, which keeps text and pictures
    // in document order. No empty runs are added: "a[wx]b[pz]" gives four parts, not five.
    QStringList parts;
    QString run;
    // QTextCursor takes a non-const document, hence the cast; the cursor is only moved and read
    // here.
    QTextCursor cursor(const_cast<QTextDocument*>(document));
    // characterCount() includes the final paragraph separator, so the last character is left out.
    // An empty document has a count of 1 and yields an empty list.
    for (int i = 0; i < document->characterCount() - 1; ++i) {
        const QChar c = document->characterAt(i);
        if (c != kObject) {
            run.append(c == QChar::ParagraphSeparator ? QChar('\n') : c);
            continue;
        }
        if (!run.isEmpty())
            parts << run;
        run.clear();
        // charFormat() describes the character before the cursor, so the format of character i is
        // read from position i + 1.
        cursor.setPosition(i + 1);
        const QTextImageFormat image = cursor.charFormat().toImageFormat();
        parts << QStringLiteral("<%1|%2>").arg(image.name(), image.stringProperty(richtext::SourceFileProperty));
    }
    if (!run.isEmpty())
        parts << run;
    return parts;
}

QString picture(int n)
{
    return QStringLiteral(":/theme/emotions/emoji_%1.gif").arg(n);
}

// The items are written one after another with no count in front, the layout a paste reads. The
// stream version is set before the first write because it governs how values are encoded.
QByteArray streamOf(const QStringList& items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(richtext::tuning::kMimeStreamVersion);
    for (const QString& item : items)
        out << item;
    return bytes;
}

class EmotionsTest : public ::testing::Test {
protected:
    // Runs once, before any window is built, since the markup in kWindow names ChatTextEdit.
    static void SetUpTestSuite() { chat::registerChatClasses(); }

    void SetUp() override
    {
        window = std::make_unique<ControlWindow>(kWindow, QSize(420, 300));
        ASSERT_TRUE(window->isReady());
        edit = window->find<ChatTextEdit>("edit");
        view = window->find<ChatTextEdit>("view");
        ASSERT_TRUE(edit && view);
    }

    // Inserted at the end through the edit's inputs, as the chat does.
    static void insert(ChatTextEdit* target, const QString& text, const QTextCharFormat& format = QTextCharFormat())
    {
        // Going through UIRichTextCursor rather than a plain QTextCursor matters: this is the
        // input under test, where tags turn into pictures.
        UIRichTextCursor cursor = target->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text, format);
    }

    // Selects [from, to) of the edit's document and copies it.
    static const QMimeData* copyRange(ChatTextEdit* source, int from, int to)
    {
        QTextCursor cursor = source->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // The selection exists only on the local cursor until it is set on the widget, and copy()
        // works on the widget's selection. The mime data returned belongs to the clipboard and is
        // good only until the clipboard changes, so read what you need before the next copy or
        // paste.
        source->realWidget()->setTextCursor(cursor);
        source->copy();
        return QApplication::clipboard()->mimeData();
    }

    static void pasteInto(ChatTextEdit* target, QMimeData* data)
    {
        // The clipboard takes ownership of data, so callers allocate it with new and never delete
        // it. The cursor then goes to the end, so that a paste adds to what is there.
        QApplication::clipboard()->setMimeData(data);
        target->realWidget()->moveCursor(QTextCursor::End);
        target->paste();
    }

    // Built afresh for each test; edit and view are looked up in it and are not owned by the
    // fixture.
    std::unique_ptr<ControlWindow> window;
    ChatTextEdit* edit = nullptr;
    ChatTextEdit* view = nullptr;
};

} // namespace

TEST(EmotionTable, HoldsTheSixtyThreeTagsWithTheirAnimatedPictures)
{
    // These tests do not use the fixture, so the resources holding the ":/" pictures are set up
    // here.
    chat::initChatResources();
    const QList<EmotionInfo>& table = emotionTable();
    ASSERT_EQ(table.size(), 63);
    EXPECT_EQ(table.front().tag, "[wx]");
    EXPECT_EQ(table.front().filePath, picture(1));
    // Up to index 55 a row's picture number is its index + 1, and from index 56 it is index + 2,
    // so the last row, 62, has picture 64.
    EXPECT_EQ(table.at(55).filePath, picture(56));
    // 57 is not used: the 57th tag has picture 58.
    EXPECT_EQ(table.at(56).tag, "[bq]");
    EXPECT_EQ(table.at(56).filePath, picture(58));
    EXPECT_EQ(table.back().tag, "[cd]");
    EXPECT_EQ(table.back().filePath, picture(64));
    for (const EmotionInfo& row : table) {
        QImageReader reader(row.filePath);
        EXPECT_TRUE(reader.canRead()) << row.filePath.toStdString();
        // More than one frame is what makes a picture animated.
        EXPECT_GT(reader.imageCount(), 1) << row.filePath.toStdString();
    }

    int at = 0;
    // The first tag in the text wins, not the first in the table: [wx] leads the table, yet [pz]
    // at index 1 is found.
    EXPECT_EQ(findFirstEmotion("x[pz]y[wx]", &at).tag, "[pz]");
    EXPECT_EQ(at, 1);
    EXPECT_EQ(findFirstEmotion("[lhlh]", &at).tag, "[lhlh]");
    // Tags match by case and need their closing bracket. With no match the result has an empty tag
    // and the position is -1.
    EXPECT_TRUE(findFirstEmotion("[WX] [wx", &at).tag.isEmpty());
    EXPECT_EQ(at, -1);
    // A name that merely contains a tag counts as an emotion name; only the
    // exact tag names a picture.
    EXPECT_TRUE(isEmotionName("x[wx]y"));
    EXPECT_TRUE(emotionByTag("x[wx]y").tag.isEmpty());
    EXPECT_EQ(emotionByTag("[se]").filePath, picture(3));
}

// Each table fails at a different stage: no file, no XML, a wrong root, two children under the
// root, or a child of the wrong name. All must end in an empty table, not a partly filled one.
TEST(EmotionTable, ABrokenTableLeavesNoEmotionsAndNothingElseBreaks)
{
    testsupport::TempDir dir;
    const std::pair<const char*, const char*> tables[] = {
        {"missing.xml", nullptr},
        {"notxml.xml", "this is not xml <"},
        {"otherroot.xml", "<smileys><smile><item tag=\"[wx]\" file=\"emoji_1.gif\"/></smile></smileys>"},
        {"twochildren.xml", "<emoji><smile/><smile/></emoji>"},
        {"nosmile.xml", "<emoji><frown><item tag=\"[wx]\" file=\"emoji_1.gif\"/></frown></emoji>"},
    };
    for (const auto& [name, content] : tables) {
        SCOPED_TRACE(name);
        // A null content means the file is never written, so the path does not exist.
        if (content)
            testsupport::writeFile(dir.file(name), content);
        reloadEmotionTableForTesting(QString::fromStdString(dir.file(name)));
        EXPECT_TRUE(emotionTable().isEmpty());
        int at = 0;
        EXPECT_TRUE(findFirstEmotion("[wx]", &at).tag.isEmpty());
        EXPECT_FALSE(isEmotionName("[wx]"));
    }
    // The table is shared by the whole process, so it must be restored for the tests that follow.
    // The loop uses EXPECT, so a failed check there does not skip this step.
    reloadEmotionTableForTesting(QString());
    EXPECT_EQ(emotionTable().size(), 63);
}

TEST_F(EmotionsTest, TagsBecomePicturesAndReadBackAsTags)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Near misses stay a single text run, and markup such as <b> is kept as literal text around
    // the picture.
    const Case cases[] = {
        {"a[wx]b[pz]", {"a", "<[wx]|" + picture(1) + ">", "b", "<[pz]|" + picture(2) + ">"}},
        {"[lhlh]", {"<[lhlh]|" + picture(27) + ">"}},
        {"[wx [WX] wx]", {"[wx [WX] wx]"}},
        {"<b>[se]</b>", {"<b>", "<[se]|" + picture(3) + ">", "</b>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit->clear();
        insert(edit, QString::fromUtf8(c.text));
        EXPECT_EQ(describe(edit->document()), c.expected);
        // The text read back must equal the input exactly, so each picture has to give back its
        // own tag.
        EXPECT_EQ(edit->contentText(), QString::fromUtf8(c.text));
    }
    // Every emotion picture is marked and animated.
    edit->clear();
    insert(edit, "[wx]");
    QTextCursor at(edit->document());
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().intProperty(richtext::EmotionMarkProperty), richtext::EmotionMarkValue);
    EXPECT_EQ(at.charFormat().intProperty(richtext::AnimatedMarkProperty), 1);
}

TEST_F(EmotionsTest, ATagInsideALinkKeepsTheLinkOnItsPicture)
{
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("kx://room/777");
    link.setProperty(richtext::LinkValueProperty, QStringLiteral("777"));
    insert(edit, "go[wx]", link);
    QTextCursor at(edit->document());
    // "go" fills positions 0 and 1 and the picture is character 2, so its format is read from
    // position 3.
    at.setPosition(3);
    const QTextCharFormat format = at.charFormat();
    ASSERT_TRUE(format.isImageFormat());
    EXPECT_TRUE(format.isAnchor());
    EXPECT_EQ(format.anchorHref(), "kx://room/777");
    EXPECT_EQ(format.stringProperty(richtext::LinkValueProperty), "777");
}

TEST_F(EmotionsTest, CopyWritesItemsHtmlAndPlainTextAndPasteRestoresTheEmotion)
{
    insert(view, "ab[wx]c\nd");
    // The characters are a, b, picture, c, paragraph break, d: six in all, so 0 to 6 selects
    // everything.
    const QMimeData* copied = copyRange(view, 0, 6);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(richtexttest::mimeItems(copied), (QStringList{"[Text]", "ab", "[/Text]", "[Emotion]", "[wx]", picture(1), "[/Emotion]",
                                            "[Text]", "c\nd", "[/Text]"}));
    // The picture adds nothing to the plain text, not even its tag.
    EXPECT_EQ(copied->text(), "abc\nd");
    // The picture goes out as a copy in the user's private folder, named by
    // the digest of its bytes.
    QFile source(picture(1));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(source.readAll(), QCryptographicHash::Md5).toHex());
    const QString copyPath = EmotionCopyPasteHandler::tempFolder() + "/" + digest + ".gif";
    EXPECT_TRUE(copied->html().contains("ab<img src=\"" + QUrl::fromLocalFile(copyPath).toString() + "\" />c<br>d"))
        << copied->html().toStdString();
    EXPECT_TRUE(QFile::exists(copyPath));
    EXPECT_FALSE(copied->hasImage());  // not a lone picture

    // Into an editable chat-style edit: text and an animated emotion.
    auto* data = new QMimeData;
    // Only the chat's own format is handed on, so the result cannot have come from the HTML or the
    // plain text. The bytes are taken out before the paste replaces the clipboard's contents.
    data->setData(RichTextEdit::kMimeFormat, copied->data(RichTextEdit::kMimeFormat));
    pasteInto(edit, data);
    EXPECT_EQ(describe(edit->document()), (QStringList{"ab", "<[wx]|" + picture(1) + ">", "c\nd"}));
    QTextCursor at(edit->document());
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().intProperty(richtext::AnimatedMarkProperty), 1);

    // A read-only view takes nothing.
    view->clear();
    auto* again = new QMimeData;
    // Two formats are offered, so a read-only view has to refuse both the items and the plain
    // text.
    again->setData(RichTextEdit::kMimeFormat, streamOf({"[Text]", "x", "[/Text]"}));
    again->setText("x");
    pasteInto(view, again);
    EXPECT_TRUE(view->document()->isEmpty());
}

TEST_F(EmotionsTest, ALoneEmotionAlsoGoesOutAsAFileAndAnImageAndOnceOnDisk)
{
    insert(view, "[se]");
    const QMimeData* first = copyRange(view, 0, 1);
    ASSERT_NE(first, nullptr);
    // The list ends its entry with a line break, which is trimmed before the URL is parsed.
    const QString uris = QString::fromLatin1(first->data("text/uri-list")).trimmed();
    ASSERT_TRUE(uris.startsWith("file:///")) << uris.toStdString();
    const QString copyPath = QUrl(uris).toLocalFile();
    EXPECT_EQ(QFileInfo(copyPath).suffix(), "gif");
    // An MD5 digest has 16 bytes, written as 32 hex digits.
    EXPECT_EQ(QFileInfo(copyPath).completeBaseName().size(), 32);
    EXPECT_TRUE(QString::fromUtf8(first->data(EmotionCopyPasteHandler::kOutsideChatFormat))
                    .contains("filepath=\"" + copyPath + "\""));
    EXPECT_TRUE(first->hasImage());
    EXPECT_EQ(first->text(), QString());

    // Copied again: the same one file. The folder and the copy are the
    // user's alone.
    const QDir folder(EmotionCopyPasteHandler::tempFolder());
    // The listing is taken after the first copy; a second copy under a new name would make the
    // lists differ.
    const QStringList files = folder.entryList(QDir::Files);
    copyRange(view, 0, 1);
    EXPECT_EQ(folder.entryList(QDir::Files), files);
    EXPECT_TRUE(files.contains(QFileInfo(copyPath).fileName()));
    EXPECT_TRUE(kxplat::isPrivateDir(folder.path().toStdString()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(copyPath).constData(), &info), 0);
    // The mask 0077 covers all group and other permissions, so none of them may be set.
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // A lone picture that is no emotion: none of the extra formats.
    view->clear();
    UIRichTextCursor cursor = view->textCursor();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The picture goes in directly with a plain image format, not by way of a tag.
    cursor.insertImage(QStringLiteral("gift.3"), red, QTextImageFormat());
    const QMimeData* plain = copyRange(view, 0, 1);
    EXPECT_FALSE(plain->hasFormat("text/uri-list"));
    EXPECT_FALSE(plain->hasFormat(EmotionCopyPasteHandler::kOutsideChatFormat));
    EXPECT_FALSE(plain->hasImage());
}

TEST_F(EmotionsTest, APastedItemTakesItsPictureFromTheTableNeverFromItsPath)
{
    testsupport::TempDir dir;
    const std::string outside = dir.file("outside.gif");
    // A real, readable picture is used, so it cannot be passed over merely because loading failed.
    QFile::copy(picture(5), QString::fromStdString(outside));
    auto* data = new QMimeData;
    // The first and third items have known tags and get pictures 1 and 3 whatever path they carry.
    // The second is dropped although its path is a genuine emotion picture: "x[pz]y" contains a
    // tag but is not one.
    data->setData(RichTextEdit::kMimeFormat,
                  streamOf({"[Emotion]", "[wx]", QString::fromStdString(outside), "[/Emotion]",  // path ignored
                            "[Emotion]", "x[pz]y", picture(2), "[/Emotion]",                   // no such tag
                            "[Emotion]", "[se]", "/etc/passwd", "[/Emotion]"}));
    pasteInto(edit, data);
    EXPECT_EQ(describe(edit->document()), (QStringList{"<[wx]|" + picture(1) + ">", "<[se]|" + picture(3) + ">"}));
    // A truncated item ends the paste without harm.
    auto* broken = new QMimeData;
    QByteArray bytes = streamOf({"[Emotion]", "[wx]", picture(1), "[/Emotion]"});
    // The cut falls inside the closing "[/Emotion]", so the tag and path still read whole but the
    // item never ends.
    bytes.chop(6);
    broken->setData(RichTextEdit::kMimeFormat, bytes);
    pasteInto(edit, broken);
    // Still the two pictures from before: the unfinished item added nothing.
    EXPECT_EQ(describe(edit->document()).size(), 2);
}

// Failure is reported by an empty path, for a file that does not exist and for a null name alike.
TEST(EmotionCopy, AFileThatCannotBeReadIsNotCopied)
{
    EXPECT_TRUE(EmotionCopyPasteHandler::copyToTempFolder(QStringLiteral("/no/such/picture.gif")).isEmpty());
    EXPECT_TRUE(EmotionCopyPasteHandler::copyToTempFolder(QString()).isEmpty());
}
