// Inline picture rendering: pictures fitted to the text column, looked up
// among the document's resources (program resources only), and the zoom
// icon on pictures shown scaled down.
#include "guitextimageobject.h"
#include "richtextedit.h"
#include "richtexttestsupport.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

using richtexttest::picture;

namespace {

// Fixture for calling the image object directly, with a rectangle and position chosen by the test,
// instead of going through a painted widget. The widget supplies the document and the column,
// which is exactly 300 pixels wide without frame, margin and scroll bar.
class ImageObjectTest : public richtexttest::PicturesTest {
protected:
    void SetUp() override
    {
        edit.setFrameShape(QFrame::NoFrame);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.document()->setDocumentMargin(0);
        edit.resize(300, 200);
    }

    // The size is stated in the format, so no picture has to exist under the name.
    static QTextImageFormat sized(int width, int height)
    {
        QTextImageFormat format;
        format.setName("sized");
        format.setWidth(width);
        format.setHeight(height);
        return format;
    }

    RichTextEdit edit;
    // Bound to the widget's own object, so the widget must be declared, and thereby constructed,
    // first.
    GuiTextImageObject& object = *edit.imageObject();
};

TEST_F(ImageObjectTest, PicturesAreNeverWiderThanTheColumn)
{
    // Wider pictures shrink in proportion: 600x400 is halved to 300x200. Pictures that fit,
    // including one of exactly 300, keep their size and are never enlarged.
    const struct {
        int width, height;
        QSizeF laidOut;
    } cases[] = {
        {600, 400, {300, 200}},
        {600, 301, {300, 151}},  // 150.5 rounds away from zero
        {200, 100, {200, 100}},
        {300, 10, {300, 10}},
        {25, 25, {25, 25}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object.intrinsicSize(edit.document(), 0, sized(c.width, c.height)), c.laidOut)
            << c.width << "x" << c.height;
}

TEST_F(ImageObjectTest, TheVisibleScrollBarAndTheBlockMarginNarrowTheColumn)
{
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.show();
    // The bar's width depends on the style, so it is read rather than assumed.
    const int bar = edit.verticalScrollBar()->width();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(object.intrinsicSize(edit.document(), 0, sized(600, 400)).width(), 300 - bar);

    QTextCursor cursor(edit.document());
    QTextBlockFormat indented;
    indented.setLeftMargin(20);
    cursor.setBlockFormat(indented);
    // Both reductions add up: 300 less the margin of 20 less the bar.
    EXPECT_EQ(object.intrinsicSize(edit.document(), 0, sized(600, 400)).width(), 280 - bar);
}

TEST_F(ImageObjectTest, NamesAreLookedUpAmongTheDocumentResources)
{
    QTextDocument* doc = edit.document();
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    doc->addResource(QTextDocument::ImageResource, QUrl::fromEncoded("[wx]"), red);

    QTextImageFormat tag;
    tag.setName("[wx]");
    EXPECT_EQ(GuiTextImageObject::imageForFormat(doc, tag), red);

    // A resource name is read as a qrc URL.
    QTextImageFormat resource;
    resource.setName(picture("still.png"));
    EXPECT_EQ(GuiTextImageObject::imageForFormat(doc, resource).size(), QSize(16, 16));
    // The format states no size here, so it comes from the picture itself.
    EXPECT_EQ(object.intrinsicSize(doc, 0, resource), QSizeF(16, 16));

    // Names that are files or addresses show nothing, even when the file is there.
    const QString file = QString::fromLocal8Bit(getenv("TMPDIR")) + "/outside.png";
    // The file really exists, so an empty result for its path means that it was refused and not
    // that it was missing.
    ASSERT_TRUE(QImage(picture("still.png")).save(file));
    for (const QString& name : {file, "file://" + file, QString("outside.png"), QString("http://127.0.0.1:1/x.png")}) {
        QTextImageFormat outside;
        outside.setName(name);
        EXPECT_TRUE(GuiTextImageObject::imageForFormat(doc, outside).isNull()) << name.toStdString();
        // A picture that is not shown takes up no room in the line either.
        EXPECT_EQ(object.intrinsicSize(doc, 0, outside), QSizeF(0, 0));
    }
}

TEST_F(ImageObjectTest, AZoomIconMarksPicturesShownScaledDown)
{
    QTextDocument* doc = edit.document();
    doc->addResource(QTextDocument::ImageResource, QUrl("wide"), QImage(picture("wide600x400.png")));
    // Shown at 20x20 this picture is scaled down as well, yet it gets no icon because it is itself
    // too small.
    QImage gift(25, 25, QImage::Format_RGB32);
    gift.fill(Qt::yellow);
    doc->addResource(QTextDocument::ImageResource, QUrl("gift.3"), gift);
    QTextImageFormat wide;
    wide.setName("wide");
    QTextImageFormat small;
    small.setName("gift.3");

    const struct {
        bool hasZoomIcon;
        QTextImageFormat format;
        QRectF shownAt;
        bool icon;
    } cases[] = {
        {true, wide, QRectF(0, 0, 300, 200), true},
        {false, wide, QRectF(0, 0, 300, 200), false},
        {true, wide, QRectF(0, 0, 600, 400), false},  // not scaled down
        {true, small, QRectF(0, 0, 20, 20), false},   // lower than 30
    };
    int position = 0;
    for (const auto& c : cases) {
        // A fresh position per case, as the icon rectangles are remembered by position and an
        // earlier case could otherwise answer for a later one.
        ++position;
        object.setHasZoomIcon(c.hasZoomIcon);
        QImage canvas(640, 480, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        object.drawObject(&painter, c.shownAt, doc, position, c.format);
        painter.end();
        // The recorded rectangle is that of the whole picture, not of the icon's corner.
        EXPECT_EQ(object.zoomIconRect(position), c.icon ? c.shownAt : QRectF()) << position;
        // The picture is drawn into the rectangle given.
        EXPECT_NE(canvas.pixel(2, 2), qRgb(0, 0, 0)) << position;
        // The pixel just right of the picture must keep the black background, so nothing is drawn
        // beyond the rectangle.
        EXPECT_EQ(canvas.pixel(int(c.shownAt.width()) + 1, 2), qRgb(0, 0, 0)) << position;
        // The icon sits in the bottom-right corner of the picture.
        const QPoint corner = c.shownAt.bottomRight().toPoint() - QPoint(10, 10);
        // The colour the corner would have without an icon: for 300x200 the point is (290, 190),
        // taken from the picture scaled to the same size.
        const QRgb plain = c.format.name() == "wide" ? QImage(picture("wide600x400.png"))
                                                           .scaled(c.shownAt.size().toSize())
                                                           .pixel(corner)
                                                     : qRgb(255, 255, 0);
        if (c.icon) {
            EXPECT_NE(canvas.pixel(corner), plain) << position;
        }
    }
    // A position that was never drawn has no icon rectangle.
    EXPECT_TRUE(object.zoomIconRect(99).isNull());
}

TEST_F(ImageObjectTest, TheHoveredIconIsDrawnDifferently)
{
    QTextDocument* doc = edit.document();
    doc->addResource(QTextDocument::ImageResource, QUrl("wide"), QImage(picture("wide600x400.png")));
    QTextImageFormat wide;
    wide.setName("wide");
    object.setHasZoomIcon(true);
    // Draws at position 7 and returns the bottom-right 20x20 pixels, which lie within the icon's
    // area.
    auto draw = [&] {
        QImage canvas(300, 200, QImage::Format_RGB32);
        QPainter painter(&canvas);
        object.drawObject(&painter, QRectF(0, 0, 300, 200), doc, 7, wide);
        return canvas.copy(280, 180, 20, 20);
    };
    const QImage normal = draw();
    object.setHoveredPosition(7);
    // The highlight needs both the flag and the matching position.
    object.setZoomIconHovered(true);
    EXPECT_NE(draw(), normal);
    // The flag is still set, but position 7 is no longer the hovered one, so its icon must look
    // normal again.
    object.setHoveredPosition(8);  // another picture is hovered
    EXPECT_EQ(draw(), normal);
}

} // namespace
