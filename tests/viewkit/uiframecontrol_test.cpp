/*
 * Checks how the frame control picks a picture for its state and how the image control scales,
 * masks, borders and clicks. Pictures are made in code, and those needed as files are saved
 * through FixtureDir. The frame tests paint each state in a colour of its own, render the control
 * and look the centre pixel up in the colour table, so a wrong choice shows as a wrong index. The
 * image tests read the picture item inside the control, send events through a scene, or compare
 * rendered pixels.
 */
#include "uiframecontrol.h"
#include "uiimagecontrol.h"
#include "uigraphicsmaskeffect.h"

#include "viewkittesthelpers.h"

#include <QBuffer>
#include <QCursor>
#include <QGraphicsColorizeEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using viewkittest::FixtureDir;
using viewkittest::filledImage;
using viewkittest::renderItem;

namespace {

// In state order: normal, hovered, pressed, disabled, checked. The colours must stay distinct, as
// paintedState() finds the state by colour alone.
const QRgb kStateColors[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(90, 90, 90), qRgb(200, 200, 0)};

// A strip of `count` 6-pixel sub-frames in the state colours.
QImage stateStrip(int count)
{
    // Each sub-frame takes 6 pixels plus a dividing column, except that the last has none: three
    // give 3 * 7 - 1 = 20 pixels, starting at 0, 7 and 14. The colour table limits count to five.
    QImage image(count * 7 - 1, 6, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < count; ++i)
        painter.fillRect(QRect(i * 7, 0, 6, 6), QColor(kStateColors[i]));
    painter.end();
    // Marks the top pixel of each dividing column, x = 6 and 13 for three sub-frames; the rest of
    // the column stays transparent.
    for (int i = 1; i < count; ++i)
        image.setPixel(i * 7 - 1, 0, 0xFFA200A2);
    return image;
}

// Returns the index in kStateColors of the colour at the centre, or -1 when it matches none, for
// instance when nothing was painted. Resizes the frame as a side effect.
int paintedState(UIFrameControl* frame)
{
    frame->resize(12, 12);
    const QRgb center = renderItem(frame, 12, 12).pixel(6, 6);
    for (int i = 0; i < 5; ++i) {
        if (center == kStateColors[i])
            return i;
    }
    return -1;
}

// Null when the control has no picture item yet; callers set a picture first and use the result
// unchecked.
QGraphicsPixmapItem* pictureOf(UIImageControl& control)
{
    for (QGraphicsItem* child : control.childItems()) {
        if (auto* picture = qgraphicsitem_cast<QGraphicsPixmapItem*>(child))
            return picture;
    }
    return nullptr;
}

} // namespace

TEST(UIFrameControl, StripGivesOneStatePerSubFrame)
{
    FixtureDir dir;
    const QString three = dir.save("three.png", stateStrip(3));
    UIFrameControl frame;
    // One path serves as many states as its picture has sub-frames, so the file must really exist:
    // with three, normal, hovered and pressed share it, while disabled and checked stay empty.
    frame.setProperty("imagePath", three);
    EXPECT_EQ(frame.imagePath(), three);
    EXPECT_EQ(frame.statePath(UIFrameControl::HoverState), three);
    EXPECT_EQ(frame.statePath(UIFrameControl::PressedState), three);
    EXPECT_TRUE(frame.statePath(UIFrameControl::DisabledState).isEmpty());
    EXPECT_TRUE(frame.statePath(UIFrameControl::CheckedState).isEmpty());

    // Paths parted by "|" go to the states in order, and states beyond the list are left empty.
    // The paths are kept even though no such files were made here.
    frame.setImage(QStringLiteral("a.png|b.png"));
    EXPECT_EQ(frame.statePath(UIFrameControl::NormalState), QStringLiteral("a.png"));
    EXPECT_EQ(frame.statePath(UIFrameControl::HoverState), QStringLiteral("b.png"));
    for (auto state : {UIFrameControl::PressedState, UIFrameControl::DisabledState, UIFrameControl::CheckedState})
        EXPECT_TRUE(frame.statePath(state).isEmpty());

    // Five paths: an empty checked path takes the pressed one.
    frame.setImage(QStringLiteral("n"), QStringLiteral("h"), QStringLiteral("p"), QStringLiteral("d"), QString());
    EXPECT_EQ(frame.statePath(UIFrameControl::CheckedState), QStringLiteral("p"));

    frame.setProperty("frameType", QStringLiteral("NinePieces"));
    EXPECT_EQ(frame.frameType(), FrameDrawer::NinePieces);
    EXPECT_EQ(frame.property("frameType").toString(), QStringLiteral("NinePieces"));
}

TEST(UIFrameControl, PaintsThePictureOfItsState)
{
    FixtureDir dir;
    const QString five = dir.save("five.png", stateStrip(5));
    const QString three = dir.save("three.png", stateStrip(3));
    struct Case {
        const char* what;
        const QString* image;
        bool enabled, pressed, checked, hovered;
        int expected;
    };
    // expected is an index into kStateColors. The three-frame strip has no pictures 3 and 4, so
    // disabled falls back to 0 and checked to the pressed picture, 2.
    const Case cases[] = {
        {"normal", &five, true, false, false, false, 0},
        {"hovered", &five, true, false, false, true, 1},
        {"pressed beats hovered", &five, true, true, false, true, 2},
        {"checked", &five, true, false, true, false, 4},
        {"disabled beats everything", &five, false, true, true, true, 3},
        {"no disabled picture: normal", &three, false, true, true, true, 0},
        {"checked with only a pressed picture", &three, true, false, true, false, 2},
        {"hover needs an enabled control", &three, false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        // A new frame for each case, so no flag carries over from the one before.
        auto* frame = new UIFrameControl(*c.image, FrameDrawer::OnePiece);
        frame->setEnable(c.enabled);
        frame->setPressed(c.pressed);
        frame->setChecked(c.checked);
        frame->setHovered(c.hovered);
        EXPECT_EQ(paintedState(frame), c.expected) << c.what;
        delete frame;
    }
}

TEST(UIImageControl, ScaleRulesPlaceThePictureCentred)
{
    struct Case {
        QSize picture;
        UIImageControl::ScaleFlag flag;
        QSize shown;
        QPointF at;
    };
    // All in a 40 by 40 control. ScaleNormal only shrinks: 100 by 50 becomes 40 by 20, centred at
    // y = (40 - 20) / 2 = 10, while 20 by 10 keeps its size and lands at (10, 15). ScaleKeepRatio
    // also enlarges, and ScaleIgnoreRatio fills the control.
    const Case cases[] = {
        {QSize(100, 50), UIImageControl::ScaleNormal, QSize(40, 20), QPointF(0, 10)},
        {QSize(20, 10), UIImageControl::ScaleNormal, QSize(20, 10), QPointF(10, 15)},
        {QSize(20, 10), UIImageControl::ScaleKeepRatio, QSize(40, 20), QPointF(0, 10)},
        {QSize(20, 10), UIImageControl::ScaleIgnoreRatio, QSize(40, 40), QPointF(0, 0)},
        {QSize(100, 50), UIImageControl::ScaleIgnoreRatio, QSize(40, 40), QPointF(0, 0)},
    };
    for (const Case& c : cases) {
        UIImageControl control;
        // Set before the size and the picture, since changing the flag alone does not rescale, as
        // the next test shows.
        control.setScaleFlag(c.flag);
        control.resize(40, 40);
        control.setPixmap(QPixmap::fromImage(filledImage(c.picture.width(), c.picture.height(), Qt::red)));
        // The preferred size follows the picture as given, while pixmap() returns the scaled one.
        EXPECT_EQ(control.preferredSize(), QSizeF(c.picture));
        EXPECT_EQ(control.pixmap().size(), c.shown) << c.picture.width() << " flag " << c.flag;
        EXPECT_EQ(pictureOf(control)->pos(), c.at) << c.picture.width() << " flag " << c.flag;
    }
}

TEST(UIImageControl, ScaleFlagWaitsForTheNextLayout)
{
    UIImageControl control;
    control.resize(40, 40);
    control.setPixmap(QPixmap::fromImage(filledImage(20, 10, Qt::red)));
    control.setProperty("scaleFlag", QVariant::fromValue(UIImageControl::ScaleIgnoreRatio));
    // Still the size ScaleNormal gave it: the new flag takes effect at the resize below, where the
    // picture fills 50 by 40.
    EXPECT_EQ(control.pixmap().size(), QSize(20, 10));
    control.resize(50, 40);
    EXPECT_EQ(control.pixmap().size(), QSize(50, 40));
}

TEST(UIImageControl, PathsDataAndBorder)
{
    FixtureDir dir;
    const QString file = dir.save("pic.png", filledImage(8, 6, Qt::blue));
    UIImageControl control;
    control.setImagePath(file);
    EXPECT_EQ(control.imagePath(), file);
    EXPECT_EQ(control.pixmap().size(), QSize(8, 6));
    EXPECT_FALSE(control.setImageData("no picture here"));
    EXPECT_EQ(control.imagePath(), file);  // unchanged on failure

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        filledImage(5, 5, Qt::green).save(&buffer, "PNG");
    }
    EXPECT_TRUE(control.setImageData(png));
    // The picture no longer comes from a file, so the path set earlier is cleared.
    EXPECT_TRUE(control.imagePath().isEmpty());

    control.setProperty("borderImagePath", file);
    EXPECT_EQ(control.borderImagePath(), file);
    // The property's name is spelled this way. With another spelling, setProperty() would only add
    // a dynamic property and the border would not move.
    control.setProperty("borederMargins", QVariant::fromValue(QMargins(-1, -1, 1, 1)));
    control.resize(20, 20);
    UIFrameControl* border = control.findChild<UIFrameControl*>();
    ASSERT_EQ(border, nullptr);  // the border frame is an item child only
    for (QGraphicsItem* child : control.childItems()) {
        if (auto* frame = dynamic_cast<UIFrameControl*>(child))
            border = frame;
    }
    ASSERT_NE(border, nullptr);
    // The margins are offsets of the edges: left and top move from 0 to -1, right and bottom from
    // 20 to 21, which makes 22 by 22.
    EXPECT_EQ(border->geometry(), QRectF(-1, -1, 22, 22));
    // The border lies over the control, so it must take no mouse buttons or it would catch the
    // clicks meant for the control.
    EXPECT_EQ(border->acceptedMouseButtons(), Qt::NoButton);
}

TEST(UIImageControl, ClicksKeysAndHandHover)
{
    UIImageControl control;
    control.resize(20, 20);
    QSignalSpy clicked(&control, &UIImageControl::clicked);
    QGraphicsScene scene;
    scene.addItem(&control);

    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setPos(QPointF(5, 5));
    scene.sendEvent(&control, &press);
    // An ignored press would make a scene drop the item as mouse grabber, and the release would
    // not reach it.
    EXPECT_TRUE(press.isAccepted());
    QGraphicsSceneMouseEvent releaseInside(QEvent::GraphicsSceneMouseRelease);
    releaseInside.setButton(Qt::LeftButton);
    releaseInside.setPos(QPointF(6, 6));
    scene.sendEvent(&control, &releaseInside);
    EXPECT_EQ(clicked.count(), 1);
    QGraphicsSceneMouseEvent releaseOutside(QEvent::GraphicsSceneMouseRelease);
    releaseOutside.setButton(Qt::LeftButton);
    // x = 30 is past the control's width of 20, so this release must not count as a click.
    releaseOutside.setPos(QPointF(30, 6));
    scene.sendEvent(&control, &releaseOutside);
    EXPECT_EQ(clicked.count(), 1);

    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        scene.sendEvent(&control, &event);
    }
    // One click from the mouse and one from each of the three keys.
    EXPECT_EQ(clicked.count(), 4);
    EXPECT_EQ(control.acceptedMouseButtons(), Qt::LeftButton);

    control.setHandHover(true);
    EXPECT_EQ(control.dragFlag(), UIControl::NotDrag);
    EXPECT_TRUE(control.acceptHoverEvents());
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor);
    // Switching off must undo the drag flag as well, and remove the cursor instead of setting an
    // arrow.
    control.setHandHover(false);
    EXPECT_EQ(control.dragFlag(), UIControl::DragWithParent);
    EXPECT_FALSE(control.hasCursor());
    // The scene goes before the control and would otherwise delete this stack object.
    scene.removeItem(&control);
}

TEST(UIImageControl, MaskCutsThePictureWhereverTheControlIs)
{
    FixtureDir dir;
    // Mask: left half opaque, right half transparent.
    QImage mask(20, 20, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the mask is finished before it is saved.
    QPainter(&mask).fillRect(QRect(0, 0, 10, 20), Qt::black);
    const QString maskFile = dir.save("mask.png", mask);

    auto* control = new UIImageControl;
    control->setPixmap(QPixmap::fromImage(filledImage(20, 20, Qt::red)));
    control->resize(20, 20);
    control->setPos(30, 20);
    control->setMaskPath(maskFile);
    EXPECT_EQ(control->maskPath(), maskFile);
    const QImage masked = renderItem(control, 60, 50);
    // The control covers x from 30 to 50. Pixel 32 is 2 into the mask, in its opaque half; pixel
    // 45 is 15 in, where the mask is transparent.
    EXPECT_EQ(masked.pixel(32, 30), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(masked.pixel(45, 30)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(5, 30)), 0);  // nothing lands at the scene origin

    // A tint replaces the mask; transparent removes every effect.
    control->setEffectColor(Qt::blue);
    EXPECT_NE(qobject_cast<QGraphicsColorizeEffect*>(pictureOf(*control)->graphicsEffect()), nullptr);
    // An item holds one graphics effect at a time, so the mask takes the tint's place and there is
    // an effect for the transparent colour to remove.
    control->setMaskPath(maskFile);
    control->setEffectColor(Qt::transparent);
    EXPECT_EQ(pictureOf(*control)->graphicsEffect(), nullptr);
    const QImage plain = renderItem(control, 60, 50);
    // The same pixel the mask had cut away is red again.
    EXPECT_EQ(plain.pixel(45, 30), qRgb(255, 0, 0));
    delete control;
}
