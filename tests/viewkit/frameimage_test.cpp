/*
 * Checks how marker pixels split an image into sub-frames with stretch margins, and how the frame
 * drawer and the nine-patch item paint the result. The images are made in code from flat colours,
 * so a painted pixel tells which source region it came from. Tests compare single pixels or count
 * those of one colour, which leaves no tolerance for blending between regions. The helpers pair
 * up: markedImage() supplies the source and expectedAt() the matching result at a given target
 * size, while stripImage() covers cutting and index handling.
 */
#include "framedrawer.h"
#include "frameimage.h"
#include "ninepatchimageitem.h"

#include "viewkittesthelpers.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using viewkittest::FixtureDir;
using viewkittest::paintImage;

namespace {

constexpr QRgb kCut = frameimage::cutColor;
constexpr QRgb kSeparator = frameimage::separatorColor;

// The nine regions of a marked image, each its own opaque colour.
QRgb regionColor(int column, int row)
{
    // Column and row 0 to 2 map to 40, 120 and 200, so region (2, 1) is (200, 120, 200) and no two
    // regions share a colour.
    return qRgb(40 + 80 * column, 40 + 80 * row, 200);
}

// A 16 x 16 image with separator lines at columns 7 and 9 and rows 7 and 9.
QImage markedImage()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The middle takes columns 7 to 9, but the separators drawn below overwrite 7 and 9.
            // One pixel, column 8, is left to stretch, and the same holds for the rows.
            const int column = x < 7 ? 0 : x < 10 ? 1 : 2;
            const int row = y < 7 ? 0 : y < 10 ? 1 : 2;
            image.setPixel(x, y, regionColor(column, row));
        }
    }
    for (int i = 0; i < 16; ++i) {
        image.setPixel(7, i, kSeparator);
        image.setPixel(9, i, kSeparator);
        image.setPixel(i, 7, kSeparator);
        image.setPixel(i, 9, kSeparator);
    }
    return image;
}

// Width-35 strip: three 11-pixel sub-frames of one colour each, cut at 11 and 23.
QImage stripImage()
{
    QImage image(35, 6, QImage::Format_ARGB32);
    for (int x = 0; x < 35; ++x) {
        // Columns 11 and 23 take the colour of the sub-frame to their right except in the top
        // pixel, which is the cut marker. The sub-frames themselves cover columns 0 to 10, 12 to
        // 22 and 24 to 34.
        const QRgb color = x < 11 ? qRgb(255, 0, 0) : x < 23 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
        for (int y = 0; y < 6; ++y)
            image.setPixel(x, y, color);
    }
    image.setPixel(11, 0, kCut);
    image.setPixel(23, 0, kCut);
    return image;
}

QImage drawMarked(const QPixmap& pixmap, int width, int height)
{
    return paintImage(width, height,
                      [&](QPainter& p) { frameimage::drawSubFrame(&p, pixmap, 0, QRect(0, 0, width, height)); });
}

// The region colour a target pixel must show: corners keep their own
// size, the middle column and row fill the rest.
QRgb expectedAt(int x, int y, int width, int height)
{
    // With a width of 100 the left part covers 0 to 6, the middle 7 to 93 and the right 94 to 99.
    // At 13 the middle vanishes, since 7 + 6 already fill the target.
    const int column = x < 7 ? 0 : x < width - 6 ? 1 : 2;
    const int row = y < 7 ? 0 : y < height - 6 ? 1 : 2;
    return regionColor(column, row);
}

int countColor(const QImage& image, QRgb color)
{
    // The match is exact and includes alpha, so a blended or half-transparent pixel does not
    // count.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

} // namespace

TEST(FrameImage, MarkersGiveStretchMarginsAndNaturalSize)
{
    const QPixmap pixmap = QPixmap::fromImage(markedImage());
    int count = 0;
    EXPECT_TRUE(frameimage::hasStretchInfo(pixmap, &count));
    EXPECT_EQ(count, 1);
    const frameimage::SubFrameList frames = frameimage::subFrames(pixmap);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].rect, QRect(0, 0, 16, 16));
    // Seven pixels lie before the first separator and 16 - 10 = 6 after the second. The natural
    // size leaves out the two separator lines: 16 - 2 = 14.
    EXPECT_EQ(frames[0].margins, QMargins(7, 7, 6, 6));
    EXPECT_EQ(frameimage::naturalSize(pixmap, 0), QSize(14, 14));
}

TEST(FrameImage, DrawsStretchedWithoutSeparatorLines)
{
    const QPixmap pixmap = QPixmap::fromImage(markedImage());
    // The sizes cover a wide target, the natural size with its one-pixel middle, a tall target,
    // and 13 x 13, where the corners meet with no middle between them.
    for (const QSize size : {QSize(100, 40), QSize(14, 14), QSize(20, 50), QSize(13, 13)}) {
        const QImage image = drawMarked(pixmap, size.width(), size.height());
        // Counting mismatches gives one failure per size instead of one per pixel.
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                wrong += image.pixel(x, y) == expectedAt(x, y, size.width(), size.height()) ? 0 : 1;
        EXPECT_EQ(wrong, 0) << size.width() << "x" << size.height();
        EXPECT_EQ(countColor(image, kSeparator), 0) << size.width() << "x" << size.height();
    }
}

TEST(FrameImage, LossyAndWideFormatsStillFindTheirMarkers)
{
    // 16-bit PNGs load as RGBA64 and RGB16 rounds colours; both still parse.
    FixtureDir dir;
    const QString wide = dir.save("wide.png", markedImage().convertToFormat(QImage::Format_RGBA64));
    // Without this check a loader that returned an 8-bit format would let the test pass without
    // reaching the wide format.
    ASSERT_EQ(QImage(wide).format(), QImage::Format_RGBA64);
    // value(0) yields a default sub-frame when parsing finds none, so a failure shows up as wrong
    // margins and not as an access out of range.
    EXPECT_EQ(frameimage::parseSubFrames(QImage(wide)).value(0).margins, QMargins(7, 7, 6, 6));
    const QImage narrow = markedImage().convertToFormat(QImage::Format_RGB16);
    EXPECT_EQ(frameimage::parseSubFrames(narrow).value(0).margins, QMargins(7, 7, 6, 6));
    QImage strip = stripImage().convertToFormat(QImage::Format_RGB16);
    EXPECT_EQ(frameimage::parseSubFrames(strip).size(), 3);
}

TEST(FrameImage, StripIsCutIntoSubFramesAndTheIndexClamps)
{
    const QPixmap pixmap = QPixmap::fromImage(stripImage());
    int count = 0;
    EXPECT_TRUE(frameimage::hasStretchInfo(pixmap, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(frameimage::subFrameRect(pixmap, 0), QRect(0, 0, 11, 6));
    EXPECT_EQ(frameimage::subFrameRect(pixmap, 1), QRect(12, 0, 11, 6));
    EXPECT_EQ(frameimage::subFrameRect(pixmap, 2), QRect(24, 0, 11, 6));
    // Indexes past either end clamp: 7 gives the last sub-frame and -3 the first.
    EXPECT_EQ(frameimage::subFrameRect(pixmap, 7), QRect(24, 0, 11, 6));
    EXPECT_EQ(frameimage::subFrameRect(pixmap, -3), QRect(0, 0, 11, 6));
    EXPECT_EQ(frameimage::naturalSize(pixmap, 1), QSize(11, 6));
    const QImage drawn = paintImage(20, 10, [&](QPainter& p) {
        frameimage::drawSubFrame(&p, pixmap, 7, QRect(0, 0, 20, 10));
    });
    // Drawing clamps the same way. The last sub-frame is blue and has no separators, so it fills
    // 20 x 10 = 200 pixels.
    EXPECT_EQ(countColor(drawn, qRgb(0, 0, 255)), 200);
}

TEST(FrameImage, EdgeCasesOfCutsAndSeparators)
{
    QImage leadingCut = stripImage();
    leadingCut.setPixel(0, 0, kCut);
    const frameimage::SubFrameList cut = frameimage::parseSubFrames(leadingCut);
    // A cut in column 0 ends an empty sub-frame before it, so the count rises from 3 to 4. The
    // next one starts at column 1 and loses a pixel of width, 11 to 10.
    ASSERT_EQ(cut.size(), 4);
    EXPECT_TRUE(cut[0].rect.isEmpty());
    EXPECT_EQ(cut[1].rect, QRect(1, 0, 10, 6));

    QImage single(12, 4, QImage::Format_ARGB32);
    single.fill(qRgb(9, 9, 9));
    single.setPixel(5, 0, kSeparator);
    const frameimage::SubFrameList one = frameimage::parseSubFrames(single);
    ASSERT_EQ(one.size(), 1);
    // A lone separator sets the margin before it, here 5 pixels, and leaves the right one at zero.
    // With no separator in the first column, top and bottom stay zero as well.
    EXPECT_EQ(one[0].margins, QMargins(5, 0, 0, 0));

    QImage plain(12, 4, QImage::Format_ARGB32);
    plain.fill(qRgb(9, 9, 9));
    EXPECT_FALSE(frameimage::hasStretchInfo(QPixmap::fromImage(plain)));
    EXPECT_FALSE(frameimage::hasStretchInfo(QPixmap()));
    EXPECT_TRUE(frameimage::subFrames(QPixmap()).isEmpty());
    // QSize() is the invalid size (-1, -1), not 0 x 0.
    EXPECT_EQ(frameimage::naturalSize(QPixmap(), 0), QSize());
    // Drawing a null pixmap or into nothing is harmless.
    paintImage(4, 4, [](QPainter& p) { frameimage::drawSubFrame(&p, QPixmap(), 0, QRect(0, 0, 4, 4)); });
}

TEST(FrameImage, MoreSubFramesThanTheCacheHoldsStillParse)
{
    QImage wide(601, 2, QImage::Format_ARGB32);
    wide.fill(qRgb(1, 2, 3));
    // Cuts at 1, 3 and so on up to 599 make 300 markers, leaving 301 sub-frames of one pixel each.
    for (int x = 1; x < 600; x += 2)
        wide.setPixel(x, 0, kCut);
    const QPixmap pixmap = QPixmap::fromImage(wide);
    EXPECT_EQ(frameimage::subFrames(pixmap).size(), 301);
    // Asked again so that a repeated lookup has to give the same answer as the first.
    EXPECT_EQ(frameimage::subFrames(pixmap).size(), 301);
}

TEST(FrameDrawer, TypeNames)
{
    struct Case {
        FrameDrawer::FrameType type;
        const char* name;
    };
    const Case cases[] = {
        {FrameDrawer::OnePiece, "OnePiece"},
        {FrameDrawer::ThreePiecesHorizontal, "ThreePiecesHorizontal"},
        {FrameDrawer::ThreePiecesHorizontalMid, "ThreePiecesHorizontalMid"},
        {FrameDrawer::ThreePiecesVertical, "ThreePiecesVertical"},
        {FrameDrawer::ThreePiecesVerticalMid, "ThreePiecesVerticalMid"},
        {FrameDrawer::NinePieces, "NinePieces"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameDrawer::typeToString(c.type), QLatin1String(c.name));
        EXPECT_EQ(FrameDrawer::stringToType(QLatin1String(c.name)), c.type);
    }
    // Names are matched with case, and a name that is unknown or empty falls back to OnePiece.
    EXPECT_EQ(FrameDrawer::stringToType(QStringLiteral("ninepieces")), FrameDrawer::OnePiece);
    EXPECT_EQ(FrameDrawer::stringToType(QString()), FrameDrawer::OnePiece);
    // 9 matches none of the types in the table above, and takes the same fallback.
    EXPECT_EQ(FrameDrawer::typeToString(FrameDrawer::FrameType(9)), QStringLiteral("OnePiece"));
}

TEST(FrameDrawer, NinePiecesByThirdsScalesTheCornersIntoSmallTargets)
{
    // 30 x 30 without markers, thirds of 10 pixels in nine colours.
    QImage image(30, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixel(x, y, regionColor(x / 10, y / 10));
    const FrameDrawer drawer(QPixmap::fromImage(image), FrameDrawer::NinePieces);
    const QImage drawn = paintImage(20, 12, [&](QPainter& p) { drawer.paint(&p, QRect(0, 0, 20, 12), QMargins(), 0); });
    // Target margins 20 / 3 = 6 across and 12 / 3 = 4 down.
    EXPECT_EQ(drawn.pixel(5, 3), regionColor(0, 0));
    // The samples sit on both sides of the borders: columns split at 6 and 14, rows at 4 and 8.
    // The 10-pixel source corners are therefore shrunk to 6 x 4, not cropped.
    EXPECT_EQ(drawn.pixel(6, 3), regionColor(1, 0));
    EXPECT_EQ(drawn.pixel(5, 4), regionColor(0, 1));
    EXPECT_EQ(drawn.pixel(14, 8), regionColor(2, 2));
    EXPECT_EQ(drawn.pixel(13, 7), regionColor(1, 1));
}

TEST(FrameDrawer, MarginsRestrictPaintingToTheBandAndTheClipComesBack)
{
    const FrameDrawer drawer(QPixmap::fromImage(viewkittest::filledImage(4, 4, Qt::red)), FrameDrawer::OnePiece);
    const QImage drawn = paintImage(20, 20, [&](QPainter& p) {
        // Left 2, top 3, right 4 and bottom 5 leave x 2 to 15 and y 3 to 14 unpainted. The pixels
        // checked below are the last ones inside the band and two opposite corners of the hole.
        drawer.paint(&p, QRect(0, 0, 20, 20), QMargins(2, 3, 4, 5), 0);
        EXPECT_FALSE(p.hasClipping());
        // This pixel lies in the hole, so a clip left behind by the drawer would swallow it.
        p.fillRect(QRect(9, 9, 1, 1), Qt::green);  // the caller paints freely again
    });
    EXPECT_EQ(drawn.pixel(1, 10), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(10, 2), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(16, 10), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(10, 15), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(drawn.pixel(2, 3)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(15, 14)), 0);
    EXPECT_EQ(drawn.pixel(9, 9), qRgb(0, 255, 0));
}

TEST(FrameDrawer, MarkerlessThreePieceTypes)
{
    // 9 x 9: thirds of 3 pixels, left red, middle green, right blue (rows alike).
    QImage image(9, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, x < 3 ? qRgb(255, 0, 0) : x < 6 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    const QPixmap pixmap = QPixmap::fromImage(image);
    for (FrameDrawer::FrameType type : {FrameDrawer::ThreePiecesHorizontal, FrameDrawer::ThreePiecesHorizontalMid}) {
        const FrameDrawer drawer(pixmap, type);
        const QImage drawn = paintImage(30, 9, [&](QPainter& p) { drawer.paint(&p, QRect(0, 0, 30, 9), QMargins(), 0); });
        // Across 30 pixels the outer thirds keep their 3 pixels, so x = 2 is the last red column
        // and x = 27 the first blue one.
        EXPECT_EQ(drawn.pixel(2, 4), qRgb(255, 0, 0)) << int(type);
        EXPECT_EQ(drawn.pixel(15, 4), qRgb(0, 255, 0)) << int(type);
        EXPECT_EQ(drawn.pixel(27, 4), qRgb(0, 0, 255)) << int(type);
    }
    const FrameDrawer vertical(pixmap, FrameDrawer::ThreePiecesVertical);
    const QImage tall = paintImage(9, 30, [&](QPainter& p) { vertical.paint(&p, QRect(0, 0, 9, 30), QMargins(), 0); });
    EXPECT_EQ(tall.pixel(1, 15), qRgb(255, 0, 0));  // columns keep their own size
    EXPECT_EQ(tall.pixel(7, 15), qRgb(0, 0, 255));
}

TEST(NinePatchImageItem, SizesToTheNaturalSizeAndDrawsItsSubFrame)
{
    auto* item = new NinePatchImageItem(QPixmap::fromImage(stripImage()));
    // A new item starts at sub-frame 0 and takes its size, 11 x 6, without a call to setSize().
    EXPECT_EQ(item->size(), QSizeF(11, 6));
    EXPECT_EQ(item->boundingRect(), QRectF(0, 0, 11, 6));
    item->setSubIdx(1);
    EXPECT_EQ(item->property("subIdx").toInt(), 1);
    EXPECT_EQ(item->size(), QSizeF(11, 6));
    item->setSize(QSizeF(20, 10));
    QImage drawn = viewkittest::renderItem(item, 20, 10);
    EXPECT_EQ(countColor(drawn, qRgb(0, 255, 0)), 200);
    // Sub-frame 1 is the green one, so a count of zero shows that the index no longer selects it.
    item->setSubIdx(-1);
    drawn = viewkittest::renderItem(item, 20, 10);
    EXPECT_EQ(countColor(drawn, qRgb(0, 255, 0)), 0);
    // Rendering leaves the item with the caller, which is why it can be drawn twice and must be
    // deleted here.
    delete item;

    // Without markers the pixmap is drawn unscaled.
    NinePatchImageItem plain(QPixmap::fromImage(viewkittest::filledImage(4, 4, Qt::red)));
    plain.setSize(QSizeF(10, 10));
    drawn = paintImage(10, 10, [&](QPainter& p) { plain.paint(&p, nullptr, nullptr); });
    // The 4 x 4 pixmap covers 16 of the 100 pixels, although the item is 10 x 10.
    EXPECT_EQ(countColor(drawn, qRgb(255, 0, 0)), 16);
}
