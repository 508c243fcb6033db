// What a person sees: a rich-text browser on a real display holding chat
// text with animated inline pictures, photographed at two moments of the
// animation (PNGs in the test's output folder).
#include "gifpool.h"
#include "richtextedit.h"
#include "richtexttestsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using richtexttest::ManualClock;
using richtexttest::picture;

namespace {

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("RICHTEXT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST(RichTextX11, AnimatedPicturesMoveInsideTheTextOnARealDisplay)
{
    ASSERT_TRUE(richtexttest::registerTestPictures());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    richtexttest::TestRichTextEdit edit;
    ManualClock clock;
    edit.gifPool()->setClock(clock.clock());
    edit.findChild<QTimer*>("animationTimer")->stop();  // the test moves the animation
    edit.setReadOnly(true);
    edit.setHasZoomIcon(true);
    edit.setWindowTitle("rich text");
    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(14);
    edit.setFont(font);
    // As the rich-text control sets it up.
    edit.setFrameShape(QFrame::NoFrame);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.resize(440, 400);
    edit.move(40, 40);

    struct Line {
        QString name;
        QString text;
        const char* picture;
    };
    const Line lines[] = {
        {"Anchor", "welcome to the room ", "face.gif"},
        {"viewer42", "你好，主播！", "anim50.gif"},
        {"viewer7", "gift incoming ", "face.gif"},
        {"小明", "这是一条很长的聊天消息，它会自动换行，并且在行尾带一个动画表情 ", "anim50.gif"},
    };
    UIRichTextCursor cursor = edit.richTextCursor();
    for (const Line& line : lines) {
        if (!edit.document()->isEmpty())
            cursor.insertBlock();
        QTextCharFormat nameFormat;
        nameFormat.setForeground(QColor(90, 156, 239));
        cursor.insertText(line.name + ": ", nameFormat);
        cursor.insertPlainText(line.text);
        QTextImageFormat format;
        format.setName(picture(line.picture));
        cursor.insertImage(format, QString("[%1]").arg(line.picture));
        cursor.insertPlainText(" ok");
    }
    cursor.insertBlock();
    QImage photo(picture("wide600x400.png"));
    ASSERT_FALSE(photo.isNull());
    cursor.insertImage("photo", photo, QTextImageFormat());

    edit.show();
    QElapsedTimer waited;
    waited.start();
    while (!(edit.windowHandle() && edit.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(edit.windowHandle()->isExposed());
    edit.verticalScrollBar()->setValue(0);
    runEventsFor(200);

    auto shot = [&](const char* file) {
        const QPoint origin = edit.mapToGlobal(QPoint(0, 0));
        const QImage image =
            QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), edit.width(), edit.height()).toImage();
        EXPECT_TRUE(image.save(screenshotDir() + "/" + file, "PNG"));
        return image;
    };
    auto step = [&] {
        clock.advance(100);
        edit.on_updateGif();
        runEventsFor(100);
    };
    step();  // starts every picture at its first frame
    const QImage first = shot("richtext-moment1.png");
    // 400 ms later: anim50 (50 ms frames) moved on four frames, the face
    // (100 ms frames, shown for two 100 ms passes each) two.
    for (int i = 0; i < 4; ++i)
        step();
    const QImage second = shot("richtext-moment2.png");

    // The face's dot and anim50's colour moved; the text did not.
    QTextCursor at(edit.document());
    at.setPosition(QString("Anchor: welcome to the room ").size() + 1);
    const QRect face = edit.cursorRect(at).adjusted(-26, 0, 0, 0);
    EXPECT_GT(differingPixels(first, second, face.intersected(first.rect())), 10);
    EXPECT_EQ(differingPixels(first, second, QRect(4, 4, 60, 14)), 0);  // "Anchor:"
    edit.close();
}

} // namespace
