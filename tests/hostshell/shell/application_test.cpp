// The application as mainEntry runs it: the single-instance lock, quit and
// logout with the restart, automatic login, the login logic's tray, the
// follow-up requests after a login, and Qt's and the program's texts in
// Chinese.
#include "shellfixture.h"

#include "application.h"
#include "loginlogic.h"
#include "sdk.h"
#include "singleinstanceguard.h"

#include "datacenter.h"
#include "servercommu.h"

#include "shelltuning.h"

#include "paths.h"
#include "qtmessagecapture.h"
#include "qtwait.h"
#include "standarderrorcapture.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <filesystem>

using shelltest::kScenarioDidNotQuit;
using shelltest::ShellFixture;
using testsupport::StandardErrorCapture;

namespace {

// Both constants are action paths. The fake platform files its requests under them, so requestsOf
// and fieldOf must be given the same spelling the program sends.
const QString kLoginAction = QStringLiteral("LoginApiAction/getUserLoginInfo");
const QString kAnchorAction = QStringLiteral("AnchorPcApiController/getAnchorInfo");

// Adds nothing to ShellFixture and only gives the suite its name. The options, restarts and
// journal the tests use come from the base, so options has to be set before run() is called.
class ApplicationTest : public ShellFixture {};

} // namespace

TEST_F(ApplicationTest, QuitEndsWithZeroAndLogoutStartsTheProgramOnceMore)
{
    struct Case {
        const char* name;
        // A pointer to the slot lets one scenario drive both commands. Each is called as
        // (logic->*command)(false), with the false standing for the unchecked state of a menu
        // action.
        void (LoginLogic::*command)(bool);
        bool restartSucceeds;
        int exitCode;
        const char* restartLog;
    };
    const Case cases[] = {
        {"quit", &LoginLogic::on_quit_triggered, true, 0, nullptr},
        {"logout", &LoginLogic::on_logout_triggered, true, 100, "mainEntry restart program = "},
        {"logout, restart fails", &LoginLogic::on_logout_triggered, false, 100, ":error mainEntry restart failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three rows share one fixture, and restarts and journal entries pile up from run to
        // run. Without this reset the second logout would find two restarts where exactly one is
        // expected.
        restarts.clear();
        FakeJournal::instance().clear();
        restartSucceeds = c.restartSucceeds;
        // The log is not cleared between runs, so its size beforehand marks where this row's text
        // begins. The substr below keeps a line of an earlier row from satisfying a later one.
        const size_t logStart = shelltest::applicationLog().size();
        const int exitCode = run([&](Sdk& sdk) {
            logIn(sdk);
            (sdk.loginLogic()->*c.command)(false);
        });
        // The third row also expects 100: a restart that fails is logged but does not change the
        // exit code.
        EXPECT_EQ(exitCode, c.exitCode);
        const std::string log = shelltest::applicationLog().substr(logStart);
        if (c.exitCode == 0) {
            EXPECT_TRUE(restarts.empty());
        } else {
            // Stops the test here when the list is empty, as the lines below index restarts[0]. A
            // failed restart still counts as one attempt.
            ASSERT_EQ(restarts.size(), 1u);
            EXPECT_EQ(restarts[0].program, QString::fromStdString(kxplat::executablePath()));
            // The argument carries the exit code 100 to the new process.
            // LogsInByItselfExceptAfterALogout shows its effect: a program started with it shows
            // the login window but does not log in by itself.
            EXPECT_EQ(restarts[0].arguments, QStringList{"-code:100"});
            EXPECT_TRUE(restarts[0].lockWasFree) << "the new process must be able to take the lock";
            EXPECT_NE(log.find(c.restartLog), std::string::npos) << log;
        }
        EXPECT_NE(log.find("mainEntry retCode = " + std::to_string(c.exitCode)), std::string::npos);
        // Application::quitExe stopped the Sdk: the chat logout left.
        EXPECT_EQ(journalCount("ui.closeMainWindow chat=0"), 1);
    }
}

TEST_F(ApplicationTest, AnotherInstanceOfTheUserIsRefusedWithItsTip)
{
    // The test itself plays the first instance by holding the same lock file that run() will try
    // to take.
    SingleInstanceGuard first(lockFile());
    ASSERT_EQ(first.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    bool scenarioRan = false;
    const size_t logStart = shelltest::applicationLog().size();
    EXPECT_EQ(run([&](Sdk&) { scenarioRan = true; }), 0);
    EXPECT_FALSE(scenarioRan) << "no event loop runs";
    // Compares the whole journal, so the tip is the only call to the window layer: a login window
    // shown before or after it would fail here too.
    EXPECT_EQ(journal(), std::vector<std::string>{"ui.showSingleInstanceTip \u7a0b\u5e8f\u5df2\u7ecf\u5728\u8fd0\u884c"});
    EXPECT_EQ(shelltest::applicationLog().substr(logStart).find("Application::start"), std::string::npos);
    EXPECT_EQ(fake().requests().size(), 0);
    // The refused start must leave the holder's lock alone; otherwise a third start could run
    // beside the first instance.
    EXPECT_TRUE(first.isHeld());

    // Once the first one ends, a new start runs.
    first.release();
    // An empty scenario returns without quitting the program, and run() reports that with
    // kScenarioDidNotQuit. Here it proves that the event loop was reached, which a refused start's
    // 0 would not.
    EXPECT_EQ(run([](Sdk&) {}), kScenarioDidNotQuit);
    // The journal still holds the refused run's entry, so a count of one also says that only the
    // second run showed the window.
    EXPECT_EQ(journalCount("ui.showLoginWindow"), 1);
}

// Something other than a file at the lock's place: no instance can tell
// whether another runs, so the program says so and ends with its own code,
// and it never follows, fills or replaces what is there.
TEST_F(ApplicationTest, AFolderOrALinkAtTheLocksPlaceStopsTheStartWithItsTip)
{
    // A folder of its own for what the links point at, apart from the lock's, so that the checks
    // after each run can tell whether a link was followed.
    testsupport::TempDir elsewhere;
    const std::string target = elsewhere.file("target");
    testsupport::writeFile(target, "not ours");
    std::filesystem::create_directory(elsewhere.file("folder"));
    const std::string lock = lockFile().toStdString();
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(lock); }},
        {"a link to a file", [&] { std::filesystem::create_symlink(target, lock); }},
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink(elsewhere.file("folder"), lock); }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere.file("missing"), lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJournal::instance().clear();
        // The folder of the lock may not exist before the first row, and neither create_directory
        // nor create_symlink makes missing parents. On later rows this does nothing.
        std::filesystem::create_directories(std::filesystem::path(lock).parent_path());
        c.place();
        const size_t logStart = shelltest::applicationLog().size();
        bool scenarioRan = false;
        EXPECT_EQ(run([&](Sdk&) { scenarioRan = true; }), shell::tuning::kStartRefusedExitCode);
        // Keeps this refusal apart from the one for a second instance, which ends with 0.
        EXPECT_NE(shell::tuning::kStartRefusedExitCode, 0);
        EXPECT_FALSE(scenarioRan) << "no event loop runs";
        // "the program cannot start: %1 is not a file, please remove it", translated.
        EXPECT_EQ(journal(), std::vector<std::string>{"ui.showSingleInstanceTip \u7a0b\u5e8f\u65e0\u6cd5\u542f\u52a8\uff1a"
                                                      + lock + " \u4e0d\u662f\u666e\u901a\u6587\u4ef6\uff0c\u8bf7\u5c06\u5176\u5220\u9664"});
        // The log names the problem in English with the lock's path, while the tip above is
        // translated. Both have to name the same path.
        const std::string log = shelltest::applicationLog().substr(logStart);
        EXPECT_NE(log.find(":error mainEntry single instance error: " + lock + " is not a file"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Application::start"), std::string::npos);
        EXPECT_EQ(fake().requests().size(), 0);
        // One check for each way a link could be followed: the target overwritten, the missing
        // file created through the dangling link, or a lock file made inside the linked folder.
        // They run on every row, so damage by one row is seen at once.
        EXPECT_EQ(testsupport::readFile(target), "not ours");
        EXPECT_FALSE(std::filesystem::exists(elsewhere.file("missing")));
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.file("folder")));
        // Removes a link itself and not what it points at, and a folder only when it is empty. The
        // place must be free again for the next row and for the last run, which has to start.
        std::filesystem::remove(lock);
    }
    // Once it is gone, the program starts.
    EXPECT_EQ(run([](Sdk&) {}), kScenarioDidNotQuit);
    // The last row cleared the journal before its own refused start, so the one login window
    // counted here belongs to the run just made.
    EXPECT_EQ(journalCount("ui.showLoginWindow"), 1);
}

// A data folder that cannot be made (XDG_DATA_HOME names a file): the
// program says so with its tip and on the terminal, and ends with its own
// code, where it once ended with 0 and said nothing.
TEST_F(ApplicationTest, ADataFolderThatCannotBeMadeStopsTheStartWithItsTip)
{
    testsupport::TempDir home;
    // A plain file where the path needs a folder: making data/kx/zolive below it fails with
    // ENOTDIR whoever runs the test, whereas a folder without write permission would not stop
    // root.
    testsupport::writeFile(home.file("data"), "not a folder");
    const std::string folder = home.file("data/kx/zolive");
    // The lock file sits in the data folder that cannot be made, so the start fails before any
    // lock can be tried.
    options.instanceLockFile = QString::fromStdString(folder + "/velvaneapp.lock");
    FakeJournal::instance().clear();
    bool scenarioRan = false;
    StandardErrorCapture terminal(home.file("stderr"));
    const int exitCode = run([&](Sdk&) { scenarioRan = true; });
    // Puts the real stream back before the checks, so the captured text holds the run's output and
    // nothing the test writes later.
    terminal.restore();
    const std::string terminalText = terminal.text();
    EXPECT_EQ(exitCode, shell::tuning::kStartRefusedExitCode);
    EXPECT_FALSE(scenarioRan) << "no event loop runs";
    const char* text = "the program cannot start: its data folder %1 cannot be made or written (%2)";
    // The system's own wording for the error, in the encoding of the locale. It is computed here
    // rather than written out, because the wording can differ between systems.
    const QString problem = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // The tip names the folder and why, in the program's language.
    ASSERT_EQ(journal().size(), 1u);
    const std::string tip = journal().front();
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix without searching the rest.
    EXPECT_EQ(tip.rfind("ui.showSingleInstanceTip ", 0), 0u) << tip;
    EXPECT_NE(tip.find("程序无法启动：无法创建或写入数据文件夹 " + folder + "（"), std::string::npos) << tip;
    EXPECT_NE(tip.find(problem.toStdString()), std::string::npos) << tip;
    // The terminal gets the untranslated text with the program's name in front and a line end.
    // Both values go into one arg() call, which fills %1 and %2 in a single pass, so a percent
    // sign in the folder's path cannot be taken for a placeholder.
    EXPECT_NE(terminalText.find("velvaneapp: " + QString::fromLatin1(text).arg(QString::fromStdString(folder), problem)
                                                     .toStdString() + "\n"),
              std::string::npos)
        << terminalText;
    EXPECT_EQ(fake().requests().size(), 0);
}

// Qt's messages reach the log; debug ones the log alone, so the terminal
// (the handler before the application's) hears no line per request.
TEST_F(ApplicationTest, QtDebugMessagesGoToTheLogOnly)
{
    // Has to be installed before run(): it is then the handler the application finds in place, and
    // it stands for the terminal in the checks below.
    testsupport::QtMessageCapture terminal;
    const size_t logStart = shelltest::applicationLog().size();
    EXPECT_EQ(run([&](Sdk& sdk) {
                  // A request and its answer.
                  ASSERT_TRUE(settle(sdk));
                  // The answer arrives through the event loop, so its log line may not be there
                  // yet when settle() returns. Searching from logStart leaves out the same line
                  // from earlier tests.
                  ASSERT_TRUE(testsupport::waitFor(
                      [&] {
                          return shelltest::applicationLog().find(":debug HttpConnection::on_http_done", logStart)
                                 != std::string::npos;
                      },
                      shelltest::kWaitMs));
                  // Sent inside the scenario, while the application's handler is in place. It
                  // shows that warnings take both ways, to the log and to the terminal.
                  qWarning("ApplicationTest a warning for the terminal");
              }),
              kScenarioDidNotQuit);
    const std::string log = shelltest::applicationLog().substr(logStart);
    EXPECT_NE(log.find(":debug HttpConnectionPrivate::startRequest"), std::string::npos) << log;
    EXPECT_NE(log.find(":debug HttpConnection::on_http_done"), std::string::npos) << log;
    EXPECT_NE(log.find(":warning ApplicationTest a warning for the terminal"), std::string::npos) << log;
    // The bare class name covers both debug lines looked for above, as each contains it.
    EXPECT_FALSE(terminal.contains(QStringLiteral("HttpConnection"))) << terminal.messages().join('\n').toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("ApplicationTest a warning for the terminal")));

    // Once the application has gone, the handler before it is back.
    qDebug("ApplicationTest after the run");
    // This line and the next belong together: the same debug message now reaches the terminal and
    // no longer the log, the reverse of what happens during a run.
    EXPECT_TRUE(terminal.contains(QStringLiteral("ApplicationTest after the run")));
    EXPECT_EQ(shelltest::applicationLog().find("ApplicationTest after the run"), std::string::npos);
}

TEST_F(ApplicationTest, WithoutALoginWindowTheProgramEndsByItself)
{
    // With no function to make windows the program has no login window to show, and an exit code
    // of 0 instead of kScenarioDidNotQuit shows that it quit of its own accord.
    options.createWindows = nullptr;
    EXPECT_EQ(run([](Sdk&) {}), 0);
    EXPECT_NE(shelltest::applicationLog().find(":warning LoginLogic::start no login window"), std::string::npos);
}

TEST_F(ApplicationTest, LogsInByItselfExceptAfterALogout)
{
    struct Case {
        QStringList arguments;
        bool autoLogin;
    };
    // The option counts only as a whole argument, with its exact case, at any position. So
    // {"other", "-code:100"} stops the automatic login, while -code:1000, which merely begins with
    // it, and x-code:100, which merely contains it, do not.
    const Case cases[] = {
        {{}, true},
        {{"-code:100"}, false},
        {{"other", "-code:100"}, false},
        {{"-code:1000"}, true},  // another option, not the restart
        {{"-CODE:100"}, true},
        {{"x-code:100"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        FakeJournal::instance().clear();
        EXPECT_EQ(run([](Sdk&) {}, c.arguments), kScenarioDidNotQuit);
        // The order matters too: the window must be shown before the automatic login starts in it.
        std::vector<std::string> expected{"ui.showLoginWindow"};
        if (c.autoLogin)
            expected.push_back("ui.autoLogin");
        EXPECT_EQ(journalOf({"ui.showLoginWindow", "ui.autoLogin"}), expected);
    }
}

TEST_F(ApplicationTest, ClosingTheLoginWindowQuitsOnlyBeforeALogin)
{
    // Nobody is logged in yet, so closing the window means the user gives up, and the program ends
    // with 0.
    EXPECT_EQ(run([](Sdk& sdk) { sdk.loginLogic()->on_loginWindow_aboutToWindow(); }), 0);

    // After a login the window closes itself and the program goes on; closing
    // every window never ends it either. The run's own end is posted after
    // what the close posts, so a quit would come first.
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  QWidget window;
                  window.show();
                  window.close();
                  sdk.loginLogic()->on_loginWindow_aboutToWindow();
                  // Delivers what the closes have posted while the scenario is still running, so
                  // that an unwanted quit takes effect before the run's own end.
                  QCoreApplication::sendPostedEvents();
              }),
              kScenarioDidNotQuit);
}

TEST_F(ApplicationTest, FollowUpRequestsAndTheMainWindowComeOnceWithTheLogin)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  ASSERT_TRUE(waitForRequests(QStringLiteral("GiftClientApiController/getGiftVersionFlag"), 1));
                  // settle() sends a version request of its own: the follow-up's
                  // must have arrived first, or settle() would take it for its own.
                  ASSERT_TRUE(waitForRequests(QStringLiteral("ClientInfoApiController/upgrade"), 1));
                  // A later change of the login cache while logged in (a
                  // captcha reply, say) sends nothing again.
                  LoginCache again = sdk.dataCenter()->loginCache();
                  // Only this field of the copied cache changes, so the store reports a change
                  // while the user stays logged in as before.
                  again.captchaId = QStringLiteral("C-2");
                  sdk.dataCenter()->setLoginCache(again);
                  ASSERT_TRUE(settle(sdk));
              }),
              kScenarioDidNotQuit);
    // Counted after the run, so a repeated request sent at any time during the scenario is
    // included.
    EXPECT_EQ(requestsOf(kLoginAction).size(), 1);
    // Comparing with a one-element array checks the value and the number of requests at once: a
    // second request would make it [1001, 1001].
    EXPECT_EQ(fieldOf(kAnchorAction, "kxid"), QJsonArray{1001});
    EXPECT_EQ(fieldOf(QStringLiteral("GamePcApiController/list"), "offset"), QJsonArray{0});
    EXPECT_EQ(requestsOf(QStringLiteral("GiftClientApiController/getGiftVersionFlag")).size(), 1);
    // The follow-up's version request and settle()'s.
    EXPECT_EQ(requestsOf(QStringLiteral("ClientInfoApiController/upgrade")).size(), 2);
    EXPECT_EQ(journalCount("ui.showMainWindow"), 1);
}

TEST_F(ApplicationTest, TrayOpensTheLoginOrMainWindowAndItsMenuFollowsTheLogin)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  LoginLogic* login = sdk.loginLogic();
                  // Drops the entries of the start itself, such as the first showing of the login
                  // window, which would otherwise stand before the ones compared below.
                  FakeJournal::instance().clear();
                  login->on_trayActivated(QSystemTrayIcon::Context);
                  login->on_trayActivated(QSystemTrayIcon::DoubleClick);
                  login->on_trayActivated(QSystemTrayIcon::MiddleClick);
                  login->on_trayActivated(QSystemTrayIcon::Trigger);
                  // Four activations give two entries: Context opens the menu and Trigger the
                  // window, while DoubleClick and MiddleClick do nothing. A double click must not
                  // open the window a second time.
                  EXPECT_EQ(journal(), (std::vector<std::string>{
                                           "ui.popupTrayMenu :/layout/menu/maintraymenu_notlogin.xml",
                                           "ui.showLoginWindow"}));
                  logIn(sdk);
                  FakeJournal::instance().clear();
                  login->on_trayActivated(QSystemTrayIcon::Context);
                  login->on_trayActivated(QSystemTrayIcon::DoubleClick);
                  login->on_trayActivated(QSystemTrayIcon::Trigger);
                  login->on_about_triggered(false);
                  EXPECT_EQ(journal(), (std::vector<std::string>{
                                           "ui.popupTrayMenu :/layout/menu/maintraymenu_logined.xml",
                                           "ui.showMainWindow", "ui.showAboutWindow"}));
              }),
              kScenarioDidNotQuit);
}

// What a Chinese user reads: Qt's own file dialog (the picture layer's
// choice of a file) and the game list's first entry, through the
// translations the application installs.
TEST_F(ApplicationTest, QtsFileDialogAndTheGameListsFirstEntryAreInChinese)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  QFileDialog dialog;
                  // A native dialog would have neither the child widgets looked up below nor its
                  // texts from Qt's translations.
                  dialog.setOption(QFileDialog::DontUseNativeDialog);
                  dialog.setFileMode(QFileDialog::ExistingFiles);
                  // The names are the object names inside Qt's own dialog. The result is used
                  // without a null check, so they must match that dialog exactly.
                  const auto label = [&](const char* name) {
                      return dialog.findChild<QLabel*>(QLatin1String(name))->text();
                  };
                  const auto button = [&](QDialogButtonBox::StandardButton which) {
                      return dialog.findChild<QDialogButtonBox*>()->button(which)->text();
                  };
                  struct Case {
                      QString shown;
                      const char* chinese;
                  };
                  const Case cases[] = {
                      {label("lookInLabel"), "查找范围："},
                      {label("fileNameLabel"), "文件名称(&N)："},
                      {label("fileTypeLabel"), "文件类型："},
                      {button(QDialogButtonBox::Open), "打开(&O)"},
                      {button(QDialogButtonBox::Cancel), "取消"},
                  };
                  for (const Case& c : cases)
                      EXPECT_EQ(c.shown, QString::fromUtf8(c.chinese));

                  // Builds the list again while the translations are installed, so its first entry
                  // is made in the program's language.
                  sdk.dataCenter()->resetGameList();
                  ASSERT_FALSE(sdk.dataCenter()->gameList().isEmpty());
                  EXPECT_EQ(sdk.dataCenter()->gameList().front().gameName, QStringLiteral("其他"));
              }),
              kScenarioDidNotQuit);
}

// The tray's menus are connected by name: every action must have its slot.
TEST_F(ApplicationTest, TrayMenusAndIconsAreInTheResources)
{
    struct Case {
        const char* file;
        QStringList actions;
    };
    const Case cases[] = {
        {":/layout/menu/maintraymenu_logined.xml", {"openHostshell", "", "about", "logout", "quit"}},
        {":/layout/menu/maintraymenu_notlogin.xml", {"openHostshell", "", "quit"}},
    };
    EXPECT_EQ(run([&](Sdk& sdk) {
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.file);
                      QFile file(QLatin1String(c.file));
                      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                      QXmlStreamReader xml(&file);
                      QStringList actions;
                      // readNextStartElement returns false at an end tag, so continuing on ui and
                      // ActionGroup steps into them, and the loop ends with the end tag after the
                      // last action.
                      while (xml.readNextStartElement()) {
                          if (xml.name() == QLatin1String("ui") || xml.name() == QLatin1String("ActionGroup"))
                              continue;
                          // An element without an objectName adds an empty string, so its place in
                          // the menu is compared as well.
                          actions.append(xml.attributes().value("objectName").toString());
                          // For the action quit this gives on_quit_triggered(bool), the form in
                          // which Qt looks up a slot when connecting by name. indexOfSlot answers
                          // -1 when there is none.
                          const QByteArray slot = "on_" + actions.back().toLatin1() + "_triggered(bool)";
                          if (xml.name() == QLatin1String("Action")) {
                              EXPECT_GE(sdk.loginLogic()->metaObject()->indexOfSlot(slot.constData()), 0) << slot.constData();
                          }
                          // Moves past the element's end tag. Without it the next read would meet
                          // that tag, return false and end the loop after the first action.
                          xml.skipCurrentElement();
                      }
                      EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
                      EXPECT_EQ(actions, c.actions);
                  }
                  for (const char* icon : {":/theme/app_icon_16.ico", ":/theme/app_icon_16_disable.ico"}) {
                      const QImage image{QString::fromLatin1(icon)};
                      // An image that cannot be loaded has the size 0 x 0, so this also catches a
                      // missing or unreadable resource.
                      EXPECT_EQ(image.size(), QSize(16, 16)) << icon;
                  }
              }),
              kScenarioDidNotQuit);
}
