// Animated pictures: frame timing on an injected clock, the shared frame
// cache and its bound in decoded bytes, live playback of large files, and
// what happens to pictures that cannot be read.
#include "gifpool.h"
#include "guicachedmovie.h"
#include "guilivemovie.h"
#include "guimovieframes.h"
#include "movieframecache.h"
#include "richtexttestsupport.h"

#include <QFileInfo>
#include <QMovie>

#include <gtest/gtest.h>

using richtexttest::centre;
using richtexttest::ManualClock;
using richtexttest::kBlue;
using richtexttest::kGreen;
using richtexttest::kRed;
using richtexttest::picture;

namespace {

class GifPoolTest : public richtexttest::PicturesTest {
protected:
    void SetUp() override
    {
        movieFrameCache().clear();
        pool.setClock(clock.clock());
    }

    ManualClock clock;
    GifPool pool;
};

TEST(GifPoolNames, AnimatedByTheEndOfTheName)
{
    const struct {
        const char* name;
        bool animated;
    } cases[] = {
        {"a.gif", true}, {":/theme/emotions/emoji_1.gif", true}, {"b.apng", true},
        {"c.png", false}, {"d.GIF", false}, {"gif", false}, {"e.gif.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GifPool::isAnimatedImage(QString::fromLatin1(c.name)), c.animated) << c.name;
}

TEST_F(GifPoolTest, FramesOfFiftyMsPolledEveryHundredAdvanceOneFramePerCall)
{
    pool.addMovie("[wx]", picture("anim50.gif"));
    ASSERT_TRUE(pool.contains("[wx]"));
    EXPECT_EQ(centre(pool.frameImage("[wx]")), kRed);

    const QRgb expected[] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (QRgb colour : expected) {
        clock.advance(100);
        bool advanced = false;
        const QPixmap frame = pool.currentFrame("[wx]", &advanced);
        EXPECT_TRUE(advanced);
        EXPECT_EQ(centre(frame.toImage()), colour);
    }
    // Asked again at the same moment: no delay has passed.
    bool advanced = true;
    EXPECT_EQ(centre(pool.currentFrame("[wx]", &advanced).toImage()), kGreen);
    EXPECT_FALSE(advanced);
}

TEST_F(GifPoolTest, AFrameStaysUntilItsOwnDelayHasPassed)
{
    // Frames of 200 and 300 ms, polled every 100 ms. A picture not started
    // yet shows frame 0 and waits out frame 0's delay before its first
    // advance (which starts it at frame 0); then each frame shows until more
    // than its own delay has passed.
    pool.addMovie("p", picture("anim200.gif"));
    bool advanced = false;
    std::vector<int> advancedAt;
    for (int t = 100; t <= 1200; t += 100) {
        clock.advance(100);
        pool.currentFrame("p", &advanced);
        if (advanced)
            advancedAt.push_back(t);
    }
    EXPECT_EQ(advancedAt, (std::vector<int>{300, 600, 1000}));
}

TEST_F(GifPoolTest, TheClockMayWrap)
{
    ManualClock nearWrap(0xFFFFFFF0u);
    pool.setClock(nearWrap.clock());
    pool.addMovie("w", picture("anim50.gif"));
    nearWrap.advance(100);  // past 2^32
    bool advanced = false;
    pool.currentFrame("w", &advanced);
    EXPECT_TRUE(advanced);
    EXPECT_LT(nearWrap.now(), 0x100u);
}

TEST_F(GifPoolTest, TheFirstPictureAddedUnderANameStays)
{
    pool.addMovie("n", picture("anim50.gif"));
    pool.addMovie("n", picture("anim200.gif"));
    EXPECT_EQ(pool.count(), 1);
    clock.advance(100);
    bool advanced = false;
    pool.currentFrame("n", &advanced);
    clock.advance(100);
    EXPECT_EQ(centre(pool.currentFrame("n", &advanced).toImage()), kGreen);  // anim50's second frame
}

TEST_F(GifPoolTest, UnknownAndUnreadablePicturesShowTheFallback)
{
    const QImage fallback(":/theme/guiextend/hint_wrong.png");
    ASSERT_FALSE(fallback.isNull());
    pool.addMovie("broken", picture("broken.gif"));
    pool.addMovie("missing", picture("nothere.gif"));
    EXPECT_FALSE(pool.contains("broken"));
    EXPECT_FALSE(pool.contains("missing"));
    for (const char* name : {"broken", "missing", "never added"}) {
        EXPECT_EQ(pool.frameImage(name), fallback) << name;
        bool advanced = true;
        EXPECT_TRUE(pool.currentFrame(name, &advanced).isNull());
        EXPECT_FALSE(advanced);
    }
}

TEST_F(GifPoolTest, PicturesOutsideTheProgramResourcesAreNotRead)
{
    // A real file on disk: read only when it is a program resource.
    const QString onDisk = QString::fromStdString(std::string(getenv("TMPDIR"))) + "/outside.gif";
    ASSERT_TRUE(QFile::copy(picture("anim50.gif"), onDisk));
    pool.addMovie("outside", onDisk);
    EXPECT_FALSE(pool.contains("outside"));
}

TEST_F(GifPoolTest, ASmallPictureIsDecodedOnceAndSharedByAllPlayers)
{
    ASSERT_LE(QFileInfo(picture("file400k.gif")).size(), 0x80000);
    ASSERT_GT(QFileInfo(picture("file400k.gif")).size(), 300 * 1024);
    GifPool other;
    other.setClock(clock.clock());
    pool.addMovie("a", picture("file400k.gif"));
    const GuiMovieFrames* decoded = movieFrameCache().object(picture("file400k.gif"));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixmaps.size(), 4);
    EXPECT_EQ(movieFrameCache().totalCost(), 4 * 300 * 300 * 4);
    pool.addMovie("b", picture("file400k.gif"));
    other.addMovie("c", picture("file400k.gif"));
    EXPECT_EQ(movieFrameCache().object(picture("file400k.gif")), decoded);
    EXPECT_EQ(movieFrameCache().count(), 1);

    // Players keep their own frame index over the shared frames.
    clock.advance(200);
    bool advanced = false;
    pool.currentFrame("a", &advanced);
    clock.advance(200);
    const QImage aSecond = pool.currentFrame("a", &advanced).toImage();
    const QImage cFirst = other.currentFrame("c", &advanced).toImage();
    EXPECT_EQ(aSecond, decoded->pixmaps[1].toImage());
    EXPECT_EQ(cFirst, decoded->pixmaps[0].toImage());
}

TEST_F(GifPoolTest, ALargeFilePlaysFromTheFileAndLoops)
{
    ASSERT_GT(QFileInfo(picture("file600k.gif")).size(), 0x80000);
    GuiCachedMovie movie(picture("file600k.gif"));
    ASSERT_TRUE(movie.isValid());
    EXPECT_TRUE(movie.isPlayingLive());
    EXPECT_FALSE(movieFrameCache().contains(picture("file600k.gif")));

    QMovie reference(picture("file600k.gif"));
    ASSERT_EQ(reference.frameCount(), 6);
    std::vector<QImage> frames;
    for (int i = 0; i < 6; ++i) {
        reference.jumpToNextFrame();
        frames.push_back(reference.currentImage());
    }
    EXPECT_EQ(movie.currentPixmap().toImage().convertToFormat(frames[0].format()), frames[0]);
    for (int step = 1; step <= 7; ++step) {
        movie.jumpToNextFrame();
        EXPECT_EQ(movie.currentPixmap().toImage().convertToFormat(frames[0].format()), frames[step % 6])
            << "step " << step;
    }
}

TEST_F(GifPoolTest, ALivePlayerStartsAFileWithoutLoopCountOver)
{
    GuiLiveMovie live(picture("noloop.gif"));
    ASSERT_TRUE(live.isValid());
    const QRgb colours[] = {kRed, kGreen, kRed, kGreen};
    EXPECT_EQ(centre(live.currentPixmap().toImage()), kRed);
    for (int i = 1; i < 4; ++i) {
        live.jumpToNextFrame();
        EXPECT_EQ(centre(live.currentPixmap().toImage()), colours[i]) << i;
    }
}

TEST_F(GifPoolTest, ATinyFileThatDecodesBeyondTheCachePlaysLive)
{
    // A few hundred bytes, two 1024x1024 frames: 8 MiB decoded.
    ASSERT_LT(QFileInfo(picture("tinyhuge.gif")).size(), 2000);
    pool.addMovie("mib", picture("mib0.gif"));
    ASSERT_EQ(movieFrameCache().totalCost(), 1024 * 1024);

    GuiCachedMovie movie(picture("tinyhuge.gif"));
    ASSERT_TRUE(movie.isValid());
    EXPECT_TRUE(movie.isPlayingLive());
    EXPECT_FALSE(movieFrameCache().contains(picture("tinyhuge.gif")));
    EXPECT_TRUE(movieFrameCache().contains(picture("mib0.gif")));  // nothing was evicted for it
    EXPECT_LE(movieFrameCache().totalCost(), 0x400000);
}

TEST_F(GifPoolTest, TheCacheDropsTheLeastRecentlyUsedByDecodedSize)
{
    // Pictures of 1 MiB decoded each: the fifth overflows 4 MiB.
    for (int i = 0; i < 4; ++i)
        pool.addMovie(QString("m%1").arg(i), picture(QString("mib%1.gif").arg(i).toLatin1().constData()));
    EXPECT_EQ(movieFrameCache().totalCost(), 4 * 1024 * 1024);
    bool advanced = false;
    pool.currentFrame("m0", &advanced);  // m0 used again: m1 is now the oldest

    pool.addMovie("m4", picture("mib4.gif"));
    EXPECT_LE(movieFrameCache().totalCost(), 0x400000);
    EXPECT_TRUE(movieFrameCache().contains(picture("mib0.gif")));
    EXPECT_FALSE(movieFrameCache().contains(picture("mib1.gif")));
    EXPECT_TRUE(movieFrameCache().contains(picture("mib4.gif")));

    // The dropped picture is decoded again when next shown.
    const QPixmap again = pool.currentFrame("m1", &advanced);
    EXPECT_FALSE(again.isNull());
    EXPECT_TRUE(movieFrameCache().contains(picture("mib1.gif")));
    EXPECT_LE(movieFrameCache().totalCost(), 0x400000);
}

TEST_F(GifPoolTest, RetainKeepsOnlyTheNamesInUse)
{
    pool.addMovie("[wx]", picture("anim50.gif"));
    pool.addMovie("[pz]", picture("anim200.gif"));
    pool.addMovie("[se]", picture("face.gif"));
    pool.retain({{"[wx]", 2}});
    EXPECT_TRUE(pool.contains("[wx]"));
    EXPECT_FALSE(pool.contains("[pz]"));
    EXPECT_FALSE(pool.contains("[se]"));
    pool.clear();
    EXPECT_EQ(pool.count(), 0);
    // The decoded frames outlive the players.
    EXPECT_TRUE(movieFrameCache().contains(picture("anim50.gif")));
}

// What Qt 6.4 decodes of an animated PNG: its reader sees the default image
// only, so the picture shows its first frame and never moves.
TEST_F(GifPoolTest, AnAnimatedPngShowsItsFirstFrameStill)
{
    QMovie movie(picture("anim.apng"));
    EXPECT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameCount(), 1);

    pool.addMovie("a", picture("anim.apng"));
    ASSERT_TRUE(pool.contains("a"));
    for (int i = 0; i < 3; ++i) {
        clock.advance(200);
        bool advanced = false;
        EXPECT_EQ(centre(pool.currentFrame("a", &advanced).toImage()), kRed);
    }
}

} // namespace
