// The login window in the running application (offscreen), against the
// fake platform: what it refuses before sending anything, what each reply
// code shows, the verify-code row and the window's heights, the remembered
// ticket, and a reply that comes after the window gave up on it.
#include "shellfixture.h"

#include "loginwindowex.h"
#include "sdk.h"

#include "accountinfomanager.h"
#include "datacenter.h"

#include "accountlistviewitem.h"
#include "pubfunc.h"
#include "qtwait.h"
#include "uicomboboxlistwindow.h"
#include "uicheckboxcontrol.h"
#include "uicomboboxcontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"

#include <QBuffer>
#include <cstdio>
#include <QGraphicsScene>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;

namespace {

// Names of the two login requests. The tests use them to set the fake platform's replies and to
// count what was sent, so a password login and a ticket login can be told apart.
const QString kPasswordLogin = QStringLiteral("LoginApiAction/getUserLoginInfo");
const QString kTicketLogin = QStringLiteral("LoginApiAction/getUserInfoByTicket");

// Expected texts go through the window's own translation context, so they match whatever language
// is loaded. The source text has to match letter for letter, even the leading space in " passport
// or password error": an unknown text comes back untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("LoginWindowEx", text);
}

// Records the addresses the program hands the desktop to open, for as long
// as it lives, in place of opening them.
class UrlOpenRecorder : public QObject {
    Q_OBJECT
public:
    // Keeps a reference to the caller's list, so the list must outlive the recorder. The handler
    // slot is given to Qt by its name, which is why the class needs Q_OBJECT and the moc include
    // at the end of the file.
    explicit UrlOpenRecorder(QStringList& opened) : m_opened(opened)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // The handlers are registered for the whole process. Giving both schemes back here keeps a
    // later test from having its addresses taken by this object.
    ~UrlOpenRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

public slots:
    // Called by QDesktopServices through the name "open"; renaming it means changing both
    // registrations in the constructor as well.
    void open(const QUrl& url) { m_opened << url.toString(); }

private:
    QStringList& m_opened;
};

// Makes a one-coloured PNG and returns it as base64 text, the form in which a JSON reply can carry
// it. Its 60 x 24 pixels are the size sent, not the size shown: the window is expected to show 100
// x 40.
QString captchaPng()
{
    QImage image(60, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved; the PNG then lands in bytes,
    // which must be alive as long as the buffer.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Drives the login window as a user would and reads back what it shows. The helpers look their
// controls up anew on each call, because the window goes away after a successful login. Those that
// read or change a control use the pointer unchecked, so call them only while the window is open.
class LoginWindowTest : public ShellFixture {
protected:
    // It does not matter if there is no account file to remove, as the result is ignored. Tests
    // that need remembered accounts must save them after this has run.
    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
        // Every test starts without remembered accounts.
        std::remove(QString::fromStdWString(pubfunc::getAccountInfoFileName()).toStdString().c_str());
    }

    // Null when no login window exists; the tests wait for that null to see that a login has
    // closed it.
    LoginWindowEx* window() { return topLevel<LoginWindowEx>(); }
    // Finds a child by its object name and its type together. A misspelt name, another control
    // class or a missing window all give null.
    template <class Control>
    Control* control(const char* name)
    {
        LoginWindowEx* login = window();
        return login ? login->findChild<Control*>(QLatin1String(name)) : nullptr;
    }
    // Goes through the control to the real QLineEdit inside it, so that key events and text limits
    // act as they do for a user.
    QLineEdit* accountEdit() { return control<UIComboBoxControl>("passportComboBox")->realLineEdit()->realWidget(); }
    QLineEdit* passwordEdit() { return control<UILineEditControl>("passwordLineEdit")->realWidget(); }

    // Replaces what the box holds, as typing does.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        // Selecting all and deleting empties the box by keys, and the text then arrives one
        // character at a time. The window therefore sees each step: typing "first2" passes through
        // "first", which may be a remembered name.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // The account goes first, because a new name empties the password box; in the other order the
    // typed password could be lost.
    void fill(const QString& account, const QString& password)
    {
        typeInto(accountEdit(), account);
        typeInto(passwordEdit(), password);
    }
    // Sets the state on the control without a mouse click. The window still reacts to it: ticking
    // automatic login is expected to tick "remember password" too.
    void check(const char* box, bool on)
    {
        control<UICheckBoxControl>(box)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    bool checked(const char* box) { return control<UICheckBoxControl>(box)->checkState() == Qt::Checked; }
    // The error row's text, empty while it is hidden.
    QString shownError()
    {
        // The label may still hold an old text while its row is hidden, so visibility decides
        // whether there is an error.
        if (!control<UIControl>("errorFrameControl")->isVisible())
            return QString();
        return control<UILabelControl>("errorLabelControl")->text();
    }
    bool codeRowShown() { return control<UIControl>("codeControl")->isVisible(); }
    int windowHeight() { return window()->height(); }
    // The key goes to the window itself, not to one of the boxes, so it works wherever the focus
    // is.
    void pressReturn() { QTest::keyClick(window(), Qt::Key_Return); }

    // Puts a login answer straight into the data center, with no request or reply involved. The
    // window follows the change during the call, so callers check what it shows at once, without
    // waiting. Without withCaptcha the id and the picture stay as LoginCache makes them.
    void setLoginCache(Sdk& sdk, const QString& code, int permitType = 0, bool withCaptcha = false)
    {
        LoginCache cache;
        cache.errorCode = code;
        cache.permitType = permitType;
        if (withCaptcha) {
            cache.captchaId = QStringLiteral("C-7");
            cache.captchaImage = QImage(60, 24, QImage::Format_RGB32);
            cache.captchaImage.fill(Qt::darkCyan);
        }
        sdk.dataCenter()->setLoginCache(cache);
    }
};

} // namespace

// Each pair is typed and sent with Return, and must be refused by the window itself: the error row
// appears, the input page stays, and the platform has received no password login by the end.
TEST_F(LoginWindowTest, RefusesBadInputWithItsTextAndSendsNothing)
{
    struct Case {
        QString account;
        QString password;
        const char* error;
    };
    // One fault per pair, except "-1" with "12": both are refused, so the text shown tells which
    // check comes first. "12345" shows that five characters are too few for a password, while the
    // nine of "pw-123456" pass.
    const Case cases[] = {
        {"", "pw-123456", "please input your name"},
        {"anchor", "", "please input your password"},
        {"0", "pw-123456", "passport length invalid"},
        // The account is checked before the password's length.
        {"-1", "12", "passport length invalid"},
        {"1", "pw-123456", "passport length invalid"},
        {"anchor", "12345", "password length invalid"},
    };
    // run() starts the program and hands the scenario its Sdk. kScenarioDidNotQuit is the result
    // when the scenario ends with the program still running; a scenario that quits the program
    // gives another value.
    EXPECT_EQ(run([&](Sdk& sdk) {
                  // A failed ASSERT leaves just this lambda. The checks after run() are still
                  // carried out, so they may report follow-up failures.
                  ASSERT_NE(window(), nullptr);
                  // 348 is the height with both optional rows hidden. The error row adds 18,
                  // giving 366, and the verify-code row another 48, giving 414.
                  EXPECT_EQ(windowHeight(), 348);
                  // The keypad's Enter is not the Return key: nothing starts.
                  QTest::keyClick(window(), Qt::Key_Enter, Qt::KeypadModifier);
                  EXPECT_EQ(shownError(), QString());
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.account.toStdString() + " / " + c.password.toStdString());
                      fill(c.account, c.password);
                      pressReturn();
                      EXPECT_EQ(shownError(), tr(c.error));
                      EXPECT_EQ(windowHeight(), 366);
                      // Page 0 holds the input boxes; page 1 is the one shown while a login is
                      // pending.
                      EXPECT_EQ(window()->currentPage(), 0);
                  }
                  // The boxes take no more than the limits: 30 and 20.
                  fill(QString(40, QLatin1Char('a')), QString(25, QLatin1Char('p')));
                  EXPECT_EQ(accountEdit()->text().size(), 30);
                  EXPECT_EQ(passwordEdit()->text().size(), 20);
                  EXPECT_EQ(passwordEdit()->echoMode(), QLineEdit::Password);
                  // Lets the program settle first, so that the count of zero below is not taken
                  // right after the last key press.
                  ASSERT_TRUE(settle(sdk));
              }),
              kScenarioDidNotQuit);
    EXPECT_EQ(requestsOf(kPasswordLogin).size(), 0);
}

// Feeds the window one answer after another through the data center and compares the text, the
// verify-code row, the password box and the height. At the end a real login is sent, to see that
// the verify code goes with it.
TEST_F(LoginWindowTest, ShowsEachReplyCodeAndTheVerifyCodeRow)
{
    struct Case {
        const char* code;
        int permitType;
        bool withCaptcha;
        const char* error;  // its text, with the argument when it has one
        QString argument;
        bool codeRow;
        bool passwordKept;
        int height;
    };
    // The same code can give different results. "52000" opens the code row only when a picture
    // came with it, so the height is 414 in one case and 366 in the other. For "52003" permitType
    // picks the text: 1 to 5 have their own, and 6 falls to the general one with the number in it.
    // "8222107" is the one case here that empties the password box.
    const Case cases[] = {
        {"52000", 0, true, "please input verify code", {}, true, true, 414},
        {"52000", 0, false, "please input verify code", {}, false, true, 366},
        {"50058", 0, true, "verify code is wrong", {}, true, true, 414},
        {"52003", 1, false, "over due locked error", {}, false, true, 366},
        {"52003", 2, false, "black list locked error", {}, false, true, 366},
        {"52003", 3, false, "system locked error", {}, false, true, 366},
        {"52003", 4, false, "safety locked error", {}, false, true, 366},
        {"52003", 5, false, "user locked error", {}, false, true, 366},
        {"52003", 6, false, "locked error, error code:%1", "6", false, true, 366},
        {"50065", 0, false, " passport or password error", {}, false, true, 366},
        {"8222108", 0, false, "login in time out ,please try again", {}, false, true, 366},
        // Sent nowhere: no usable test endpoint.
        {"8222109", 0, false, "the test server in config.ini is not usable", {}, false, true, 366},
        // A login reply without a status.
        {"8222107", 0, false, "login failed, error code :%1", "8222107", false, false, 366},
    };
    EXPECT_EQ(run([&](Sdk& sdk) {
                  ASSERT_NE(window(), nullptr);
                  for (const Case& c : cases) {
                      SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.permitType));
                      // A new account name hides both rows again.
                      fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                      // Shows that typing the name has hidden what the round before opened;
                      // otherwise a leftover row could pass for this round's result.
                      ASSERT_EQ(windowHeight(), 348);
                      setLoginCache(sdk, QLatin1String(c.code), c.permitType, c.withCaptcha);
                      // The argument is filled in only where the text has a %1, as Qt prints a
                      // warning when arg() finds no place for its value.
                      const QString error = c.argument.isEmpty() ? tr(c.error) : tr(c.error).arg(c.argument);
                      EXPECT_EQ(shownError(), error);
                      EXPECT_EQ(codeRowShown(), c.codeRow);
                      // The picture must be there exactly when the row is. This also catches a
                      // picture left over from an earlier answer.
                      EXPECT_EQ(!control<UIImageControl>("verifyCodeImageControl")->pixmap().isNull(), c.codeRow);
                      EXPECT_EQ(passwordEdit()->text(), c.passwordKept ? QStringLiteral("pw-123456") : QString());
                      EXPECT_EQ(windowHeight(), c.height);
                      // Ends the round with another name in the box, so that "anchor" in the next
                      // round is a change of account again.
                      typeInto(accountEdit(), QStringLiteral("someone else"));
                  }

                  // With the platform's verify code shown, the code must be given.
                  fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                  // The same answer as in the first case, with id "C-7". Return is then refused by
                  // the window because the code box is empty, and goes through once "x7k2" has
                  // been typed.
                  setLoginCache(sdk, QStringLiteral("52000"), 0, true);
                  pressReturn();
                  EXPECT_EQ(shownError(), tr("verify code can not be empty"));
                  typeInto(control<UILineEditControl>("codeLineEdit")->realWidget(), QStringLiteral("x7k2"));
                  pressReturn();
                  EXPECT_EQ(window()->currentPage(), 1);
                  // The request must have reached the fake platform before the scenario ends,
                  // because its fields are read after run().
                  ASSERT_TRUE(waitForRequests(kPasswordLogin, 1));
              }),
              kScenarioDidNotQuit);
    // The id was never typed: it has to travel from the login cache into the request, next to the
    // code from the box.
    const QJsonObject sent = requestsOf(kPasswordLogin)[0].toObject().value("data").toObject();
    EXPECT_EQ(sent.value("captchaId").toString(), QStringLiteral("C-7"));
    EXPECT_EQ(sent.value("captchaCode").toString(), QStringLiteral("x7k2"));
}

// While testing, a register or password page of an account server that
// config.ini does not name usably is opened nowhere, and the window says why.
TEST_F(LoginWindowTest, AnUnusableTestAccountServerOpensNoPage)
{
    // Port 99999 is above 65535, the highest there is, so neither address can be used. The value
    // must be set before run() starts the program.
    useEndpointValue("url_accountlogin", "127.0.0.1:99999|127.0.0.1:99999", true);
    // Declared before the recorder, so it is destroyed after it.
    QStringList opened;
    UrlOpenRecorder recorder(opened);
    EXPECT_EQ(run([&](Sdk&) {
                  ASSERT_NE(window(), nullptr);
                  window()->on_registLabel_clicked();
                  EXPECT_EQ(shownError(), tr("the test server in config.ini is not usable"));
                  // The comparison through tr() would also hold if the translation were missing,
                  // since both sides would then be the source text. This one pins the Chinese
                  // wording.
                  EXPECT_EQ(shownError(), QStringLiteral("config.ini 中的测试服务器地址无效"));
              }),
              kScenarioDidNotQuit);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

// The whole way of a verify code: a login is answered with a picture, the picture is exchanged for
// a new one, and the second login has to carry the id of the new one.
TEST_F(LoginWindowTest, TheVerifyCodeComesFromThePlatformAndCanBeRenewed)
{
    // "times" 1 limits this answer to the first login. The second one gets the fake platform's
    // usual reply, which logs in.
    ASSERT_TRUE(fake().setReply(kPasswordLogin,
                                {{"times", 1},
                                 {"data", QJsonObject{{"status", "52000"},
                                                      {"data", QJsonObject{{"captcha_id", "C-3"},
                                                                           {"captcha_image", captchaPng()}}}}}}));
    EXPECT_EQ(run([&](Sdk& sdk) {
                  fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                  pressReturn();
                  ASSERT_TRUE(waitFor([&] { return codeRowShown(); }, kWaitMs));
                  EXPECT_EQ(shownError(), tr("please input verify code"));
                  // The picture was sent with 60 x 24 pixels, so this size comes from the window's
                  // scaling.
                  EXPECT_EQ(control<UIImageControl>("verifyCodeImageControl")->pixmap().size(), QSize(100, 40));
                  EXPECT_EQ(windowHeight(), 414);
                  // "change one": a new picture for the same row.
                  window()->on_switchCodelabel_clicked();
                  // The row is already visible, so its visibility says nothing about the renewal.
                  // The change of the id from "C-3" to the fake platform's "C-1" does.
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->loginCache().captchaId == "C-1"; }, kWaitMs));
                  EXPECT_TRUE(codeRowShown());
                  typeInto(control<UILineEditControl>("codeLineEdit")->realWidget(), QStringLiteral("ab12"));
                  pressReturn();
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
              }),
              kScenarioDidNotQuit);
    const QJsonArray logins = requestsOf(kPasswordLogin);
    ASSERT_EQ(logins.size(), 2);
    // The second login must name the renewed picture; "C-3" here would mean the id of the replaced
    // one was kept.
    EXPECT_EQ(logins[1].toObject().value("data").toObject().value("captchaId").toString(), QStringLiteral("C-1"));
}

// Three program runs share one account file: the first leaves a ticket, the second starts as after
// a logout, and the third logs in by itself. The fake platform's request counts also go on from
// run to run.
TEST_F(LoginWindowTest, RemembersTheTicketNotThePasswordAndLogsInWithIt)
{
    // First start: a password login that is remembered, with automatic login.
    EXPECT_EQ(run([&](Sdk& sdk) {
                  fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                  // Ticked after the typing, because a new account name clears both boxes.
                  check("autoLoginCheckBox", true);
                  EXPECT_TRUE(checked("rememberPasswordCheckBox")) << "auto login remembers the ticket";
                  // The check timer stops with the answer, not only on failure.
                  bool timerStopped = false;
                  // The timer is looked at inside the signal, since the window closes soon after a
                  // successful login and could not be asked later.
                  QObject::connect(sdk.dataCenter(), &DataCenter::sigLoginCacheChanged, [&] {
                      if (sdk.dataCenter()->isLogined() && window())
                          timerStopped = !window()->isCheckTimerActive();
                  });
                  pressReturn();
                  EXPECT_TRUE(window()->isCheckTimerActive());
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
                  EXPECT_TRUE(timerStopped);
                  EXPECT_TRUE(waitFor([&] { return window() == nullptr; }, kWaitMs)) << "the window closes";
              }),
              kScenarioDidNotQuit);
    {
        // A manager of the test's own, created after the program has ended, reads what was left on
        // disk. The block ends its life before the next run starts.
        AccountInfoManager accounts;
        const AccountInfo saved = accounts.currentAccountInfo();
        EXPECT_EQ(saved.account, QStringLiteral("anchor"));
        EXPECT_EQ(saved.serviceTicket, QStringLiteral("ST-1"));
        EXPECT_TRUE(saved.rememberPassword);
        EXPECT_TRUE(saved.autoLogin);
    }
    const std::string accountFile =
        testsupport::readFile(QString::fromStdWString(pubfunc::getAccountInfoFileName()).toStdString());
    EXPECT_EQ(accountFile.find("pw-123456"), std::string::npos) << "the password is never stored";

    // After a logout: the remembered ticket in the box, no login by itself;
    // the login sends the ticket.
    EXPECT_EQ(run(
                  [&](Sdk& sdk) {
                      ASSERT_NE(window(), nullptr);
                      EXPECT_EQ(accountEdit()->text(), QStringLiteral("anchor"));
                      EXPECT_TRUE(window()->isTicketMode());
                      // The box shows eight characters, while the password typed in the first run
                      // had nine: it is a placeholder, not the password.
                      EXPECT_EQ(passwordEdit()->text().size(), 8);
                      EXPECT_TRUE(checked("autoLoginCheckBox"));
                      ASSERT_TRUE(settle(sdk));
                      // Automatic login is still ticked, yet nothing may be sent. The count is
                      // taken after settle() and before Return is pressed.
                      EXPECT_EQ(requestsOf(kTicketLogin).size(), 0);
                      pressReturn();
                      ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
                  },
                  {"-code:100"}),
              kScenarioDidNotQuit);
    // One ticket login from this run, while the single password login is still the one from the
    // first run.
    ASSERT_EQ(requestsOf(kTicketLogin).size(), 1);
    // fieldOf() collects the field from the recorded requests into an array, so this checks the
    // value and the number of requests together.
    EXPECT_EQ(fieldOf(kTicketLogin, "ticket"), QJsonArray{"ST-1"});
    EXPECT_EQ(requestsOf(kPasswordLogin).size(), 1);

    // A normal start logs in by itself; a login without a ticket back then
    // remembers neither option.
    ASSERT_TRUE(fake().setReply(kTicketLogin, {{"data", QJsonObject{{"status", "20000"},
                                                                     {"data", QJsonObject{{"uid", 1001}}}}}}));
    // The scenario does nothing but wait: the login must come from the saved automatic login
    // alone.
    EXPECT_EQ(run([&](Sdk& sdk) { ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs)); }),
              kScenarioDidNotQuit);
    // The second run's ticket login plus this one.
    EXPECT_EQ(requestsOf(kTicketLogin).size(), 2);
    {
        AccountInfoManager accounts;
        const AccountInfo saved = accounts.currentAccountInfo();
        // The old "ST-1" must not survive a successful login whose answer brought no ticket; the
        // two options go with it.
        EXPECT_TRUE(saved.serviceTicket.isEmpty());
        EXPECT_FALSE(saved.rememberPassword);
        EXPECT_FALSE(saved.autoLogin);
    }
}

// With neither "remember password" nor "auto login" the platform's ticket
// is not kept, in memory or in the file: only the name is remembered.
TEST_F(LoginWindowTest, ALoginThatRemembersNothingStoresNoTicket)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                  // Both boxes are cleared explicitly, so the test does not depend on how the
                  // window presets them.
                  check("rememberPasswordCheckBox", false);
                  check("autoLoginCheckBox", false);
                  pressReturn();
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
                  EXPECT_TRUE(waitFor([&] { return window() == nullptr; }, kWaitMs));
              }),
              kScenarioDidNotQuit);
    const std::string accountFile =
        testsupport::readFile(QString::fromStdWString(pubfunc::getAccountInfoFileName()).toStdString());
    // The stored entry has an empty ticket between the first two separators, followed by a 0 for
    // each of the two options.
    EXPECT_NE(accountFile.find("user_anchor=anchor[Account][Account]0[Account]0"), std::string::npos) << accountFile;
    EXPECT_EQ(accountFile.find("kxprotect"), std::string::npos) << accountFile;
    AccountInfoManager accounts;
    const AccountInfo saved = accounts.currentAccountInfo();
    EXPECT_EQ(saved.account, QStringLiteral("anchor"));
    EXPECT_TRUE(saved.serviceTicket.isEmpty());
    EXPECT_FALSE(saved.rememberPassword);
}

// Two runs with one remembered account: in the first the placeholder is edited and sent as a
// password, in the second the account name is changed and then typed again.
TEST_F(LoginWindowTest, AnyEditOfThePasswordEndsTicketModeAndANewNameClearsTheBoxes)
{
    {
        AccountInfoManager accounts;
        // The values are name, ticket, "remember password" and automatic login. With the last one
        // false the program does not log in by itself, and the window stays open for the test.
        ASSERT_TRUE(accounts.saveAccount({QStringLiteral("anchor"), QStringLiteral("ST-9"), true, false}));
    }
    EXPECT_EQ(run([&](Sdk& sdk) {
                  ASSERT_TRUE(window()->isTicketMode());
                  // Taken before the edit, as the request is expected to carry exactly this text
                  // with "x" added.
                  const QString placeholder = passwordEdit()->text();
                  // One more character: what the box holds is a typed password now.
                  QTest::keyClicks(passwordEdit(), QStringLiteral("x"));
                  EXPECT_FALSE(window()->isTicketMode());
                  pressReturn();
                  ASSERT_TRUE(waitForRequests(kPasswordLogin, 1));
                  // Once edited, the box is sent as it stands. The window does not try to tell
                  // placeholder characters from typed ones.
                  EXPECT_EQ(fieldOf(kPasswordLogin, "password"), QJsonArray{placeholder + "x"});
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
              }),
              kScenarioDidNotQuit);
    EXPECT_EQ(requestsOf(kTicketLogin).size(), 0);

    // The account is still remembered with a ticket after the first run, so the window opens in
    // ticket mode again.
    EXPECT_EQ(run([&](Sdk&) {
                  ASSERT_TRUE(window()->isTicketMode());
                  EXPECT_TRUE(checked("rememberPasswordCheckBox"));
                  typeInto(accountEdit(), QStringLiteral("newcomer"));
                  EXPECT_TRUE(passwordEdit()->text().isEmpty());
                  EXPECT_FALSE(window()->isTicketMode());
                  EXPECT_FALSE(checked("rememberPasswordCheckBox"));
                  EXPECT_FALSE(checked("autoLoginCheckBox"));
                  // The remembered name again: its ticket comes back.
                  typeInto(accountEdit(), QStringLiteral("anchor"));
                  EXPECT_TRUE(window()->isTicketMode());
              }),
              kScenarioDidNotQuit);
}

// Covers the gap between giving up and the answer: the window has gone back to its input page when
// the reply comes in, and the reply must neither log in nor change the error shown.
TEST_F(LoginWindowTest, ALoginTooSlowToAnswerFailsAndItsLateReplyChangesNothing)
{
    // The reply is held back for 1500 ms, once. That is long enough for the steps below to happen
    // first, and short enough to wait for.
    ASSERT_TRUE(fake().setReply(kPasswordLogin, {{"delay_ms", 1500}, {"times", 1}}));
    EXPECT_EQ(run([&](Sdk& sdk) {
                  fill(QStringLiteral("anchor"), QStringLiteral("pw-123456"));
                  pressReturn();
                  EXPECT_EQ(window()->currentPage(), 1);
                  EXPECT_TRUE(sdk.dataCenter()->isLogining());
                  ASSERT_TRUE(window()->isCheckTimerActive());
                  // The check timer's 6000 ms are over.
                  const size_t logStart = shelltest::applicationLog().size();
                  // Calling the timer's slot directly stands for its running out, without spending
                  // six seconds on it.
                  window()->on_checkLogin_timeout();
                  EXPECT_EQ(window()->currentPage(), 0);
                  EXPECT_EQ(shownError(), tr("login in time out ,please try again"));
                  EXPECT_FALSE(sdk.dataCenter()->isLogining());
                  // The late reply has to have arrived before the checks below mean anything.
                  // Searching from logStart on ignores the same message from earlier in the log.
                  ASSERT_TRUE(waitFor([&] {
                      return shelltest::applicationLog().find("no login is pending: the reply is dropped", logStart) !=
                             std::string::npos;
                  }, kWaitMs));
                  EXPECT_FALSE(sdk.dataCenter()->isLogined());
                  EXPECT_EQ(shownError(), tr("login in time out ,please try again"));
                  EXPECT_EQ(topLevel<UIWindow>(), window()) << "no main window";
              }),
              kScenarioDidNotQuit);
}

// Works on the account list itself: a remembered name that is only the beginning of the typed one,
// and the delete button in the open list.
TEST_F(LoginWindowTest, TypingPastANameAndDeletingAnAccount)
{
    {
        AccountInfoManager accounts;
        ASSERT_TRUE(accounts.saveAccount({QStringLiteral("first"), QStringLiteral("ST-1"), true, false}));
        // Saved last, so this is the account the box shows at the start. It has no ticket and
        // neither option.
        ASSERT_TRUE(accounts.saveAccount({QStringLiteral("second"), QString(), false, false}));
    }
    EXPECT_EQ(run([&](Sdk&) {
                  UIComboBoxControl* box = control<UIComboBoxControl>("passportComboBox");
                  ASSERT_EQ(box->model()->rowCount(), 2);
                  EXPECT_EQ(accountEdit()->text(), QStringLiteral("second"));
                  // Typing on past a remembered name: the name chosen on the
                  // way leaves the cursor where the typing is.
                  typeInto(accountEdit(), QStringLiteral("first2"));
                  EXPECT_EQ(accountEdit()->text(), QStringLiteral("first2"));
                  // "first" has a ticket and is passed on the way to "first2"; nothing of it may
                  // stay in force for the longer name.
                  EXPECT_FALSE(window()->isTicketMode());
                  // The row's delete button in the open list.
                  box->on_dropDownList_toggle();
                  AccountListViewItem* row = nullptr;
                  ASSERT_TRUE(waitFor([&] {
                      // The rows are graphics items in the list window's scene. They are looked
                      // for repeatedly until one shows "second"; a row without a model item yet is
                      // passed over.
                      for (QGraphicsItem* item : box->listWindow()->scene()->items()) {
                          auto* found = qobject_cast<AccountListViewItem*>(item->toGraphicsObject());
                          if (found && found->modelItem() && found->modelItem()->text() == "second")
                              row = found;
                      }
                      return row != nullptr;
                  }, kWaitMs));
                  row->on_deleteButton_clicked();
                  // The row may leave the model some time after the click, so this waits for it.
                  // The row pointer is not used again after the deletion.
                  ASSERT_TRUE(waitFor([&] { return box->model()->rowCount() == 1; }, kWaitMs));
                  EXPECT_FALSE(box->listWindow()->isVisible());
                  EXPECT_EQ(box->model()->item(0)->text(), QStringLiteral("first"));
              }),
              kScenarioDidNotQuit);
    // The deletion must have reached the file too, not just the open list, so the accounts are
    // read anew after the program has ended.
    AccountInfoManager accounts;
    ASSERT_EQ(accounts.accountList().size(), 1);
    EXPECT_EQ(accounts.accountList().front().account, QStringLiteral("first"));
}

#include "loginwindow_test.moc"
