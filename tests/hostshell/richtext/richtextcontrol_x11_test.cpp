// What a person sees of the rich-text control on a real display: a read-only
// chat view without a frame over its parent's background, and an input box
// whose frame shows the focus, with a word selected by a real double click
// and the edit menu opened by a real right click (PNGs in the test's output
// folder).
#include "controltestwindow.h"
#include "richtextclasses.h"
#include "richtextedit.h"
#include "richtexttestsupport.h"
#include "uimenu.h"
#include "uirichtextedit.h"
#include "x11input.h"

#include "qtwait.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using richtexttest::picture;
using testsupport::runEventsFor;
using viewkittest::ControlWindow;
using viewkittest::XInput;

namespace {

QString screenshotPath(const char* name)
{
    const QString dir = qEnvironmentVariable("RICHTEXT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QLatin1String(name);
}

QImage shoot(const QRect& area, const char* name)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    EXPECT_TRUE(image.save(screenshotPath(name), "PNG")) << name;
    return image;
}

int pixelsOf(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

const QRgb kChatBackground = qRgb(246, 246, 246);
const QRgb kSelection = qRgb(51, 153, 255);
const QRgb kFocusBorder = qRgb(255, 122, 35);

TEST(RichTextControlX11, AChatViewAndAnInputBoxWithSelectionAndEditMenu)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(richtexttest::registerTestPictures());
    richtext::registerRichTextClasses();
    ControlWindow window(R"(
        <UIControl layout="VBox" margins="16,16,16,16">
          <UIControl objectName="chatBox" layout="VBox" fixHeight="180" backgroundColor="246,246,246">
            <UIRichTextEdit objectName="chat" readOnly="true" frameImage=""/>
          </UIControl>
          <UIControl fixHeight="14"/>
          <UIRichTextEdit objectName="input" fixHeight="80"/>
        </UIControl>)",
                         QSize(460, 320));
    ASSERT_NE(window.window(), nullptr);
    runEventsFor(300);
    auto* chat = window.find<UIRichTextEdit>("chat");
    auto* input = window.find<UIRichTextEdit>("input");
    ASSERT_TRUE(chat && input);

    struct Line {
        const char* name;
        const char* text;
        const char* picture;
    };
    const Line lines[] = {
        {"Anchor", "welcome to the room ", "face.gif"},
        {"viewer42", "你好，主播！", "anim50.gif"},
        {"小明", "这是一条很长的聊天消息，它会自动换行，并且在行尾带一个表情 ", "face.gif"},
    };
    UIRichTextCursor cursor = chat->textCursor();
    for (const Line& line : lines) {
        if (!chat->document()->isEmpty())
            cursor.insertBlock();
        QTextCharFormat nameFormat;
        nameFormat.setForeground(QColor(90, 156, 239));
        cursor.insertText(QString::fromUtf8(line.name) + ": ", nameFormat);
        cursor.insertPlainText(QString::fromUtf8(line.text));
        QTextImageFormat format;
        format.setName(picture(line.picture));
        cursor.insertImage(format, QString("[%1]").arg(line.picture));
    }

    // A real click into the input box, typed text, a real double click on
    // a word.
    XInput x;
    ASSERT_TRUE(x.isOpen());
    RichTextEdit* inputWidget = input->realWidget();
    x.click(input->mapToGlobal(QPoint(200, 40)));
    runEventsFor(100);
    ASSERT_TRUE(inputWidget->hasFocus());
    QTest::keyClicks(inputWidget, "Thanks for the gift ");
    input->textCursor().insertText(QStringLiteral("谢谢大家"), QTextCharFormat());
    inputWidget->moveCursor(QTextCursor::End);
    QTextCursor inGift(input->document());
    inGift.setPosition(QString("Thanks for the gi").size());
    x.doubleClick(inputWidget->viewport()->mapToGlobal(inputWidget->cursorRect(inGift).center()));
    runEventsFor(200);
    EXPECT_EQ(inputWidget->textCursor().selectedText(), "gift");

    const QRect area(window.window()->mapToGlobal(QPoint(0, 0)), window.window()->size());
    const QImage first = shoot(area, "richtextcontrol-input.png");
    // The chat view lets its parent's background through; the input shows
    // its selection.
    const QRect chatInImage(chat->mapToScene(QPointF(0, 0)).toPoint(), QSize(chat->width(), chat->height()));
    EXPECT_GT(pixelsOf(first, chatInImage.adjusted(0, chatInImage.height() - 20, 0, 0), kChatBackground), 1000);
    const QRect inputInImage(input->mapToScene(QPointF(0, 0)).toPoint(), QSize(input->width(), input->height()));
    EXPECT_GT(pixelsOf(first, inputInImage, kSelection), 50);
    // The focused input wears the focus frame around its widget.
    EXPECT_EQ(first.pixel(inputInImage.left(), inputInImage.center().y()) & 0xFFFFFF, kFocusBorder & 0xFFFFFF);

    // A real right click opens the edit menu over the input box.
    x.click(inputWidget->viewport()->mapToGlobal(inputWidget->cursorRect(inGift).center()), 3);
    runEventsFor(300);
    auto* menu = qobject_cast<UIMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actionByName("inputCopyAction")->isEnabled());
    EXPECT_TRUE(menu->actionByName("inputCutAction")->isEnabled());
    shoot(area.united(menu->geometry()).adjusted(0, 0, 10, 10), "richtextcontrol-menu.png");
    menu->close();
    runEventsFor(100);
}

} // namespace
