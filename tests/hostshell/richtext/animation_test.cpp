// Pictures inside the rich-text widget: insertion of still and animated
// pictures, the animation pass (only visible blocks, one decoder for many
// copies), the delayed release of pictures no longer shown, the zoom icon
// and the mouse routing to custom text objects.
#include "gifpool.h"
#include "guitexteditgraphicsgifstate.h"
#include "guitextimageobject.h"
#include "guitextobject.h"
#include "guitextobjectitem.h"
#include "richtextedit.h"
#include "richtextformat.h"
#include "richtexttestsupport.h"
#include "uirichtextedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

using richtexttest::centre;
using richtexttest::ManualClock;
using richtexttest::kGreen;
using richtexttest::kRed;
using richtexttest::picture;

namespace {

// Fixture that takes time away from the widget: its pool reads a manual clock and its animation
// timer is stopped, so a frame changes just when a test calls pass(). Pictures are appended at the
// end of the document under a short name, and that name is what the tests use to look up formats,
// resources and pool entries.
class AnimationTest : public richtexttest::PicturesTest {
protected:
    void SetUp() override
    {
        // Counting the reads lets a test measure how much work a pass did without looking inside
        // the pool. Advancing the manual clock does not count, as it does not go through this
        // function.
        edit.gifPool()->setClock([this] {
            ++clockReads;
            return clock.now();
        });
        // Without frame, margin and scroll bar, viewport points equal document points while
        // unscrolled and the column is exactly 300 pixels wide. The pixel probes below depend on
        // that.
        edit.setFrameShape(QFrame::NoFrame);
        edit.document()->setDocumentMargin(0);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.resize(300, 200);
        edit.findChild<QTimer*>("animationTimer")->stop();  // the test runs the passes
    }

    // The file goes in as the format's name and the short name as a separate argument; after the
    // insertion the format is named by the short name and the file has moved to
    // SourceFileProperty.
    void insertPicture(const QString& name, const QString& file)
    {
        QTextImageFormat format;
        format.setName(file);
        UIRichTextCursor cursor = edit.richTextCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertImage(format, name);
    }
    // QTextCursor::charFormat() describes the character before the cursor, so position 1 gives the
    // format of the first picture.
    QTextCharFormat formatAt(int position)
    {
        QTextCursor at(edit.document());
        at.setPosition(position);
        return at.charFormat();
    }
    // Gives a null image when nothing is stored under the name, since the empty variant converts
    // to a default QImage.
    QImage resource(const QString& name)
    {
        return edit.document()->resource(QTextDocument::ImageResource, QUrl::fromEncoded(name.toUtf8())).value<QImage>();
    }
    // 100 ms is longer than the 50 ms frames of anim50.gif, so one frame is due per pass. The
    // first pass only starts the picture at frame 0 (red); the second shows green.
    void pass()
    {
        clock.advance(100);
        edit.on_updateGif();
    }

    // The clock and the counter are declared before the widget because members are destroyed in
    // reverse order: the pool's clock function refers to both for as long as the widget lives.
    ManualClock clock;
    int clockReads = 0;
    richtexttest::TestRichTextEdit edit;
};

TEST_F(AnimationTest, AnAnimatedPictureIsInsertedWithItsFirstFrame)
{
    insertPicture("[wx]", picture("anim50.gif"));
    const QTextImageFormat format = formatAt(1).toImageFormat();
    EXPECT_EQ(format.name(), "[wx]");
    EXPECT_EQ(format.stringProperty(richtext::SourceFileProperty), picture("anim50.gif"));
    EXPECT_EQ(format.width(), 16);
    EXPECT_EQ(format.height(), 16);
    // The mark is expected on the picture's character as well as on the block that holds it.
    EXPECT_EQ(format.intProperty(richtext::AnimatedMarkProperty), 1);
    EXPECT_EQ(edit.document()->firstBlock().blockFormat().intProperty(richtext::AnimatedMarkProperty), 1);
    EXPECT_EQ(centre(resource("[wx]")), kRed);
    EXPECT_TRUE(edit.gifPool()->contains("[wx]"));
}

TEST_F(AnimationTest, StillAndUnreadablePicturesTakeNoPartInTheAnimation)
{
    insertPicture("green", picture("still.png"));
    insertPicture("gone", picture("nothere.png"));
    insertPicture("broken", picture("broken.gif"));
    // An insertion adds its object character whether or not the file can be read, so positions in
    // the text do not depend on the pictures loading.
    EXPECT_EQ(edit.toPlainText(), QString(3, QChar::ObjectReplacementCharacter));
    EXPECT_EQ(centre(resource("green")), kGreen);
    EXPECT_FALSE(formatAt(1).hasProperty(richtext::AnimatedMarkProperty));
    // A still picture gets no size in its format, whereas the animated one above carries its
    // 16x16.
    EXPECT_FALSE(formatAt(1).hasProperty(QTextFormat::ImageWidth));
    EXPECT_TRUE(resource("gone").isNull());
    // A picture that fails to decode shows the fallback picture.
    EXPECT_EQ(resource("broken"), QImage(":/theme/guiextend/hint_wrong.png"));
    // The broken file has an animated picture's name but still gets no player.
    EXPECT_EQ(edit.gifPool()->count(), 0);
}

TEST_F(AnimationTest, ThePassStepsVisiblePicturesAndManyCopiesShareOneDecoder)
{
    edit.show();
    // All fifty use one name, and the pool keeps one player per name.
    for (int i = 0; i < 50; ++i)
        insertPicture("[wx]", picture("anim50.gif"));
    EXPECT_EQ(edit.gifPool()->count(), 1);

    pass();  // starts the picture at its first frame
    pass();
    EXPECT_EQ(centre(resource("[wx]")), kGreen);
    // Every copy draws the one resource: all show the new frame.
    const QImage shown = edit.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixel(8, 8), kGreen);
    // Pictures are 16 pixels wide, so the eleventh copy starts at x = 160 and its centre is at
    // 168, still on the first row of the 300-pixel column.
    EXPECT_EQ(shown.pixel(16 * 10 + 8, 8), kGreen);
}

TEST_F(AnimationTest, AHiddenOrFlatWidgetSkipsThePassUntilItCanShowIt)
{
    // The widget has not been shown yet, so the two passes below move the clock on by 200 ms
    // without starting the picture.
    insertPicture("[wx]", picture("anim50.gif"));
    pass();
    pass();
    EXPECT_EQ(centre(resource("[wx]")), kRed);  // hidden: nothing stepped

    edit.show();
    edit.resize(300, 0);
    pass();
    EXPECT_EQ(centre(resource("[wx]")), kRed);  // no height: nothing stepped

    edit.resize(300, 200);  // the flag set at insertion is still there
    // Two passes are again needed to reach green: one starts the picture, one advances it. Had a
    // skipped pass stepped it, the second pass here would already show blue.
    pass();
    pass();
    EXPECT_EQ(centre(resource("[wx]")), kGreen);
}

TEST_F(AnimationTest, WithNothingMovingThePassDoesNoWork)
{
    edit.show();
    edit.setPlainText("only text");
    pass();
    // The count is taken after one full pass, so the loop compares against a state in which the
    // widget has already found nothing to animate.
    const int reads = clockReads;
    for (int i = 0; i < 5; ++i)
        pass();
    EXPECT_EQ(clockReads, reads);
}

TEST_F(AnimationTest, AThousandLineChatIsSteppedOnlyWhereItIsSeenAndTrimmedPicturesGo)
{
    edit.show();
    for (int i = 0; i < 1000; ++i) {
        UIRichTextCursor cursor = edit.richTextCursor();
        cursor.movePosition(QTextCursor::End);
        // The document starts with one empty block, so the first line needs no new one; 1000 lines
        // then make exactly 1000 blocks, which the trimming below counts on.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertPlainText(QString("viewer%1: hello ").arg(i));
        QTextImageFormat format;
        format.setName(picture(i % 2 ? "anim50.gif" : "face.gif"));
        // Each line has its own name although just two files are used. That gives the pool 1000
        // entries, so a pass over the whole document would show up as about 1000 clock reads.
        cursor.insertImage(format, QString("[e%1]").arg(i));
    }
    edit.scrollToBottom();
    QScrollBar* bar = edit.verticalScrollBar();
    // If the text fitted the viewport, every line would be visible and the limit on clock reads
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(edit.gifPool()->count(), 1000);

    // Inserting and scrolling may have read the clock too; only the reads of the next pass matter.
    clockReads = 0;
    pass();
    // One clock read per picture asked: the visible lines' only.
    EXPECT_GT(clockReads, 0);
    // Every second line holds a picture 16 pixels high, so 40 lines would need at least 320 pixels
    // and the viewport has 200. The bound leaves room for partly visible lines and differing
    // fonts.
    EXPECT_LT(clockReads, 40);

    // Trim the oldest 500 lines, as a chat view does.
    QTextCursor trim(edit.document());
    trim.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 500);
    trim.removeSelectedText();
    EXPECT_TRUE(edit.findChild<QTimer*>("deleteTimer")->isActive());
    EXPECT_EQ(edit.gifPool()->count(), 1000);  // kept until the delay ends
    // Called directly in place of waiting for the timer to fire.
    edit.on_delayDeleteGif();
    EXPECT_EQ(edit.gifPool()->count(), 500);
    EXPECT_FALSE(edit.gifPool()->contains("[e499]"));
    EXPECT_TRUE(edit.gifPool()->contains("[e500]"));

    // Clearing the widget empties the pool at once, without the delay that follows an ordinary
    // removal.
    edit.clear();
    EXPECT_EQ(edit.gifPool()->count(), 0);
}

TEST_F(AnimationTest, ARemovedPictureIsReleasedOneSecondAfterTheLastRemoval)
{
    insertPicture("[wx]", picture("anim50.gif"));
    QTimer* deleteTimer = edit.findChild<QTimer*>("deleteTimer");
    ASSERT_NE(deleteTimer, nullptr);

    edit.selectAll();
    edit.textCursor().removeSelectedText();
    EXPECT_TRUE(deleteTimer->isActive());
    EXPECT_TRUE(deleteTimer->isSingleShot());
    EXPECT_EQ(deleteTimer->interval(), 1000);
    EXPECT_TRUE(edit.gifPool()->contains("[wx]"));

    // Inserted again within the second: still in use when the timer fires.
    insertPicture("[wx]", picture("anim50.gif"));
    // The slot goes by what the document contains when it runs, not by what was removed when the
    // timer was started.
    edit.on_delayDeleteGif();
    EXPECT_TRUE(edit.gifPool()->contains("[wx]"));

    // The same removal without a new insertion: now nothing uses the name and the player is
    // dropped.
    edit.selectAll();
    edit.textCursor().removeSelectedText();
    edit.on_delayDeleteGif();
    EXPECT_FALSE(edit.gifPool()->contains("[wx]"));
}

// Adds the zoom icon to the 300-pixel column of the base fixture. The widget is shown and painted
// for real, because the icon's place depends on the size at which a picture was drawn.
class ZoomIconTest : public AnimationTest {
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        edit.setHasZoomIcon(true);
        edit.show();
    }
    // A picture of the given size, shown scaled into the 300-pixel column.
    void insertStill(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        UIRichTextCursor cursor = edit.richTextCursor();
        cursor.movePosition(QTextCursor::End);
        // This overload takes the decoded image itself, so no file is involved and the size can be
        // chosen per case.
        cursor.insertImage(name, image, QTextImageFormat());
        edit.viewport()->grab();  // lays out and draws
    }
};

TEST_F(ZoomIconTest, TheIconAreaSitsAtTheBottomRightOfAPictureShownScaledDown)
{
    // The icon area is up to 30 pixels in each direction from the picture's bottom-right corner.
    // For 600x200 shown at 300x100 it covers x 270 to 300 and y 70 to 100: (285, 85) is its
    // middle, (285, 60) lies above it and (265, 85) to its left. The probe on the 200x100 picture
    // would hit such an area too, so it fails only because there is no icon.
    const struct {
        QSize picture;
        bool hasZoomIcon;
        QPoint probe;
        bool over;
    } cases[] = {
        // 600x40 shown at 300x20: an area 30 wide and 20 high.
        {{600, 40}, true, {285, 2}, true},
        {{600, 40}, true, {285, 18}, true},
        {{600, 40}, true, {265, 10}, false},
        // 600x200 shown at 300x100: a 30x30 square.
        {{600, 200}, true, {285, 85}, true},
        {{600, 200}, true, {285, 60}, false},
        {{600, 200}, true, {265, 85}, false},
        // No icon: switched off, or shown at its own size.
        {{600, 200}, false, {285, 85}, false},
        {{200, 100}, true, {190, 90}, false},
    };
    for (const auto& c : cases) {
        edit.clear();
        // Set before the insertion, which paints the widget, so that the picture is drawn with the
        // case's setting.
        edit.setHasZoomIcon(c.hasZoomIcon);
        insertStill("p", c.picture);
        EXPECT_EQ(edit.isOverZoomIcon(c.probe), c.over)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.probe.x() << "," << c.probe.y();
    }
}

TEST_F(ZoomIconTest, APressOnTheIconIsReportedWithItsDocumentPoint)
{
    richtexttest::hostDefaultHandling(&edit);
    insertStill("p", {600, 200});
    QSignalSpy pressed(&edit, &RichTextEdit::zoomIconPressed);

    // The middle of the 30x30 icon area of a picture shown at 300x100.
    const QPoint probe(285, 85);
    QMouseEvent move(QEvent::MouseMove, probe, edit.viewport()->mapToGlobal(probe), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    EXPECT_TRUE(edit.imageObject()->isZoomIconHovered());

    QMouseEvent press(QEvent::MouseButtonPress, probe, edit.viewport()->mapToGlobal(probe), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &press);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toPoint(), probe);
    // The press ends the hover state, even though the mouse has not moved off the icon.
    EXPECT_FALSE(edit.imageObject()->isZoomIconHovered());
    // The press also selects the picture under it.
    EXPECT_EQ(edit.textCursor().selectedText(), QString(QChar::ObjectReplacementCharacter));

    // (20, 20) is still on the picture but outside the icon area, so the signal count must stay at
    // one.
    QMouseEvent elsewhere(QEvent::MouseButtonPress, QPoint(20, 20), edit.viewport()->mapToGlobal(QPoint(20, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &elsewhere);
    EXPECT_EQ(pressed.count(), 1);
}

// --- Custom text objects ----------------------------------------------------

constexpr int kBadgeType = QTextFormat::UserObject + 2;

// An item that writes down what reaches it.
class RecordingItem : public GuiTextObjectItem {
public:
    RecordingItem(QStringList* log, QString name) : m_log(log) { objectName = std::move(name); }
    QString gifName() const override { return m_gif; }
    // Keeps the pixmap itself, so the test can look at the frame after the call has returned.
    void setState(GuiTextEditGraphicsAbstractState* state) override { frame = state->pixmap(); }
    void mousePressEvent(QMouseEvent*, int index) override { note("press", index); }
    void mouseReleaseEvent(QMouseEvent*, int index) override { note("release", index); }
    void mouseMoveEvent(QMouseEvent*, int index) override { note("move", index); }
    void hoverEnterEvent(QMouseEvent*, int index) override { note("enter", index); }
    void hoverLeaveEvent(QMouseEvent*, int index) override { note("leave", index); }

    QString m_gif;
    QPixmap frame;

private:
    // Entries read "press left 7": the event, the item's name, and the id of the text object it
    // belongs to.
    void note(const char* what, int index) { *m_log << QString("%1 %2 %3").arg(what, objectName).arg(index); }
    // Borrowed from the test and shared by its items, so the log also shows the order of calls
    // across items.
    QStringList* m_log;
};

// A text object of fixed size that paints nothing. As no drawing reports where it is, the tests
// place it themselves with setObjectRect().
class Badge : public GuiTextObject {
public:
    using GuiTextObject::GuiTextObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return QSizeF(40, 20); }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    // As in Qt's own events, the button being released no longer counts as held, and a move here
    // is made with no button down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton
                                                                                                     : Qt::MouseButtons(button);
    return QMouseEvent(type, at, at, button, held, Qt::NoModifier);
}

TEST(GuiTextObjectRouting, PressesReleasesAndHoverReachTheItemsUnderTheMouse)
{
    QStringList log;
    Badge badge(nullptr);
    auto* left = new RecordingItem(&log, "left");
    left->position = {0, 0};
    left->size = {20, 20};
    left->buttons = Qt::LeftButton;
    left->hoverEnabled = true;
    auto* right = new RecordingItem(&log, "right");
    right->position = {20, 0};
    right->size = {20, 20};
    right->buttons = Qt::RightButton;
    badge.addItem(7, left);
    badge.addItem(7, right);
    // Item positions are relative to this rectangle: the left item covers x 100 to 120 and the
    // right one 120 to 140, so (105, 55) hits the left and (125, 55) the right.
    badge.setObjectRect(7, QRectF(100, 50, 40, 20));
    QSignalSpy clicked(&badge, &GuiTextObject::clicked);
    QSignalSpy pressed(&badge, &GuiTextObject::mousePress);

    // The steps build on each other. A click needs an earlier press on the same item, and the
    // press is used up by its release: step 4 clicks, step 5 repeats the release and does not.
    // Only the left item has hover enabled, so the right one logs moves but no enter or leave.
    const struct {
        QEvent::Type type;
        QPointF at;
        Qt::MouseButton button;
        QStringList logged;
        QStringList clickedNames;
    } steps[] = {
        {QEvent::MouseMove, {105, 55}, Qt::NoButton, {"move left 7", "enter left 7"}, {}},
        {QEvent::MouseMove, {106, 55}, Qt::NoButton, {"move left 7"}, {}},
        {QEvent::MouseButtonPress, {105, 55}, Qt::LeftButton, {"press left 7"}, {}},
        {QEvent::MouseButtonRelease, {106, 56}, Qt::LeftButton, {"release left 7"}, {"left"}},
        {QEvent::MouseButtonRelease, {106, 56}, Qt::LeftButton, {"release left 7"}, {}},  // no press before
        {QEvent::MouseButtonPress, {105, 55}, Qt::RightButton, {}, {}},                    // not its button
        {QEvent::MouseButtonPress, {125, 55}, Qt::RightButton, {"press right 7"}, {}},
        {QEvent::MouseMove, {125, 55}, Qt::NoButton, {"leave left 7", "move right 7"}, {}},
        {QEvent::MouseMove, {300, 300}, Qt::NoButton, {}, {}},  // left once, not again
        {QEvent::MouseButtonRelease, {125, 55}, Qt::RightButton, {"release right 7"}, {"right"}},
    };
    int stepNumber = 0;
    for (const auto& s : steps) {
        ++stepNumber;
        // The log and the clicks are reset per step; the presses are left to add up for the check
        // after the loop.
        log.clear();
        clicked.clear();
        QMouseEvent ev = mouse(s.type, s.at, s.button);
        badge.routeMouseEvent(&ev, 7);
        EXPECT_EQ(log, s.logged) << "step " << stepNumber;
        QStringList names;
        for (const auto& args : clicked)
            names << args.at(0).toString();
        EXPECT_EQ(names, s.clickedNames) << "step " << stepNumber;
    }
    // Steps 3 and 7. The right button on the left item in step 6 reaches no item and is not
    // reported either.
    EXPECT_EQ(pressed.count(), 2);

    // Unknown objects and objects without a rectangle are skipped.
    log.clear();
    QMouseEvent ev = mouse(QEvent::MouseMove, {105, 55});
    badge.routeMouseEvent(&ev, 8);
    badge.setObjectRect(7, QRectF());
    badge.routeMouseEvent(&ev, 7);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(AnimationTest, AMouseMovingFromOneTextObjectToAnotherTellsTheFirstItLeft)
{
    // Text objects belong to a rich-text control, which hosts the widget
    // in a view and calls its default handling back.
    QGraphicsScene scene(0, 0, 300, 200);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 200);
    auto* control = new UIRichTextEdit;
    scene.addItem(control);
    control->resize(300, 200);
    view.show();
    RichTextEdit& host = *control->realWidget();
    host.document()->setDocumentMargin(0);

    QStringList log;
    auto* badge = new Badge(control);
    // From here on the layout asks the badge for the size of characters of this type, which
    // reserves 40x20 for each.
    host.document()->documentLayout()->registerHandler(kBadgeType, badge);
    UIRichTextCursor cursor = host.richTextCursor();
    for (int id : {1, 2}) {
        QTextCharFormat object;
        object.setObjectType(kBadgeType);
        object.setProperty(richtext::TextObjectIdProperty, id);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
    // Forces the layout, so that cursorRect() below returns final positions.
    host.viewport()->grab();
    for (int id : {1, 2}) {
        QTextCursor at(host.document());
        at.setPosition(id);
        const QRect caret = host.cursorRect(at);  // after the object
        // The caret stands at the object's right edge, so its left edge is 40 pixels back: object
        // 1 covers about x 0 to 40, object 2 about 40 to 80.
        badge->setObjectRect(id, QRectF(caret.x() - 40, caret.y(), 40, 20));
        auto* item = new RecordingItem(&log, QString("badge"));
        item->size = {40, 20};
        item->hoverEnabled = true;
        item->buttons = Qt::LeftButton;
        badge->addItem(id, item);
    }
    // Sent to the viewport, so the widget has to find the object under the mouse itself, unlike
    // the test above, which names the object.
    auto moveTo = [&](QPoint p) {
        QMouseEvent ev(QEvent::MouseMove, p, host.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(host.viewport(), &ev);
    };
    moveTo({10, 10});
    EXPECT_EQ(log, (QStringList{"move badge 1", "enter badge 1"}));
    log.clear();
    moveTo({50, 10});
    // One handler serves both objects, so the first must be told of the leave although the new
    // event concerns the second; that comes before the second hears anything.
    EXPECT_EQ(log, (QStringList{"leave badge 1", "move badge 2", "enter badge 2"}));

    // Items with a picture get its current frame from the control's pool.
    QTextImageFormat format;
    format.setName(picture("anim50.gif"));
    cursor.insertImage(format, "[wx]");
    auto* animated = new RecordingItem(&log, "animated");
    animated->m_gif = "[wx]";
    badge->addItem(1, animated);
    int named = 0;
    EXPECT_TRUE(badge->updateAnimations(1, &named));
    // Object 1 now has two items, but the earlier one names no picture, so one is counted.
    EXPECT_EQ(named, 1);
    EXPECT_EQ(centre(animated->frame.toImage()), kRed);

    // Clearing the control drops the objects' items.
    control->clear();
    // A value no count can have: it shows that the call leaves the output alone when the object
    // has no items.
    named = -1;
    EXPECT_FALSE(badge->updateAnimations(1, &named));
    EXPECT_EQ(named, -1);
}

} // namespace
