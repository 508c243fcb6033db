/*
 * Loads a settings window from a layout file, shows it on an X display and drives it with wheel,
 * drag and click input at screen coordinates. Each test builds its own window, in which the tab
 * control's selection signal picks the page and a list of generated rows overflows the first page.
 * Input starts once the window is exposed, since positions are worked out from its place on
 * screen. Both tests finish by saving a picture of the state they reached.
 */
#include "uibasewindow.h"
#include "uicheckboxcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uiscrollbarcontrol.h"
#include "uiscrollcontrol.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "testpaths.h"
#include "x11input.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using viewkittest::XInput;

namespace {

constexpr int kWaitMs = 3000;
constexpr int kMessageRows = 20;

// The variable overrides the temporary folder. mkpath creates missing parents and accepts a folder
// that already exists.
QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("VIEWKIT_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

void saveShot(UIBaseWindow* window, const QString& name)
{
    // Grabs from the screen, not from the window, so the picture has what surrounds or covers it.
    // Starting 10 pixels up and left and adding 20 to each size leaves a 10-pixel border on every
    // side.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x() - 10, origin.y() - 10,
                                                                       window->width() + 20, window->height() + 20);
    const QString path = screenshotDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
}

// The settings window of the layout file, with its tabs driving its pages
// and a list of messages that is taller than its page.
struct SettingsWindow {
    // Becomes null if the window is deleted elsewhere, which the destructor relies on. The plain
    // pointers below have no such guard and stay null when the file does not load.
    QPointer<UIBaseWindow> window;
    UITabControl* tabs = nullptr;
    UIStackedControl* pages = nullptr;
    UIScrollControl* messages = nullptr;

    SettingsWindow()
    {
        const QString file =
            QString::fromStdString(testsupport::sourceDir()) + "/tests/viewkit/data/containerswindow.xml";
        // The typed null tells createFromFile which kind of root is meant; a bare nullptr has no
        // type to choose by.
        window = XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr));
        if (!window)
            return;
        tabs = window->findChild<UITabControl*>(QStringLiteral("tabs"));
        pages = window->findChild<UIStackedControl*>(QStringLiteral("pages"));
        messages = window->findChild<UIScrollControl*>(QStringLiteral("messages"));
        for (int i = 0; i < kMessageRows; ++i) {
            auto* row = new UICheckBoxControl(messages);
            row->setFixHeight(24);
            row->setText(QStringLiteral("Message %1 from a viewer in the chat room").arg(i + 1));
            row->setObjectName(QStringLiteral("message%1").arg(i + 1));
            row->setParent(messages);
            messages->addItem(row);
        }
        // Connected before the tabs get their data, so a selection signalled while they are filled
        // already reaches the pages.
        QObject::connect(tabs, &UITabControl::selectChanged, pages, &UIStackedControl::setCurrentIndex);
        tabs->setData({QVariantMap{{"text", "Messages"}}, QVariantMap{{"text", "Options"}}});
    }
    ~SettingsWindow()
    {
        if (window)
            window->close();
    }
    template <typename T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
};

// Worked out at the moment of the call, so call it again after the window has moved or been laid
// out anew.
QPoint centreOnScreen(UIControl* control)
{
    return control->mapToGlobal(control->rect().center().toPoint());
}

} // namespace

TEST(ContainersX11, ScrollingAListByWheelDragAndPage)
{
    // Real X input reaches the window only on this platform, so another one ends the test here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XInput input;
    ASSERT_TRUE(input.isOpen());
    SettingsWindow settings;
    ASSERT_TRUE(settings.window && settings.tabs && settings.pages && settings.messages);
    settings.window->move(100, 80);
    settings.window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return settings.window->windowHandle()->isExposed(); }, kWaitMs));
    UIScrollBarControl* bar = settings.messages->scrollBar();
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->isVisible(); }, kWaitMs));

    // The page below the 34-pixel tabs: 400 x 258, the list 20 x 24 + 19 x 2 + 8 = 526 high.
    EXPECT_EQ(settings.pages->currentIndex(), 0);
    EXPECT_EQ(settings.messages->size(), QSizeF(400, 258));
    EXPECT_EQ(bar->maximum(), 526 - 258);
    auto* first = settings.find<UICheckBoxControl>("message1");
    EXPECT_EQ(first->size().width(), 400 - 10 - 12);  // narrowed by the bar, less the margins
    // Whether the text fits in 378 pixels depends on the font, so either the full text or one
    // ending in an ellipsis passes.
    EXPECT_TRUE(first->shownText().endsWith(QChar(0x2026)) || first->shownText() == first->text());

    // Two notches down: 40 each.
    input.wheel(centreOnScreen(settings.messages), -2);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == 80; }, kWaitMs)) << bar->value();

    // Drag the slider 50 pixels down: the list follows the slider.
    const QRectF slider = bar->sliderRect();
    const QPoint grip = bar->mapToGlobal(slider.center().toPoint());
    input.drag(grip, QPoint(0, 50));
    const qreal track = bar->size().height() - slider.height();
    EXPECT_NEAR(bar->sliderRect().top(), slider.top() + 50, 1);
    EXPECT_NEAR(bar->value(), bar->sliderRect().top() / track * bar->maximum(), 1e-6);
    EXPECT_FALSE(bar->isDragging());

    // A quick press on the groove below the slider: one page (the list's height) on.
    const qreal before = bar->value();
    const QPoint belowSlider = bar->mapToGlobal(QPoint(5, int(bar->size().height()) - 3));
    input.click(belowSlider);
    // From about 182 a whole page would lead to 440, so the value stops at the maximum, 268.
    EXPECT_EQ(bar->value(), qMin(before + 258, bar->maximum()));
    const int contentTop = int(first->mapToItem(settings.messages, QPointF(0, 0)).y());
    // The first row starts below the 4-pixel top margin and moves up by the value: 4 - 268 = -264.
    EXPECT_EQ(contentTop, 4 - qRound(bar->value()));

    // Back up by wheel, past the top.
    input.wheel(centreOnScreen(settings.messages), 20);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == 0; }, kWaitMs));
    // Twenty notches up are worth 800 pixels, far more than the way to the top. Three down must
    // still give 3 * 40 = 120, so the surplus was not stored.
    input.wheel(centreOnScreen(settings.messages), -3);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == 120; }, kWaitMs));
    saveShot(settings.window, QStringLiteral("containers-messages.png"));
}

TEST(ContainersX11, TabsSwitchPagesAndTheOptionsTakeClicks)
{
    XInput input;
    ASSERT_TRUE(input.isOpen());
    SettingsWindow settings;
    ASSERT_TRUE(settings.window);
    settings.window->move(120, 100);
    settings.window->show();
    ASSERT_TRUE(testsupport::waitFor([&] { return settings.window->windowHandle()->isExposed(); }, kWaitMs));
    testsupport::runEventsFor(100);

    // The second tab's middle.
    input.click(settings.tabs->mapToGlobal(QPoint(300, 17)));
    EXPECT_EQ(settings.tabs->currentIndex(), 1);
    EXPECT_EQ(settings.pages->currentIndex(), 1);
    EXPECT_FALSE(settings.messages->isVisible());
    auto* options = settings.find<UIControl>("options");
    EXPECT_TRUE(options->isVisible());

    auto* remember = settings.find<UICheckBoxControl>("remember");
    auto* locked = settings.find<UICheckBoxControl>("locked");
    // Nothing has clicked these two yet, so their states are the ones they were loaded with.
    EXPECT_EQ(settings.find<UICheckBoxControl>("autoLogin")->checkState(), Qt::Checked);
    EXPECT_EQ(settings.find<UICheckBoxControl>("someLayers")->checkState(), Qt::PartiallyChecked);
    input.click(centreOnScreen(remember));
    EXPECT_EQ(remember->checkState(), Qt::Checked);
    input.click(centreOnScreen(locked));
    EXPECT_EQ(locked->checkState(), Qt::Unchecked);

    auto* low = settings.find<UIRadioButtonControl>("low");
    auto* mid = settings.find<UIRadioButtonControl>("mid");
    EXPECT_EQ(mid->checkState(), Qt::Checked);
    // One click must change both buttons: choosing this one clears the other without any help from
    // the test.
    input.click(centreOnScreen(low));
    EXPECT_EQ(low->checkState(), Qt::Checked);
    EXPECT_EQ(mid->checkState(), Qt::Unchecked);

    // A hovered check box shows its hovered look in the picture.
    input.moveTo(centreOnScreen(settings.find<UICheckBoxControl>("autoLogin")));
    // Gives the hover time to arrive and be painted before the screen is grabbed.
    testsupport::runEventsFor(100);
    saveShot(settings.window, QStringLiteral("containers-options.png"));
}
