// The desktop-live toolbar from its layout: its widths, the play and record
// buttons that wait for the manager's answer, and the toggles.

#include "desktoplivetuning.h"
#include "desktoplivewindows.h"
#include "desktopliveresources.h"
#include "desktopvelvanebarwindow.h"
#include "qtwait.h"
#include "uibuttoncontrol.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using desktoplivetest::click;

// Drives the toolbar as a user and its manager would: clicks on buttons from one side, state
// setters from the other, with signal spies between them. Each test gets a toolbar freshly built
// by SetUp() and calls init() itself, because the choice made there decides which buttons remain.
// Play and record clicks send a request and then wait until setPlayState() or setRecordState()
// answers, whereas the window toggles change at once on a click. The tests run as sequences, so a
// step often relies on the state left by the one before.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initDesktopLiveResources();
        m_toolbar.reset(desktoplivetest::buildWindow<DesktopVelvaneBarWindow>(":/layout/toolbarwindow.xml"));
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use
        // m_toolbar without checking it again.
        ASSERT_NE(m_toolbar, nullptr);
    }

    // Shown, so that its buttons have their places in the row.
    void init(bool followsWindow)
    {
        m_toolbar->init(followsWindow);
        m_toolbar->show();
        testsupport::runEventsFor(20);
    }
    UIButtonControl* button(const char* name) const { return m_toolbar->button(QString::fromLatin1(name)); }
    static QString tr(const char* text) { return DesktopVelvaneBarWindow::tr(text); }

    std::unique_ptr<DesktopVelvaneBarWindow> m_toolbar;
};

TEST_F(ToolbarTest, NoGiftButtonAndNoFullScreenOverAWindow)
{
    // This is the layout's own width, before init() takes anything out. Leaving out the gift
    // button brings it from 317 to 281, 36 less, and leaving out full screen as well brings it to
    // 245, another 36 less.
    EXPECT_EQ(m_toolbar->size(), QSize(317, 44));
    init(false);
    EXPECT_EQ(m_toolbar->width(), 281);
    EXPECT_FALSE(button("gift_btn")->isVisible());
    EXPECT_TRUE(button("fullscreen_btn")->isVisible());
    // A second init removes nothing more.
    m_toolbar->init(false);
    EXPECT_EQ(m_toolbar->width(), 281);

    std::unique_ptr<DesktopVelvaneBarWindow> overWindow(
        desktoplivetest::buildWindow<DesktopVelvaneBarWindow>(":/layout/toolbarwindow.xml"));
    ASSERT_NE(overWindow, nullptr);
    overWindow->init(true);
    EXPECT_EQ(overWindow->width(), 245);
    EXPECT_FALSE(overWindow->button("fullscreen_btn")->isVisible());
    EXPECT_EQ(overWindow->button("play_btn")->toolTip(), tr("Start live"));
}

TEST_F(ToolbarTest, PlayAsksOnceUntilTheManagerAnswers)
{
    init(false);
    QSignalSpy play(m_toolbar.get(), &DesktopVelvaneBarWindow::sigPlayBtnClicked);
    click(button("play_btn"));
    // The first click put the toolbar in PlayWaiting, so this one must be dropped; otherwise the
    // manager would get two start requests.
    click(button("play_btn"));
    ASSERT_EQ(play.count(), 1);
    // The signal carries the wanted state: true asks to start, and false further down asks to
    // stop.
    EXPECT_TRUE(play.at(0).at(0).toBool());
    EXPECT_EQ(m_toolbar->playState(), DesktopVelvaneBarWindow::PlayWaiting);

    // Stands in for the manager's answer. It ends the waiting, so the next click is taken again,
    // this time as a request to stop.
    m_toolbar->setPlayState(true);
    EXPECT_EQ(button("play_btn")->toolTip(), tr("Stop live"));
    EXPECT_EQ(button("play_btn")->imagePath(), QStringLiteral(":/theme/screengrab/play_stop_btn.png"));
    click(button("play_btn"));
    click(button("play_btn"));
    ASSERT_EQ(play.count(), 2);
    EXPECT_FALSE(play.at(1).at(0).toBool());
    m_toolbar->setPlayState(false);
    EXPECT_EQ(m_toolbar->playState(), DesktopVelvaneBarWindow::NotLive);
    EXPECT_EQ(button("play_btn")->toolTip(), tr("Start live"));
    EXPECT_EQ(play.count(), 2) << "setters never emit";
}

TEST_F(ToolbarTest, RecordOnlyWhileLiveAndOneRequestAtATime)
{
    init(false);
    QSignalSpy record(m_toolbar.get(), &DesktopVelvaneBarWindow::sigRecordBtnClicked);
    QSignalSpy tip(m_toolbar.get(), &DesktopVelvaneBarWindow::sigRecordStatusText);

    // Not live: a tip, as long as the other tips that wait to be replaced.
    click(button("record_btn"));
    // The click is answered with a tip instead of a request, so the manager hears nothing of it.
    EXPECT_EQ(record.count(), 0);
    ASSERT_EQ(tip.count(), 1);
    EXPECT_EQ(tip.at(0).at(0).toString(), tr("Start live before recoring!"));
    EXPECT_EQ(tip.at(0).at(1).toInt(), screengrab::tuning::kTipUntilReplacedMs);

    // One step of the record button's life. The records field is the running total of requests
    // since the test began, not the number sent by that step, and the other expected fields
    // describe the toolbar after the step.
    struct Step {
        const char* what;
        bool clickRecord;
        int answer; // -1 none, else setRecordState(answer)
        int records;
        int state;
        bool pressed;
        const char* toolTip;
    };
    // Recording can be asked for from here on; without this, each click below would just bring
    // another tip.
    m_toolbar->setPlayState(true);
    // The order matters, as all steps act on one toolbar. The button stays pressed and offers "end
    // record" through both waits, and goes back only when the stop is answered. The total goes 1,
    // 1, 1, 2, 2, 2: a click during a wait adds nothing.
    const Step steps[] = {
        {"start asked", true, -1, 1, DesktopVelvaneBarWindow::RecordWaiting, true, "end record"},
        {"second click while the start is pending", true, -1, 1, DesktopVelvaneBarWindow::RecordWaiting, true,
         "end record"},
        {"started", false, 1, 1, DesktopVelvaneBarWindow::Recording, true, "end record"},
        {"stop asked", true, -1, 2, DesktopVelvaneBarWindow::RecordWaiting, true, "end record"},
        {"click while the stop is pending", true, -1, 2, DesktopVelvaneBarWindow::RecordWaiting, true, "end record"},
        {"stopped", false, 0, 2, DesktopVelvaneBarWindow::NotRecording, false, "video record"},
    };
    for (const Step& step : steps) {
        if (step.clickRecord)
            click(button("record_btn"));
        // Steps with -1 skip the setter and leave the request pending; 1 reports recording as
        // started and 0 as stopped.
        if (step.answer >= 0)
            m_toolbar->setRecordState(step.answer == 1);
        EXPECT_EQ(record.count(), step.records) << step.what;
        EXPECT_EQ(m_toolbar->recordState(), step.state) << step.what;
        EXPECT_EQ(button("record_btn")->pressed(), step.pressed) << step.what;
        EXPECT_EQ(button("record_btn")->toolTip(), tr(step.toolTip)) << step.what;
    }
    ASSERT_EQ(record.count(), 2);
    // Two requests came out of four clicks, first to start and then to stop.
    EXPECT_TRUE(record.at(0).at(0).toBool());
    EXPECT_FALSE(record.at(1).at(0).toBool());
}

TEST_F(ToolbarTest, CameraFullScreenAndWindowToggles)
{
    init(false);
    // A camera is added in the preview, where its settings open: asked for
    // while the preview is closed, the preview opens first.
    std::vector<std::string> asked;
    // Both signals write into one list, because the order between them is what is being tested,
    // and two separate spies would not show it. The connections last for the rest of the test, so
    // later preview clicks add to the list as well, but it is not compared again.
    QObject::connect(m_toolbar.get(), &DesktopVelvaneBarWindow::sigCamBtnClicked, m_toolbar.get(),
            [&](bool on) { asked.push_back(on ? "camera" : "no camera"); });
    QObject::connect(m_toolbar.get(), &DesktopVelvaneBarWindow::sigPreviewBtnClicked, m_toolbar.get(),
            [&](bool on) { asked.push_back(on ? "preview" : "no preview"); });
    click(button("cam_btn"));
    click(button("cam_btn"));
    // The first click gives two entries, preview before camera. The second takes the camera away
    // and leaves the preview open, which is why the third click below gives "camera" alone.
    EXPECT_EQ(asked, (std::vector<std::string>{"preview", "camera", "no camera"}));
    EXPECT_EQ(m_toolbar->previewState(), 1);
    asked.clear();
    click(button("cam_btn"));
    EXPECT_EQ(asked, (std::vector<std::string>{"camera"})) << "the preview is open already";
    m_toolbar->setCameraOpened(true);
    EXPECT_EQ(button("cam_btn")->toolTip(), tr("delete camera"));
    // Puts the preview back to closed, since the toggle loop below expects its button to start
    // with the "open" tool tip.
    m_toolbar->setPreviewWindowShown(false);

    QSignalSpy fullScreen(m_toolbar.get(), &DesktopVelvaneBarWindow::sigFullscreenBtnClicked);
    click(button("fullscreen_btn"));
    EXPECT_EQ(button("fullscreen_btn")->toolTip(), tr("restore"));
    click(button("fullscreen_btn"));
    ASSERT_EQ(fullScreen.count(), 2);
    // No setter is called between the two clicks: the button flips by itself, sending true and
    // then false.
    EXPECT_TRUE(fullScreen.at(0).at(0).toBool());
    EXPECT_FALSE(fullScreen.at(1).at(0).toBool());

    QSignalSpy minimise(m_toolbar.get(), &DesktopVelvaneBarWindow::sigMinBtnClicked);
    click(button("min_btn"));
    EXPECT_EQ(minimise.count(), 1);

    struct Toggle {
        const char* button;
        void (DesktopVelvaneBarWindow::*signal)(bool);
        int (DesktopVelvaneBarWindow::*state)() const;
        const char* open;
        const char* close;
    };
    // Each row ties a button to its signal and its two tool tips, so that one loop can put them
    // all through the same open and close round.
    const Toggle toggles[] = {
        {"options_btn", &DesktopVelvaneBarWindow::sigOptionsBtnClicked, &DesktopVelvaneBarWindow::optionsState,
         "open setting window", "close setting window"},
        {"preview_btn", &DesktopVelvaneBarWindow::sigPreviewBtnClicked, &DesktopVelvaneBarWindow::previewState,
         "open preview window", "close preview window"},
        {"gift_btn", &DesktopVelvaneBarWindow::sigGiftBtnClicked, &DesktopVelvaneBarWindow::giftState,
         "open gift window", "close gift window"},
        {"chat_btn", &DesktopVelvaneBarWindow::sigChatBtnClicked, &DesktopVelvaneBarWindow::chatState,
         "open chat window", "close chat window"},
    };
    for (const Toggle& toggle : toggles) {
        // A new spy for each row starts at zero, so the count of 2 below belongs to this button's
        // two clicks.
        QSignalSpy spy(m_toolbar.get(), toggle.signal);
        UIButtonControl* control = button(toggle.button);
        EXPECT_EQ(control->toolTip(), tr(toggle.open)) << toggle.button;
        // The gift button is hidden, but its state still follows.
        if (control->isVisible()) {
            click(control);
            EXPECT_EQ(control->toolTip(), tr(toggle.close)) << toggle.button;
            EXPECT_TRUE(control->pressed()) << toggle.button;
            // The second click also leaves the window closed, so the chat checks after the loop
            // start from a closed chat.
            click(control);
            EXPECT_EQ(control->toolTip(), tr(toggle.open)) << toggle.button;
            EXPECT_FALSE(control->pressed()) << toggle.button;
            ASSERT_EQ(spy.count(), 2) << toggle.button;
            EXPECT_TRUE(spy.at(0).at(0).toBool());
            EXPECT_FALSE(spy.at(1).at(0).toBool());
        }
    }
    // The application's own windows report through the setters, silently.
    QSignalSpy chat(m_toolbar.get(), &DesktopVelvaneBarWindow::sigChatBtnClicked);
    // The setter must change the state and the tool tip as a click does, but without the signal,
    // or the report would come back to the application as a new request.
    m_toolbar->setChatWindowShown(true);
    EXPECT_EQ(chat.count(), 0);
    EXPECT_EQ(m_toolbar->chatState(), 1);
    EXPECT_EQ(button("chat_btn")->toolTip(), tr("close chat window"));
    // The gift button was hidden by init(false), so the state is read from the toolbar instead of
    // from a click.
    m_toolbar->setGiftWindowShown(true);
    EXPECT_EQ(m_toolbar->giftState(), 1);
}

} // namespace
