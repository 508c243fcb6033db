// The desktop engine manager with its windows on Qt's offscreen platform
// (no X display): the remembered title and game, the settings window's
// checks and the platform's answers, the stop confirmations, the tips of
// the facade's results, and the region-changed notice.

#include "denginemgr.h"
#include "desktopcapture.h"
#include "desktopliveminbarwindow.h"
#include "desktopliveregionboxwidget.h"
#include "desktoplivetuning.h"
#include "desktoplivewindows.h"
#include "desktopvelvanebarwindow.h"
#include "engineprobe.h"
#include "pubfunc.h"
#include "qtwait.h"
#include "recordingstatuswindow.h"
#include "screencapture.h"
#include "screengrab.h"
#include "startlivesettingswindow.h"
#include "statustipwindow.h"
#include "tempdir.h"
#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "desktoplivewindowplacer.h"
#include "uilabelcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uitexteditcontrolex.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>
#include <QScreen>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The limit in milliseconds for each waitFor in these tests.
constexpr int kWaitMs = 3000;

// Goes through DEngineMgr::tr, so the expected text follows whichever translation is loaded
// instead of fixing the English wording.
QString managerText(const char* text)
{
    return DEngineMgr::tr(text);
}

// Gives each test the shared engine with a new probe on it. A test normally begins with
// startCapture() or pickRegion(), because the windows it looks at exist only while a capture
// session is on.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = Screengrab::sharedInstance();
        ASSERT_NE(m_engine, nullptr);
        m_probe = std::make_unique<EngineProbe>(*m_engine);
    }

    // The probe goes first, while the engine it is connected to is still there. The null check is
    // needed because googletest runs TearDown even after a failed assertion in SetUp.
    void TearDown() override
    {
        m_probe.reset();
        if (m_engine)
            m_engine->release();
    }

    DEngineMgr* manager() const { return m_engine->manager(); }
    // Null again after stopCapture(), so fetch it anew after each start instead of keeping the
    // pointer.
    StartLiveSettingsWindow* settings() const { return manager()->settingsWindow(); }

    // Replaces the whole text at once, without key events. Tests about typing send key events to
    // the inner editor instead.
    void setTitle(const QString& title)
    {
        settings()->findChild<UITextEditControlEx*>(QStringLiteral("gameIntroTextEdit"))->setPlainText(title);
    }
    // If the button is not found, click() gets null and does nothing, so the test fails at its
    // next expectation rather than here.
    void pressOk() { desktoplivetest::click(settings()->findChild<UIButtonControl*>(QStringLiteral("okButton"))); }

    // A region picked and captured, as after the picker's confirmation.
    void pickRegion(const QRect& region)
    {
        // The probe's lines add up over several picks in one test, so the check below compares
        // with the count before this pick.
        const int started = m_probe->count("captureStarted");
        m_engine->startCapture(desktopStartInfo());
        // Goes straight to the region step, past the settings window's OK and the platform's
        // answer. The window id is 0 because a region follows no window.
        manager()->prepareStartDesktopLive(DEngineMgr::RegionMode, 0);
        ScreenCapture* picker = manager()->regionBox()->picker();
        ASSERT_NE(picker, nullptr);
        // The region is in screen coordinates, the picker's selection in its own. With a picker at
        // (1920, 0), a region at x = 2000 would be selected at x = 80; with one at (0, 0) nothing
        // changes.
        picker->setSelectedRect(region.translated(-picker->geometry().topLeft()));
        picker->confirmCapture();
        // The capture must have started by the time confirmCapture() returns: no event loop runs
        // in between.
        ASSERT_EQ(m_probe->count("captureStarted"), started + 1);
        ASSERT_NE(manager()->toolbar(), nullptr);
    }

    Screengrab* m_engine = nullptr;
    std::unique_ptr<EngineProbe> m_probe;
};

// Follows the saved values through the file, the manager's readers and the controls of a newly
// started session. The keys begin with the user id, which is what keeps user 777 from seeing the
// values of user 123456.
TEST_F(ManagerTest, TitleAndGameAreRememberedPerUser)
{
    m_engine->startCapture(desktopStartInfo(123456));
    // Mixes ASCII, a comma and Chinese characters, so that a loss in the file's encoding or in its
    // parsing shows when the title is read back.
    const QString title = QStringLiteral("Friday night Go, 今晚开播");
    manager()->saveTitle(title);
    manager()->saveGameId(12);
    const std::string ini = testsupport::readFile(QString::fromStdWString(pubfunc::getUserInfoFileName()).toStdString());
    EXPECT_NE(ini.find("[userLiveInfo]"), std::string::npos) << ini;
    // Only the key is looked for, since the stored form of the non-ASCII title is left open;
    // reading it back below checks the value.
    EXPECT_NE(ini.find("123456_title="), std::string::npos) << ini;
    EXPECT_NE(ini.find("123456_game_id=12"), std::string::npos) << ini;
    EXPECT_EQ(manager()->readSavedTitle(), title);
    EXPECT_EQ(manager()->readSavedGameId(), 12);

    // The next start shows them; another user starts empty.
    m_engine->stopCapture();
    // stopCapture() drops the settings window, so this start builds a new one, whose controls can
    // only have got the values from the store.
    m_engine->startCapture(desktopStartInfo(123456));
    EXPECT_EQ(settings()->findChild<UITextEditControlEx*>(QStringLiteral("gameIntroTextEdit"))->plainText(), title);
    // The games offered are 0, 7 and 12, so the saved id 12 is found at index 2.
    EXPECT_EQ(settings()->findChild<UIComboBoxControl*>(QStringLiteral("gameNameComboBox"))->currentIndex(), 2);
    m_engine->stopCapture();
    m_engine->startCapture(desktopStartInfo(777));
    EXPECT_TRUE(manager()->readSavedTitle().isEmpty());
    EXPECT_EQ(settings()->findChild<UIComboBoxControl*>(QStringLiteral("gameNameComboBox"))->currentIndex(), 0);
    // A remembered game no longer offered: the first one.
    manager()->saveGameId(99);
    // Id 99 is not among 0, 7 and 12, so the search finds nothing and the selection must fall back
    // to index 0.
    m_engine->stopCapture();
    m_engine->startCapture(desktopStartInfo(777));
    EXPECT_EQ(settings()->findChild<UIComboBoxControl*>(QStringLiteral("gameNameComboBox"))->currentIndex(), 0);
}

// One settings window serves all the rows, and the request goes out only in the last one. Counts
// are compared before and after each OK, because the probe is not cleared in between.
TEST_F(ManagerTest, SettingsAskThePlatformOnlyWithACompleteChoice)
{
    m_engine->startCapture(desktopStartInfo(5));
    ASSERT_NE(settings(), nullptr);
    QTextEdit* editor = settings()->findChild<QTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // Thirty-one letters typed: thirty stay.
    editor->setFocus();
    // Typed as key events to the inner editor, one letter each, so that the limit is tested on the
    // way a user's input takes.
    for (int i = 0; i < 31; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &key);
    }
    EXPECT_EQ(editor->toPlainText().size(), screengrab::tuning::kLiveTitleMaxLength);

    auto* windowButton = settings()->findChild<UIRadioButtonControl*>(QStringLiteral("windowSelBtn"));
    auto* regionButton = settings()->findChild<UIRadioButtonControl*>(QStringLiteral("regionSelBtn"));
    ASSERT_TRUE(windowButton && regionButton);
    const auto text = [](const char* source) { return StartLiveSettingsWindow::tr(source); };
    // The first row has two faults, no title and no window, and shows that the title is checked
    // first. Neighbouring error rows expect different texts, so an error left over from the row
    // before cannot pass for the new one.
    const struct {
        const char* what;
        bool windowMode;
        const char* title;
        const char* error; // null: the request goes out
    } cases[] = {
        {"window mode, nothing chosen, no title", true, "", "please input live title is empty"},
        {"window mode, nothing chosen", true, "my title", "Select a window!"},
        {"region, spaces only", false, "   ", "please input live title is empty"},
        {"region with a title", false, "  Go tonight ", nullptr},
    };
    for (const auto& c : cases) {
        // Selects the mode by a real click, so the radio button's connection to mode() is tested
        // along with the checks.
        desktoplivetest::click(c.windowMode ? windowButton : regionButton);
        EXPECT_EQ(settings()->mode(), c.windowMode ? StartLiveSettingsWindow::WindowMode
                                                    : StartLiveSettingsWindow::RegionMode)
            << c.what;
        setTitle(QString::fromUtf8(c.title));
        const int asked = m_probe->count("setLiveInfo");
        pressOk();
        if (c.error) {
            // A refused choice must be stopped in the window: the engine gets no request at all.
            EXPECT_EQ(m_probe->count("setLiveInfo"), asked) << c.what;
            EXPECT_TRUE(settings()->isErrorShown()) << c.what;
            EXPECT_EQ(settings()->errorText(), text(c.error)) << c.what;
        } else {
            EXPECT_EQ(m_probe->count("setLiveInfo"), asked + 1) << c.what;
            // The title was entered as "  Go tonight "; the spaces around it are cut before the
            // request, the one inside stays.
            EXPECT_EQ(m_probe->lastTitle(), QStringLiteral("Go tonight")) << c.what;
            // The combo box was never touched, so the game is the first one offered, which has id
            // 0.
            EXPECT_EQ(m_probe->lastGameId(), 0u) << c.what;
        }
    }
    EXPECT_TRUE(settings()->isVisible()) << "it waits for the answer";
}

// The empty-title error goes as soon as the anchor types a title (spaces
// are no title); the other errors wait for the next OK.
TEST_F(ManagerTest, TheEmptyTitleErrorGoesOnceATitleIsTyped)
{
    m_engine->startCapture(desktopStartInfo(5));
    ASSERT_NE(settings(), nullptr);
    QTextEdit* editor = settings()->findChild<QTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // Sends one key press per character. The character travels as the event's text, which is what
    // the editor inserts, so an unknown key code serves for Chinese characters too.
    const auto type = [&](const QString& text) {
        editor->setFocus();
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &key);
        }
    };
    auto* windowButton = settings()->findChild<UIRadioButtonControl*>(QStringLiteral("windowSelBtn"));
    auto* regionButton = settings()->findChild<UIRadioButtonControl*>(QStringLiteral("regionSelBtn"));
    ASSERT_TRUE(windowButton && regionButton);
    // The last row is the counterexample: its title is already valid, so typing more must not take
    // away an error about the missing window.
    const struct {
        const char* what;
        bool windowMode;
        const char* before;  // the title at OK
        const char* error;
        bool goesWithATitle;
    } cases[] = {
        {"no title", false, "", "please input live title is empty", true},
        {"spaces only", false, "  ", "please input live title is empty", true},
        {"no window chosen", true, "Go", "Select a window!", false},
    };
    for (const auto& c : cases) {
        desktoplivetest::click(c.windowMode ? windowButton : regionButton);
        setTitle(QString::fromUtf8(c.before));
        pressOk();
        ASSERT_TRUE(settings()->isErrorShown()) << c.what;
        ASSERT_EQ(settings()->errorText(), StartLiveSettingsWindow::tr(c.error)) << c.what;
        // A space first, then real characters: this tells a check for any change of the text from
        // a check for a title that is not blank.
        type(QStringLiteral(" "));
        EXPECT_TRUE(settings()->isErrorShown()) << c.what << ": a space is no title";
        type(QStringLiteral("今晚"));
        // For "no title" the flag is true and the error must be gone; for "no window chosen" it is
        // false and the error must still be there.
        EXPECT_EQ(settings()->isErrorShown(), !c.goesWithATitle) << c.what;
    }
}

// Takes one request through several answers in turn. The refusals 1 and 2 set their own error text
// and leave the window open for another try; 0 saves the choice and moves on to the region picker.
TEST_F(ManagerTest, ThePlatformsAnswerToTheSettings)
{
    m_engine->startCapture(desktopStartInfo(42));
    setTitle(QStringLiteral("Chess at nine"));
    settings()->findChild<UIComboBoxControl*>(QStringLiteral("gameNameComboBox"))->setCurrentIndex(2);
    pressOk();
    // Index 2 of the offered games has id 12. This also makes sure that a request is out before
    // the answers below arrive.
    ASSERT_EQ(m_probe->lastGameId(), 12u);

    const auto text = [](const char* source) { return StartLiveSettingsWindow::tr(source); };
    m_engine->onSetLiveInfoResult(1);
    EXPECT_EQ(settings()->errorText(), text("live title have illegality word"));
    m_engine->onSetLiveInfoResult(2);
    EXPECT_EQ(settings()->errorText(), text("set live info fail, please set the info again"));
    // Sent after the answer 2 on purpose: the error text must still be the one that 2 has set.
    m_engine->onSetLiveInfoResult(5);
    EXPECT_EQ(settings()->errorText(), text("set live info fail, please set the info again")) << "5 changes nothing";
    EXPECT_TRUE(settings()->isVisible());

    // Accepted: remembered, hidden, and a moment later the region picker.
    m_engine->onSetLiveInfoResult(0);
    EXPECT_FALSE(settings()->isErrorShown());
    EXPECT_FALSE(settings()->isVisible());
    // Title and game are stored on acceptance, so a choice the platform accepts comes back with
    // the user's next start.
    EXPECT_EQ(manager()->readSavedTitle(), QStringLiteral("Chess at nine"));
    EXPECT_EQ(manager()->readSavedGameId(), 12);
    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    ASSERT_NE(box, nullptr);
    // Not there yet: the picker is opened later from the event loop, so the test has to wait for
    // it instead of looking at once.
    EXPECT_FALSE(box->picker());
    ASSERT_TRUE(testsupport::waitFor([&] { return box->picker() && box->picker()->isVisible(); }, kWaitMs));
    EXPECT_TRUE(box->isSelecting());
    // Cancelled: back to the settings, nothing captured.
    box->picker()->closeWindow();
    EXPECT_TRUE(settings()->isVisible());
    EXPECT_FALSE(box->isSelecting());
    EXPECT_EQ(m_probe->count("captureStarted"), 0);
    // Leaving the picker is only a step back to the settings. The cancel signal belongs to closing
    // the settings window itself.
    EXPECT_EQ(m_probe->count("setLiveInfoCancel"), 0);
}

// The settings window can close in two ways, and only the user's way may tell the application that
// the start was cancelled. The count therefore goes to 1 at the close button and stays there
// through stopCapture().
TEST_F(ManagerTest, ClosingTheSettingsCancelsUnlessTheManagerClosesThem)
{
    m_engine->startCapture(desktopStartInfo());
    settings()->closeButton()->clicked();
    EXPECT_EQ(m_probe->count("setLiveInfoCancel"), 1);
    EXPECT_FALSE(settings()->isVisible());
    EXPECT_EQ(settings()->mode(), StartLiveSettingsWindow::RegionMode);
    // Shown again by the next start.
    m_engine->startCapture(desktopStartInfo());
    EXPECT_TRUE(settings()->isVisible());
    // Here the window is visible as the manager takes it down, the case in which a second cancel
    // could slip out.
    m_engine->stopCapture();
    EXPECT_EQ(m_probe->count("setLiveInfoCancel"), 1);
    EXPECT_EQ(manager()->settingsWindow(), nullptr);
    EXPECT_EQ(manager()->regionBox(), nullptr);
}

// Plays the application's part by calling the result methods itself. Each answer must change the
// play button, the tip and isLiving() together: first a failure, then a success on a second try.
TEST_F(ManagerTest, PlayAsksTheFacadeAndItsAnswerSetsButtonAndTip)
{
    pickRegion(QRect(100, 100, 400, 240));
    DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
    StatusTipWindow* tip = manager()->statusTip();
    ASSERT_NE(tip, nullptr);
    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    EXPECT_EQ(m_probe->count("startLive"), 1);
    EXPECT_EQ(tip->text(), managerText("requiring living..."));
    // The timer's interval is compared instead of waiting for the tip to close. This tip has to
    // last until the answer, whenever that comes.
    EXPECT_EQ(tip->closeTimer().interval(), screengrab::tuning::kTipUntilReplacedMs);

    // Any code but 0 used here stands for a failure; the reason fills %1, giving "request live
    // failed:room closed" when untranslated.
    m_engine->onStartLiveResult(7, "room closed");
    EXPECT_EQ(toolbar->playState(), DesktopVelvaneBarWindow::NotLive);
    EXPECT_EQ(tip->text(), managerText("request live failed:%1").arg("room closed"));
    EXPECT_TRUE(tip->isWarning());
    EXPECT_FALSE(m_engine->isLiving());

    // Works as a new request only because the failure has put the button back to NotLive.
    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    m_engine->onStartLiveResult(0, "");
    EXPECT_TRUE(m_engine->isLiving());
    EXPECT_EQ(toolbar->playState(), DesktopVelvaneBarWindow::Live);
    EXPECT_EQ(tip->text(), managerText("Live is now successfully started..."));
    EXPECT_EQ(tip->closeTimer().interval(), screengrab::tuning::kTipShortMs);
    EXPECT_FALSE(tip->isWarning());

    // 0 means the network is not too slow, so the tip on show must stay; 1 replaces it.
    m_engine->setNetworkTooSlow(0);
    EXPECT_EQ(tip->text(), managerText("Live is now successfully started..."));
    m_engine->setNetworkTooSlow(1);
    EXPECT_EQ(tip->text(), managerText("network too slow please switch low bitrate"));
    EXPECT_EQ(tip->closeTimer().interval(), screengrab::tuning::kTipNetworkMs);
}

// Covers three ways to end or keep a live: the dialog closed without OK, the dialog confirmed, and
// the stop called by the application itself. Only the confirmed one may emit stopLive.
TEST_F(ManagerTest, StopConfirmedOrCancelled)
{
    pickRegion(QRect(100, 100, 400, 240));
    DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    m_engine->onStartLiveResult(0, "");

    // The confirmation's close box keeps the live.
    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    // Held in a QPointer because the dialog can be deleted once it is closed; a plain pointer
    // would then dangle.
    QPointer<TipMessageWindow> dialog = manager()->confirmDialog();
    ASSERT_NE(dialog, nullptr);
    // The button waits while the question is open, and closing the dialog must put it back to
    // Live.
    EXPECT_EQ(toolbar->playState(), DesktopVelvaneBarWindow::PlayWaiting);
    dialog->close();
    EXPECT_EQ(toolbar->playState(), DesktopVelvaneBarWindow::Live);
    EXPECT_EQ(m_probe->count("stopLive"), 0);

    // OK: the application's windows are told to hide, then the stop; the
    // dialog closing itself after OK is no cancel.
    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    dialog = manager()->confirmDialog();
    ASSERT_NE(dialog, nullptr);
    // Drops the earlier lines so that the list compared below holds only what OK causes.
    m_probe->clear();
    dialog->on_okButton_clicked();
    EXPECT_EQ(toolbar->playState(), DesktopVelvaneBarWindow::NotLive);
    // The button changes at once, but the stop itself comes through the event loop, so it has to
    // be waited for.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->count("stopLive") == 1; }, kWaitMs));
    // The whole list is compared, so the order counts as well: an additional signal, or stopLive
    // ahead of the window lines, fails the test.
    EXPECT_EQ(m_probe->heard(),
              (std::vector<std::string>{"settingWindow 0", "chatWindow 0", "giftWindow 0", "stopLive"}));
    EXPECT_FALSE(m_engine->isLiving());
    EXPECT_FALSE(manager()->capture()->isStarted());
    EXPECT_EQ(manager()->toolbar(), nullptr);
    EXPECT_EQ(manager()->regionBox(), nullptr);

    // The facade's own stop asks nothing.
    pickRegion(QRect(100, 100, 400, 240));
    m_probe->clear();
    // The application already knows of a stop it called itself. An echoed stopLive could make it
    // stop again, so nothing at all may be heard.
    m_engine->stopCapture();
    EXPECT_TRUE(m_probe->heard().empty());
}

// Recording needs a running live, so the record button is tried before the live, then with each
// failure, then with a success and both answers to the stop question.
TEST_F(ManagerTest, LocalRecordingResultsAndItsStop)
{
    pickRegion(QRect(100, 100, 400, 240));
    DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
    StatusTipWindow* tip = manager()->statusTip();
    RecordingStatusWindow* recording = manager()->recordingStatus();
    ASSERT_TRUE(tip && recording);

    // Before the live: only a tip.
    desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
    EXPECT_EQ(m_probe->count("startRecord"), 0);
    EXPECT_EQ(tip->text(), DesktopVelvaneBarWindow::tr("Start live before recoring!"));
    EXPECT_TRUE(tip->isWarning());

    desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
    m_engine->onStartLiveResult(0, "");
    // Each code has its own reason, appended to the common "local record failed." text. The last
    // row, 9, is a code without a reason of its own and gets the general one.
    const struct {
        int code;
        const char* reason;
    } failures[] = {{2, "录制失败"},
                    {3, "磁盘已满，请更换录制文件目录"},
                    {4, "创建录制文件失败"},
                    {5, "录制失败，文件结尾未能写入，播放时可能显示时长为 0 秒"},
                    {6, "磁盘已满，文件结尾未能写入，播放时可能显示时长为 0 秒，请更换录制文件目录"},
                    {9, "未知错误"}};
    for (const auto& failure : failures) {
        // Each click is a new start request, which works only if the failure before it has reset
        // the button to NotRecording. While recording, the same click would ask about stopping
        // instead.
        desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
        m_engine->onLocalRecordResult(failure.code);
        EXPECT_EQ(tip->text(), managerText("local record failed.") + QString::fromUtf8(failure.reason));
        EXPECT_TRUE(tip->isWarning());
        EXPECT_EQ(tip->closeTimer().interval(), screengrab::tuning::kTipShortMs);
        EXPECT_EQ(toolbar->recordState(), DesktopVelvaneBarWindow::NotRecording) << failure.code;
        EXPECT_FALSE(recording->isVisible());
    }

    desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
    // Six failed starts and this one make 7. The click before the live must not have added to
    // them.
    EXPECT_EQ(m_probe->count("startRecord"), int(std::size(failures)) + 1);
    m_engine->onLocalRecordResult(0);
    EXPECT_EQ(tip->text(), managerText("Local record successfully started."));
    EXPECT_EQ(toolbar->recordState(), DesktopVelvaneBarWindow::Recording);
    EXPECT_TRUE(recording->isVisible());
    EXPECT_TRUE(recording->isCounting());
    const QRect box = manager()->regionBox()->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so + 5 leaves four
    // free rows between the box and the indicator.
    EXPECT_EQ(recording->pos(), QPoint(box.left(), box.bottom() + 5));

    // The stop's close box: recording goes on.
    desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
    ASSERT_NE(manager()->confirmDialog(), nullptr);
    // Closing without OK counts as a no: neither the state nor the engine may notice it.
    manager()->confirmDialog()->close();
    EXPECT_EQ(toolbar->recordState(), DesktopVelvaneBarWindow::Recording);
    EXPECT_EQ(m_probe->count("stopRecord"), 0);
    // OK: stopped.
    desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
    manager()->confirmDialog()->on_okButton_clicked();
    EXPECT_EQ(m_probe->count("stopRecord"), 1);
    EXPECT_EQ(toolbar->recordState(), DesktopVelvaneBarWindow::NotRecording);
    EXPECT_FALSE(recording->isVisible());
    EXPECT_FALSE(recording->isCounting());
    // The counter is reset as well as stopped, so the next recording starts from zero.
    EXPECT_EQ(recording->timeText(), QStringLiteral("00:00:00"));
}

// A followed window that closes ends the live as the anchor's stop would,
// and the anchor is told in the program's tip window: that the window was
// closed and the live has ended, and, when a recording was on, in which
// folder it was saved (a line too wide for the screen cut in its middle). The
// tip stays once every desktop-live window has gone, until its OK.
TEST_F(ManagerTest, AClosedWindowEndsTheLiveAndTellsTheAnchor)
{
    const QString ended = managerText("the followed window was closed: the live has ended");
    // Three hundred letters in the middle make the line wider than the screen, while the beginning
    // and the end stay recognisable after the cut.
    const QString longFolder = QStringLiteral("/home/anchor/") + QString(300, QLatin1Char('v')) +
                               QStringLiteral("/Video Record");
    // An empty second line with a folder given marks the row whose text is cut; it is checked by
    // its beginning, its end and the ellipsis instead of as a whole.
    const struct {
        const char* what;
        QString folder; // empty: no recording
        QString secondLine;
    } cases[] = {
        {"no recording", QString(), QString()},
        {"a recording", QStringLiteral("/home/anchor/录像"),
         managerText("the recording was saved in %1").arg(QStringLiteral("/home/anchor/录像"))},
        // The tip window cuts a line too wide for the screen in its middle.
        {"a recording in a deep folder", longFolder, QString()},
    };
    for (const auto& c : cases) {
        pickRegion(QRect(100, 100, 400, 240));
        desktoplivetest::click(manager()->toolbar()->button(QStringLiteral("play_btn")));
        m_engine->onStartLiveResult(0, "");
        if (!c.folder.isEmpty()) {
            // Stored before the recording starts, so that it is the folder in force for this
            // recording.
            ASSERT_TRUE(pubfunc::setUIConfigureString(L"Setting Options", L"recordSaveFolder",
                                                      c.folder.toStdWString()));
            desktoplivetest::click(manager()->toolbar()->button(QStringLiteral("record_btn")));
            m_engine->onLocalRecordResult(0);
        }
        m_probe->clear();
        // Called directly: this live captures a region, so there is no followed window that could
        // be closed.
        manager()->endLiveOfClosedWindow();
        // Only stopLive, without the lines that hide the application's windows after a confirmed
        // stop.
        EXPECT_EQ(m_probe->heard(), std::vector<std::string>{"stopLive"}) << c.what;
        EXPECT_FALSE(m_engine->isLiving()) << c.what;
        EXPECT_EQ(manager()->regionBox(), nullptr) << c.what;
        EXPECT_EQ(manager()->toolbar(), nullptr) << c.what;

        // The tip is fetched after the toolbar and the box have gone, which shows that it does not
        // depend on them. The QPointer turns null when the tip is deleted, and the end of the loop
        // waits for that.
        QPointer<TipMessageWindow> tip = manager()->windows().endTip();
        ASSERT_NE(tip, nullptr) << c.what;
        EXPECT_TRUE(tip->isVisible()) << c.what;
        EXPECT_EQ(tip->windowTitleText(), QObject::tr("live tip")) << c.what;
        // An unknown label name gives an empty string, so the comparison fails with the row's name
        // instead of crashing.
        const auto line = [&](const char* name) {
            const auto* label = tip->findChild<UILabelControl*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        // The tip names its labels by the number of lines: text11 for a single line, text21 and
        // text22 for two.
        if (c.folder.isEmpty()) {
            EXPECT_EQ(line("text11"), ended) << c.what;
        } else if (!c.secondLine.isEmpty()) {
            EXPECT_EQ(line("text21"), ended) << c.what;
            EXPECT_EQ(line("text22"), c.secondLine) << c.what;
        } else {
            EXPECT_EQ(line("text21"), ended) << c.what;
            const QString saved = line("text22");
            // The sentence filled with just the first part of the folder gives the beginning that
            // has to survive the cut.
            const QString start = managerText("the recording was saved in %1").arg(QStringLiteral("/home/anchor/"));
            EXPECT_TRUE(saved.startsWith(start)) << c.what;
            EXPECT_TRUE(saved.endsWith(QStringLiteral("/Video Record"))) << c.what;
            // U+2026 is the ellipsis character that marks where the middle was taken out.
            EXPECT_TRUE(saved.contains(QChar(0x2026))) << c.what;
            EXPECT_LE(tip->width(), tip->screen()->availableGeometry().width()) << c.what;
        }
        tip->on_okButton_clicked();
        EXPECT_TRUE(testsupport::waitFor([&] { return tip.isNull(); }, kWaitMs)) << c.what;
    }
}

// The program's other windows as the status windows see them: a shown
// window of the program where the recording indicator would go keeps it
// off, and one that moves onto the indicator while it shows moves it away;
// a control's widget inside a scene (a top-level widget in the scene's
// coordinates), a hidden or a minimised window are no windows to keep off.
TEST_F(ManagerTest, StatusWindowsKeepOffTheProgramsOtherWindows)
{
    pickRegion(QRect(100, 100, 400, 240));
    // The box at rest: nothing but the program's windows places the status
    // windows again from here on.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->regionChanges() == 1; }, kWaitMs));
    desktoplivetest::click(manager()->toolbar()->button(QStringLiteral("play_btn")));
    m_engine->onStartLiveResult(0, "");
    RecordingStatusWindow* recording = manager()->recordingStatus();
    StatusTipWindow* tip = manager()->statusTip();
    ASSERT_TRUE(recording && tip);
    const QRect box = manager()->regionBox()->frameGeometry();
    // The place the indicator takes when nothing is in its way, used both as the expected position
    // and as the spot to block.
    const QRect usual(QPoint(box.left(), box.bottom() + 5), recording->size());

    // What is no window: the indicator goes where it always goes.
    QGraphicsScene scene;
    // A widget embedded in a scene has no parent widget, so it looks like a window, but its
    // geometry is in scene coordinates. Taken for screen coordinates, it would seem to cover the
    // indicator's place.
    QGraphicsProxyWidget* inScene = scene.addWidget(new QLineEdit);
    inScene->widget()->setGeometry(usual);
    // Never shown, so its geometry must not count even though it lies exactly on the indicator's
    // place.
    QWidget hidden;
    hidden.setGeometry(usual);
    QWidget minimised;
    minimised.setGeometry(usual);
    minimised.showMinimized();
    desktoplivetest::click(manager()->toolbar()->button(QStringLiteral("record_btn")));
    m_engine->onLocalRecordResult(0);
    ASSERT_TRUE(recording->isVisible());
    EXPECT_EQ(recording->frameGeometry(), usual);

    // A window of the program there: the indicator goes elsewhere, off it,
    // and so does the tip.
    manager()->onConfirmStopRecord_OkBtn();
    ASSERT_FALSE(recording->isVisible());
    QWidget chat;
    // Shifted by only (20, 4) from the usual corner and 320 by 300 in size, so it covers part of
    // the indicator's place without sharing its edges.
    chat.setGeometry(QRect(usual.topLeft() + QPoint(20, 4), QSize(320, 300)));
    chat.show();
    // The window system shows the window asynchronously; the placement is tested only once it is
    // really exposed.
    ASSERT_TRUE(testsupport::waitFor([&] { return chat.windowHandle() && chat.windowHandle()->isExposed(); }, kWaitMs));
    m_engine->onLocalRecordResult(0);
    ASSERT_TRUE(recording->isVisible() && tip->isVisible());
    EXPECT_FALSE(recording->frameGeometry().intersects(chat.frameGeometry()));
    EXPECT_FALSE(tip->frameGeometry().intersects(chat.frameGeometry()));
    // Moving away from the chat window must not push the indicator into the captured region.
    EXPECT_FALSE(recording->frameGeometry().intersects(QRect(100, 100, 400, 240)));

    // The window moved onto the indicator: the indicator moves away.
    chat.move(recording->pos() - QPoint(10, 2));
    // The indicator reacts to the other window's move through events, so the result is polled for
    // rather than checked at once.
    EXPECT_TRUE(testsupport::waitFor([&] { return !recording->frameGeometry().intersects(chat.frameGeometry()); },
                                     kWaitMs))
        << "the indicator stays under the window moved onto it";
    EXPECT_FALSE(tip->frameGeometry().intersects(chat.frameGeometry()));
}

// The band, the toolbar, the recording indicator and the status tips as
// the anchor sees them during a live and a recording: on the screen, off
// the captured area and apart, also for a region at the screen's top, and
// whichever of them shows first.
TEST_F(ManagerTest, WindowsAroundTheRegionKeepApartAndOffIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // At the top there is no room above the region, at the bottom none below it, so the windows
    // that normally go there have to find another place.
    const struct {
        const char* what;
        QRect region;
    } cases[] = {
        {"in the middle", QRect(100, 120, 400, 240)},
        {"at the top", QRect(100, 0, 400, 240)},
        {"at the bottom", QRect(100, screen.height() - 240, 400, 240)},
    };
    for (const auto& c : cases) {
        pickRegion(c.region);
        DesktopLiveRegionBoxWidget* box = manager()->regionBox();
        DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
        StatusTipWindow* tip = manager()->statusTip();
        RecordingStatusWindow* recording = manager()->recordingStatus();
        ASSERT_TRUE(box && toolbar && tip && recording) << c.what;
        // The capture area is the picked region itself, so the band has to lie outside it.
        EXPECT_EQ(box->captureRect(), c.region) << c.what;
        // Run again after each change. The tip and the indicator are taken in only while visible,
        // since a hidden window's old geometry would give false overlaps.
        const auto check = [&](const char* when) {
            const int b = DesktopLiveRegionBoxWidget::kBorderWidth;
            // Narrowed by the border width on the left and the right: the band may stick out of
            // the screen by that much sideways, but not above or below.
            EXPECT_TRUE(screen.contains(box->bandOnScreen().adjusted(b, 0, -b, 0))) << c.what << ", " << when;
            std::vector<std::pair<const char*, QRect>> shown = {{"band", box->bandOnScreen()},
                                                                {"toolbar", toolbar->frameGeometry()}};
            if (tip->isVisible())
                shown.push_back({"tip", tip->frameGeometry()});
            if (recording->isVisible())
                shown.push_back({"recording", recording->frameGeometry()});
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_FALSE(shown[i].second.intersects(c.region)) << c.what << ", " << when << ": " << shown[i].first;
                // The band at index 0 has its own, looser check above, so only the other windows
                // must lie wholly on the screen.
                if (i > 0) {
                    EXPECT_TRUE(screen.contains(shown[i].second)) << c.what << ", " << when << ": " << shown[i].first;
                }
                // Starting at i + 1 compares each pair once and no window with itself; four
                // windows make six pairs.
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                        << c.what << ", " << when << ": " << shown[i].first << " and " << shown[j].first;
                }
            }
        };
        desktoplivetest::click(toolbar->button(QStringLiteral("play_btn")));
        m_engine->onStartLiveResult(0, "");
        check("live");
        desktoplivetest::click(toolbar->button(QStringLiteral("record_btn")));
        m_engine->onLocalRecordResult(0);
        ASSERT_TRUE(recording->isVisible() && tip->isVisible()) << c.what;
        EXPECT_EQ(tip->text(), managerText("Local record successfully started."));
        check("recording");
        // The new text can change the tip's size while the indicator is already in place, so the
        // windows must still keep apart afterwards.
        m_engine->setNetworkTooSlow(1); // a longer tip
        check("a longer tip");
        // Takes this row's windows down, so the next region is placed without traces of the last.
        m_engine->stopCapture();
    }
}

// A moving box must not send a notice for each step. Two moves 300 ms apart have to give one
// notice, timed from the second move and carrying the final position.
TEST_F(ManagerTest, OneRegionNoticeOnceTheBoxHasRested)
{
    pickRegion(QRect(100, 100, 400, 240));
    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    // The pick itself placed the box: its notice first.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->regionChanges() == 1; }, kWaitMs));
    box->move(150, 120);
    testsupport::runEventsFor(300);
    box->move(160, 130);
    // Started right after the last move, so the time measured is the box's rest. The check below
    // allows one millisecond for rounding in the timers.
    QElapsedTimer sinceLastMove;
    sinceLastMove.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe->regionChanges() == 2; }, kWaitMs));
    EXPECT_GE(sinceLastMove.elapsed(), screengrab::tuning::kRegionPostDelayMs - 1);
    // Keeps the event loop going for a while longer, so that a late second notice for the first
    // move would be seen.
    testsupport::runEventsFor(700);
    EXPECT_EQ(m_probe->regionChanges(), 2);
    // The notice carries the box's whole frame, while the capture follows the inner captureRect().
    EXPECT_EQ(m_probe->lastRegion(), box->frameGeometry());
    EXPECT_EQ(manager()->capture()->captureRect(), box->captureRect());
    // The toolbar went along.
    EXPECT_EQ(manager()->toolbar()->pos(), QPoint(160, 130 - 2 - 44));
}

// Goes from real clicks on the toolbar to the signals the application hears, and then to the mini
// bar and the full-screen mode, which act on the desktop-live windows themselves.
TEST_F(ManagerTest, ToolbarButtonsReachTheEngineAndTheBox)
{
    pickRegion(QRect(100, 100, 400, 240));
    DesktopVelvaneBarWindow* toolbar = manager()->toolbar();
    m_probe->clear();
    // The options button comes twice, first and last, to show that it toggles: its first click
    // gives "settingWindow 1", its second "settingWindow 0".
    for (const char* name : {"options_btn", "preview_btn", "chat_btn", "cam_btn", "options_btn"})
        desktoplivetest::click(toolbar->button(QString::fromLatin1(name)));
    EXPECT_EQ(m_probe->heard(), (std::vector<std::string>{"settingWindow 1", "previewWindow 1", "chatWindow 1",
                                                           "camera 1", "settingWindow 0"}));
    // The mini bar stands in for the toolbar and gives it back.
    desktoplivetest::click(toolbar->button(QStringLiteral("min_btn")));
    EXPECT_FALSE(toolbar->isVisible());
    ASSERT_NE(manager()->minBar(), nullptr);
    EXPECT_TRUE(manager()->minBar()->isVisible());
    manager()->minBar()->on_max_btn_clicked();
    EXPECT_TRUE(toolbar->isVisible());
    // Full screen and back.
    DesktopLiveRegionBoxWidget* box = manager()->regionBox();
    // Kept to show that leaving full screen restores the exact rectangle picked before.
    const QRect before = box->frameGeometry();
    desktoplivetest::click(toolbar->button(QStringLiteral("fullscreen_btn")));
    EXPECT_TRUE(box->fullScreenMode());
    EXPECT_EQ(box->frameGeometry(), box->screen()->geometry());
    // In full screen the captured area is the whole frame; outside it the frame is larger than the
    // area by the border.
    EXPECT_EQ(box->captureRect(), box->frameGeometry());
    desktoplivetest::click(toolbar->button(QStringLiteral("fullscreen_btn")));
    EXPECT_FALSE(box->fullScreenMode());
    EXPECT_EQ(box->frameGeometry(), before);
}

} // namespace
