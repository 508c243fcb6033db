// The session layer against the fake platform: the login road from the
// password to the chat and back out, the login replies and their pending
// checks, list paging, the anchor information and its retry, the chat
// dispatch over every way frames can arrive, and the replies of every other
// request.

#include "sessionfixture.h"

#include "endpointsettings.h"
#include "listpager.h"
#include "protocoltuning.h"
#include "tcpconnection.h"

#include "qtwait.h"

#include <QJsonDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

using namespace sessiontest;
using testsupport::waitFor;

// These action paths serve two purposes: setReply scripts the platform's answer under them, and
// requestsOf looks up what the platform received under them. A path that differs from the one the
// client sends would leave the scripted reply unused and the request list empty.
const QString kPasswordLogin = QStringLiteral("LoginApiAction/getUserLoginInfo");
const QString kTicketLogin = QStringLiteral("LoginApiAction/getUserInfoByTicket");
const QString kCaptcha = QStringLiteral("LoginApiAction/getCaptchaInfo");
const QString kAnchorInfo = QStringLiteral("AnchorPcApiController/getAnchorInfo");
const QString kGameList = QStringLiteral("GamePcApiController/list");
const QString kBanList = QStringLiteral("BlackListPcApiAction/list");

// A missing or non-object "data" gives an empty object rather than an error, so a check on a field
// of a malformed record fails on a default value such as 0 or an empty string.
QJsonObject dataOf(const QJsonValue& record) { return record.toObject().value("data").toObject(); }

QString errorsOf(const QJsonValue& record)
{
    // The text is streamed after the "ok" checks, so a failing test prints what the platform
    // objected to in the recorded request or frame.
    return QString::fromUtf8(QJsonDocument(record.toObject().value("errors").toArray()).toJson());
}

// Waits for the reply to a request sent after everything else: what a reply
// or a request before it would have caused (a further page, a follow-up
// request, a signal, a chat connection) has come by then. The request is the
// version offer, which no test here listens to, and no refusal a test
// scripts reaches.
void waitForALaterReply(ServerCommu& serverCommu)
{
    // The log position is taken before the request goes out. Without it, the search would find the
    // line of an earlier version reply and return at once, and the checks that nothing more was
    // sent would run too early.
    const size_t logStart = applicationLog().size();
    serverCommu.reqVersionInfo();
    EXPECT_TRUE(waitFor(
        [&] { return applicationLog().find("ServerEvent::S2C_VersionInfoResp", logStart) != std::string::npos; },
        kWaitMs));
}

// Waits until the log, after `logStart`, holds `text`.
bool waitForLog(const std::string& text, size_t logStart)
{
    // Callers take `logStart` before the action that is to write the line, so that the same text
    // from an earlier step does not count. The result is false when kWaitMs runs out, which lets
    // the caller choose between ASSERT and EXPECT.
    return waitFor([&] { return applicationLog().find(text, logStart) != std::string::npos; }, kWaitMs);
}

// One shape for the three chat signals, so that a single vector keeps the order in which they
// arrived across kinds. Fields that a signal does not fill keep their defaults: an online count
// leaves uid at 0 and text empty, and a chat line leaves number at 0.
struct ChatEvent {
    QString kind;
    quint32 uid = 0;
    QString text;
    quint32 number = 0;
};

using SessionTest = SessionFixture;

// Plays the part of the login logic. The handler on the login cache asks the follow-up requests,
// the anchor reply leads to the chat connection, and the chat login's acknowledgement sets the
// state the test waits for. Each stage is waited for before the next is checked, since the stages
// depend on one another.
TEST_F(SessionTest, PasswordLoginLeadsToTheChatAndTheLogoutLeavesAtShutdown)
{
    // What the login logic does once the login went through.
    QStringList storeEvents;
    // The connections are made before reqLogin, because the first cache change, to the pending
    // state, comes while that call is still running.
    QObject::connect(dataCenter.get(), &DataCenter::sigUserInfoChanged, [&] { storeEvents << "user"; });
    QObject::connect(dataCenter.get(), &DataCenter::sigLoginCacheChanged, [&] {
        storeEvents << QStringLiteral("login %1").arg(dataCenter->loginCache().loginState);
        // The signal also fires for the pending state 1. Asking at that point would send the
        // follow-ups without a known uid, so the handler goes on only in the logged-in state.
        if (!dataCenter->isLogined())
            return;
        serverCommu->reqAnchorInfo(dataCenter->userInfo().uid);
        serverCommu->reqVersionInfo();
        serverCommu->reqGameList();
        serverCommu->reqGiftVersionFlag();
    });
    std::vector<ChatEvent> chat;
    QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice,
                     [&](quint32 roomId, quint32 uid, const QString& nickname, const QString& content) {
                         EXPECT_EQ(roomId, 777u);
                         chat.push_back({"chat", uid, nickname + ": " + content});
                     });
    QObject::connect(serverEvent.get(), &ServerEvent::sigOnlineNumNotice,
                     [&](quint32 online) { chat.push_back({"online", 0, {}, online}); });
    QObject::connect(serverEvent.get(), &ServerEvent::sigGiftMessageNotice,
                     [&](quint32, quint32 uid, const QString& nickname, quint32 giftId, quint32 giftNum) {
                         // Packs both numbers of a gift into one field: gift 3 sent twice gives 3
                         // * 100 + 2 = 302, the value checked below. This stays unambiguous as
                         // long as the count is below 100.
                         chat.push_back({"gift", uid, nickname, giftId * 100 + giftNum});
                     });

    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-Secret-77"), QString(), QString());
    // The pending state is set before reqLogin returns. That is what makes it sound, here and in
    // the other tests, to wait for isLogining() to turn false: the wait cannot end before the
    // login has been answered.
    EXPECT_TRUE(dataCenter->isLogining());
    ASSERT_TRUE(waitFor([&] { return dataCenter->isLogined(); }, kWaitMs));
    // The user information has to be stored between the two login states, because the handler for
    // state 2 reads the uid to ask for the anchor. Only the first three events are compared, as
    // the anchor reply changes the user information again later.
    EXPECT_EQ(storeEvents.mid(0, 3), (QStringList{"login 1", "user", "login 2"}));
    EXPECT_EQ(dataCenter->userInfo().uid, 1001u);
    EXPECT_EQ(dataCenter->loginCache().serviceTicket, QStringLiteral("ST-1"));
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("20000"));

    const QJsonArray logins = requestsOf(kPasswordLogin);
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].toObject().value("ok").toBool()) << errorsOf(logins[0]).toStdString();
    EXPECT_EQ(dataOf(logins[0]).value("loginName").toString(), QStringLiteral("anchor"));
    EXPECT_EQ(dataOf(logins[0]).value("password").toString(), QStringLiteral("pw-Secret-77"));

    // The four follow-ups, then the anchor's room and its chat.
    for (const char* action : {"AnchorPcApiController/getAnchorInfo", "ClientInfoApiController/upgrade",
                               "GamePcApiController/list", "GiftClientApiController/getGiftVersionFlag"})
        ASSERT_TRUE(waitForRequests(QString::fromLatin1(action), 1)) << action;
    EXPECT_EQ(dataOf(requestsOf(kAnchorInfo)[0]).value("kxid").toInt(), 1001);
    // The chat counts as logged in only after a chain of steps: the anchor reply gives room 777,
    // the connection is made, the login frame goes out and its acknowledgement comes back. Once
    // this holds, the stored user already carries the room and the anchor flag read below.
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    const UserInfo user = dataCenter->userInfo();
    EXPECT_EQ(user.roomId, 777);
    EXPECT_TRUE(user.isAnchor);
    EXPECT_EQ(user.fans, 12);
    ASSERT_TRUE(waitFor([&] { return dataCenter->gameList().size() == 4; }, kWaitMs));  // "others" and 3 games

    // chatFrames takes the frame type. In these tests 1 is the login, 2 the logout, 3 a chat line
    // and 4 a keep-alive.
    const QJsonArray chatLogins = chatFrames(1);
    ASSERT_EQ(chatLogins.size(), 1);
    const QJsonObject login = chatLogins[0].toObject();
    EXPECT_TRUE(login.value("ok").toBool()) << errorsOf(login).toStdString();
    const QJsonObject loginMessage = login.value("message").toObject();
    EXPECT_EQ(loginMessage.value("roomId").toInt(), 777);
    EXPECT_EQ(loginMessage.value("uid").toInt(), 1001);
    EXPECT_EQ(loginMessage.value("nickname").toString(), QStringLiteral("anchor"));
    // Two keep-alives, not one, show that the timer goes on ticking after its first frame.
    ASSERT_TRUE(waitForChatFrames(4, 2)) << "keep-alives";

    // Viewers' lines, the viewer count and a gift reach the signals in order;
    // the anchor's own line comes back through the server.
    ASSERT_TRUE(fake().chatPush(
        {QJsonObject{{"statusCode", "2000900"},
                     {"data", QJsonObject{{"msgType", 3}, {"roomId", 777}, {"uid", 2002}, {"nickname", "viewer"},
                                          {"content", "hi there"}}}},
         QJsonObject{{"statusCode", "2000900"}, {"data", QJsonObject{{"msgType", 5}, {"onlineNum", 42}}}},
         QJsonObject{{"statusCode", "2000900"},
                     {"data", QJsonObject{{"msgType", 6}, {"roomId", 777}, {"uid", 2002}, {"nickname", "viewer"},
                                          {"giftId", 3}, {"giftNum", 2}, {"giftCost", 2.5}}}}},
        "separate"));
    // The anchor's line is sent while the pushed messages may still be on their way. It has to
    // travel to the server and back, so it is expected as the fourth event, behind the three
    // pushes.
    serverCommu->reqDanMuChat(QStringLiteral("welcome"));
    ASSERT_TRUE(waitFor([&] { return chat.size() == 4; }, kWaitMs));
    EXPECT_EQ(chat[0].kind, QStringLiteral("chat"));
    EXPECT_EQ(chat[0].uid, 2002u);
    EXPECT_EQ(chat[0].text, QStringLiteral("viewer: hi there"));
    EXPECT_EQ(chat[1].kind, QStringLiteral("online"));
    EXPECT_EQ(chat[1].number, 42u);
    EXPECT_EQ(chat[2].kind, QStringLiteral("gift"));
    EXPECT_EQ(chat[2].number, 302u);
    EXPECT_EQ(chat[3].uid, 1001u);
    EXPECT_EQ(chat[3].text, QStringLiteral("anchor: welcome"));

    // Shutdown: the logout is on the wire before the socket closes, although
    // the objects are gone before the event loop runs again.
    shutDown();
    ASSERT_TRUE(waitForChatFrames(2, 1)) << "logout";
    const QJsonObject logout = chatFrames(2)[0].toObject();
    EXPECT_TRUE(logout.value("ok").toBool()) << errorsOf(logout).toStdString();
    EXPECT_EQ(logout.value("message").toObject().value("roomId").toInt(), 777);
    // The logout frame was waited for first, so a connection count of 0 here means that the socket
    // closed after the frame had been delivered, not in place of it.
    EXPECT_TRUE(waitFor([&] { return fake().chatState().value("connected").toInt() == 0; }, kWaitMs));
    // Neither the password nor the ticket reached the log.
    const std::string log = applicationLog();
    // This positive check gives the two below their weight: the log does record the login and its
    // passport, so the missing password and ticket are not just the result of an empty log.
    EXPECT_NE(log.find("ServerCommu::reqLogin bCanSend = 1, passport = anchor"), std::string::npos);
    EXPECT_EQ(log.find("pw-Secret-77"), std::string::npos);
    EXPECT_EQ(log.find("ST-1"), std::string::npos);
}

// Runs each kind of login reply through the same steps: reset the cache, script one reply, log in,
// wait until the login is no longer pending, then read the cache. The password login, an
// unreadable reply and the ticket login are covered in turn.
TEST_F(SessionTest, LoginRepliesSetTheLoginStateAndItsError)
{
    // One reply and the cache it must lead to. `code` is the outer result of the request and
    // `status` the login's own outcome inside the data: a login can be refused by its status
    // although the code reports success with 2000000.
    struct Case {
        QString status;
        QJsonObject data;  // data/data of the reply
        int code;          // state/code
        int loginState;
        QString errorCode;
        int permitType;
        bool captcha;
    };
    const QJsonObject captcha{{"captcha_id", "C-9"},
                              {"captcha_image",
                               "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"}};
    // Only "20000" ends in state 2; the other rows end in state 0 with their status kept as the
    // error code. "52003" appears twice with different permit types, so the test would notice a
    // type that is fixed by the status and not read from the reply.
    const std::vector<Case> cases = {
        {"20000", {{"uid", 1001}, {"service_ticket", "ST-1"}, {"nickname", "anchor"}}, 2000000, 2, "20000", 0, false},
        {"50065", {}, 2000000, 0, "50065", 0, false},
        {"52000", captcha, 2000000, 0, "52000", 0, true},
        {"50058", captcha, 2000000, 0, "50058", 0, true},
        {"52003", {{"permit_type", 1}}, 2000000, 0, "52003", 1, false},
        {"52003", {{"permit_type", 5}}, 2000000, 0, "52003", 5, false},
        {"", {}, 5000123, 0, "5000123", 0, false},  // no status: the result code stands in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString() + " " + std::to_string(c.permitType));
        // Back to no login before each round. After the first row the cache is logged in, and a
        // login asked in that state is not sent, so the second row would never reach the platform.
        dataCenter->setLoginCache(LoginCache());
        QJsonObject reply{{"data", c.data}};
        if (!c.status.isEmpty())
            reply.insert("status", c.status);
        // With "times" at 1 the scripted reply serves a single request; after that the platform's
        // standard answer applies again. Each round therefore consumes its own script and leaves
        // nothing behind for the next.
        ASSERT_TRUE(fake().setReply(kPasswordLogin, {{"code", c.code}, {"data", reply}, {"times", 1}}));
        serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QStringLiteral("C-8"),
                              QStringLiteral("x7k2"));
        ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
        const LoginCache cache = dataCenter->loginCache();
        EXPECT_EQ(cache.loginState, c.loginState);
        EXPECT_EQ(cache.errorCode, c.errorCode);
        EXPECT_EQ(cache.permitType, c.permitType);
        // The captcha id and image must be present together or not at all. Rows without a captcha
        // in their data check that none is made up, and the reset above rules out one left from
        // the round before.
        EXPECT_EQ(cache.captchaId.isEmpty(), !c.captcha);
        EXPECT_EQ(cache.captchaImage.isNull(), !c.captcha);
    }
    const QJsonObject sent = dataOf(requestsOf(kPasswordLogin).last());
    EXPECT_EQ(sent.value("captchaId").toString(), QStringLiteral("C-8"));
    EXPECT_EQ(sent.value("captchaCode").toString(), QStringLiteral("x7k2"));

    // A reply that cannot be read fails the login with 1001.
    dataCenter->setLoginCache(LoginCache());
    // The body arrives but has no usable content, so there is neither a status nor a result code
    // to store. The client puts its own code 1001 in their place and still ends the pending state,
    // which keeps a new attempt possible.
    ASSERT_TRUE(fake().setReply(kPasswordLogin, {{"mode", "garbage"}, {"times", 1}}));
    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("1001"));

    // Ticket logins: "20000" and "20002" log in, with the avatar and gender.
    struct TicketCase {
        QString status;
        QString gender;
        int loginState;
    };
    // In all three rounds the reply's ticket, avatar and gender are stored, even for "20001",
    // which does not log in. The gender goes from male to female and back to male, so the last
    // check cannot pass on a value left over from the round before.
    const std::vector<TicketCase> ticketCases = {{"20000", "male", 2}, {"20002", "female", 2}, {"20001", "male", 0}};
    for (const TicketCase& c : ticketCases) {
        SCOPED_TRACE(c.status.toStdString());
        dataCenter->setLoginCache(LoginCache());
        const QJsonObject reply{{"status", c.status},
                                {"data", QJsonObject{{"uid", 1001}, {"service_ticket", "ST-3"}, {"nickname", "anchor"},
                                                     {"avatar_uri", "http://127.0.0.1/a.png"}, {"gender", c.gender}}}};
        ASSERT_TRUE(fake().setReply(kTicketLogin, {{"data", reply}, {"times", 1}}));
        serverCommu->reqLogin(QStringLiteral("ST-2"));
        ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
        EXPECT_EQ(dataCenter->loginCache().loginState, c.loginState);
        EXPECT_EQ(dataCenter->loginCache().serviceTicket, QStringLiteral("ST-3"));
        EXPECT_EQ(dataCenter->userInfo().avatar, QStringLiteral("http://127.0.0.1/a.png"));
        EXPECT_EQ(dataCenter->userInfo().isMale, c.gender == QLatin1String("male"));
    }
    // The ticket that was sent is ST-2, while the one stored from the reply is ST-3. Different
    // values show that the two directions are not mixed up.
    EXPECT_EQ(dataOf(requestsOf(kTicketLogin).last()).value("ticket").toString(), QStringLiteral("ST-2"));
}

// Covers the three ways a login and a reply can miss each other: a second request during a pending
// one, a reply after the attempt was given up, and a reply to an earlier attempt while a newer one
// waits. Delays in the scripted replies fix the order of events.
TEST_F(SessionTest, OnlyOneLoginAtATimeAndLateRepliesNeverLogInAnotherAccount)
{
    // Records the uid at every change of the user information, so that another account would be
    // noticed even if it were stored for a moment and then overwritten.
    std::set<quint32> usersSeen;
    QObject::connect(dataCenter.get(), &DataCenter::sigUserInfoChanged,
                     [&] { usersSeen.insert(dataCenter->userInfo().uid); });
    const auto loginReply = [](int uid, int delayMs) {
        return QJsonObject{{"delay_ms", delayMs},
                           {"times", 1},
                           {"data", QJsonObject{{"status", "20000"},
                                                {"data", QJsonObject{{"uid", uid}, {"service_ticket", "ST-x"},
                                                                     {"nickname", "someone"}}}}}};
    };
    const auto timeOut = [&] {  // what the login window's check does
        // A default cache holds neither the pending nor the logged-in state. Storing it with an
        // error code therefore ends the attempt on the client's side, while the request itself is
        // still under way to its answer.
        LoginCache failed;
        failed.errorCode = QStringLiteral("8222108");
        dataCenter->setLoginCache(failed);
    };

    // A second login while one is pending sends nothing; the first times
    // out, and its reply, when it comes, changes nothing. That reply comes
    // after a second login would have been asked and answered.
    ASSERT_TRUE(fake().setReply(kPasswordLogin, loginReply(5005, 700)));
    const size_t logStart = applicationLog().size();
    // The first call makes the login pending, so the second is turned away and logs bCanSend = 0.
    // The time-out follows at once, long before the 700 ms are over, so the reply finds no login
    // waiting for it.
    serverCommu->reqLogin(QStringLiteral("other"), QStringLiteral("pw-123456"), QString(), QString());
    serverCommu->reqLogin(QStringLiteral("other"), QStringLiteral("pw-123456"), QString(), QString());
    timeOut();
    ASSERT_TRUE(waitForLog("ServerEvent::S2C_NormalLoginResp no login is pending: the reply is dropped", logStart));
    EXPECT_EQ(requestsOf(kPasswordLogin).size(), 1);
    EXPECT_NE(applicationLog().find("ServerCommu::reqLogin bCanSend = 0, passport = other", logStart),
              std::string::npos);
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("8222108"));
    EXPECT_FALSE(dataCenter->isLogined());

    // Timed out and tried again: the first attempt's reply comes while the
    // second is pending, and is not taken for its answer.
    ASSERT_TRUE(fake().setReply(kPasswordLogin, loginReply(5005, 600)));
    ASSERT_TRUE(fake().setReply(kPasswordLogin, loginReply(1001, 1400)));
    dataCenter->setLoginCache(LoginCache());
    serverCommu->reqLogin(QStringLiteral("other"), QStringLiteral("pw-123456"), QString(), QString());
    // The wait fixes which request gets which reply. If both logins were sent without it, the
    // second could reach the platform first and take the 600 ms reply, and the case would no
    // longer be the one meant here.
    ASSERT_TRUE(waitForRequests(kPasswordLogin, 2));  // it took the first scripted reply
    timeOut();
    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
    EXPECT_TRUE(dataCenter->isLogined());
    EXPECT_EQ(dataCenter->userInfo().uid, 1001u);
    // The set holds 1001 alone: neither of the two dropped replies for 5005 touched the user
    // information at any time.
    EXPECT_EQ(usersSeen, (std::set<quint32>{1001}));
    EXPECT_NE(applicationLog().find("the reply answers an earlier login: dropped"), std::string::npos);
    // Logged in, no further login is sent.
    serverCommu->reqLogin(QStringLiteral("ST-1"));
    // A ticket request that was wrongly sent would be in the platform's records once the later
    // version reply is in, so the count of 0 below is not taken too early.
    waitForALaterReply(*serverCommu);
    EXPECT_EQ(requestsOf(kTicketLogin).size(), 0);
}

// A captcha belongs to the refused login it was shown for. With no login pending, the refresh
// replaces the id and image and leaves the error alone; with one pending, its reply must not write
// into a cache that the login's own reply is about to decide.
TEST_F(SessionTest, ACaptchaRefreshAppliesOnlyWhileNoLoginIsPending)
{
    // Starts from a refused login that shows captcha C-0 with the error "52000". The refresh has
    // to replace the id while the error stays, as the login window still needs to know why it is
    // asking for a captcha.
    dataCenter->setLoginCache(LoginCache{0, 0, QStringLiteral("52000"), {}, QStringLiteral("C-0"), {}});
    serverCommu->reqAccountNewVerifyCode();
    ASSERT_TRUE(waitFor([&] { return dataCenter->loginCache().captchaId == QLatin1String("C-1"); }, kWaitMs));
    EXPECT_EQ(dataCenter->loginCache().captchaImage.size(), QSize(4, 3));
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("52000"));

    // Pending: the captcha reply, which comes first, is dropped.
    dataCenter->setLoginCache(LoginCache());
    // The 800 ms keep the login pending while the captcha reply comes and goes. The login's answer
    // carries no captcha, so an id in the cache afterwards could only stem from the captcha reply.
    ASSERT_TRUE(fake().setReply(kPasswordLogin, {{"delay_ms", 800}, {"times", 1},
                                                 {"data", QJsonObject{{"status", "50065"}}}}));
    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    serverCommu->reqAccountNewVerifyCode();
    // The count is 2 because the refresh in the first half of the test was recorded as well.
    ASSERT_TRUE(waitForRequests(kCaptcha, 2));
    ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
    EXPECT_TRUE(dataCenter->loginCache().captchaId.isEmpty());
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("50065"));
}


// Runs both lists through totals that fit one page, need several, or promise more than is
// delivered. The two differ in their signals: the game list emits one for every page, the ban list
// a single one when it is finished.
TEST_F(SessionTest, ListsArePagedByTwentyAndStopWhenAPageAddsNothing)
{
    struct Case {
        int entries;
        QJsonValue total;  // announced; null: the real count
        std::vector<int> offsets;
    };
    // The next offset is the number of entries received so far. With 21 games, the first page
    // brings 20, so offset 20 is asked for the last one. With 5 games announced as 30, offset 5 is
    // asked, the page is empty, and paging ends there instead of repeating the request.
    const std::vector<Case> games = {{20, QJsonValue(), {0}},
                                     {21, QJsonValue(), {0, 20}},
                                     {22, QJsonValue(), {0, 20}},
                                     {5, 30, {0, 5}}};
    for (const Case& c : games) {
        SCOPED_TRACE("games " + std::to_string(c.entries));
        // Empties the platform's records between rounds, so that the requests counted below are
        // those of this round alone.
        ASSERT_TRUE(fake().clear());
        ASSERT_TRUE(fake().configure({{"games", c.entries}, {"games_total", c.total}}));
        int pages = 0;
        // The connection is kept in order to be cut at the end of the round: the handler refers to
        // `pages`, which lives only inside the loop body, while the signal's sender lives on.
        const auto connection =
            QObject::connect(serverEvent.get(), &ServerEvent::sigGameListResp, [&] { ++pages; });
        serverCommu->reqGameList();
        // The list is reset as soon as the request is made, not when the reply comes. From the
        // second round on, this would find the games of the round before if the reset were
        // missing.
        EXPECT_EQ(dataCenter->gameList().size(), 1);  // "others" until the first page
        ASSERT_TRUE(waitFor([&] { return pages == static_cast<int>(c.offsets.size()); }, kWaitMs));
        waitForALaterReply(*serverCommu);  // no further page is asked for
        QObject::disconnect(connection);
        // The number of pages is checked again after the wait, since the first check was satisfied
        // the moment the expected count was reached and would not have seen a further page.
        EXPECT_EQ(pages, static_cast<int>(c.offsets.size()));
        const QJsonArray asked = requestsOf(kGameList);
        ASSERT_EQ(asked.size(), static_cast<qsizetype>(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(dataOf(asked[static_cast<qsizetype>(i)]).value("offset").toInt(), c.offsets[i]);
            EXPECT_EQ(dataOf(asked[static_cast<qsizetype>(i)]).value("size").toInt(), 20);
        }
        const QList<GameInfo> list = dataCenter->gameList();
        // One more than the platform's entries, for "others", which the client itself puts first
        // under id 0. The platform numbers its games from 1, so the last id equals the number of
        // entries.
        ASSERT_EQ(list.size(), c.entries + 1);
        EXPECT_EQ(list.first().gameId, 0u);
        EXPECT_EQ(list.first().gameName, QStringLiteral("others"));
        EXPECT_EQ(list.last().gameId, static_cast<quint32>(c.entries));
    }

    UserInfo anchor;
    anchor.uid = 1001;
    anchor.roomId = 777;
    anchor.isAnchor = true;
    dataCenter->setUserInfo(anchor);
    // 45 bans take three pages: 20, 20 and 5, at offsets 0, 20 and 40. Three bans announced as 50
    // take a second, empty page at offset 3, which ends the list.
    const std::vector<Case> bans = {{45, QJsonValue(), {0, 20, 40}}, {3, 50, {0, 3}}};
    for (const Case& c : bans) {
        SCOPED_TRACE("bans " + std::to_string(c.entries));
        ASSERT_TRUE(fake().clear());
        ASSERT_TRUE(fake().configure({{"bans", c.entries}, {"bans_total", c.total}}));
        // An entry from an earlier list, which must be gone as soon as the new list is asked for,
        // as the check right after the request shows.
        dataCenter->appendBanInfo(BanInfo{1, 2, QStringLiteral("stale")});
        int done = 0;
        const auto connection = QObject::connect(serverEvent.get(), &ServerEvent::sigBanListResp, [&] { ++done; });
        serverCommu->reqBanList(777, 1001);
        EXPECT_TRUE(dataCenter->banList().isEmpty());
        // One signal for the whole list, however many pages it took. The check after the later
        // reply makes sure that no second one follows.
        ASSERT_TRUE(waitFor([&] { return done == 1; }, kWaitMs));
        waitForALaterReply(*serverCommu);
        QObject::disconnect(connection);
        EXPECT_EQ(done, 1);
        const QJsonArray asked = requestsOf(kBanList);
        ASSERT_EQ(asked.size(), static_cast<qsizetype>(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            const QJsonObject data = dataOf(asked[static_cast<qsizetype>(i)]);
            EXPECT_EQ(data.value("offset").toInt(), c.offsets[i]);
            EXPECT_EQ(data.value("roomId").toInt(), 777);
            EXPECT_EQ(data.value("anchorKxid").toInt(), 1001);
        }
        EXPECT_EQ(dataCenter->banList().size(), c.entries);
        // The platform numbers the banned users from 3000 without a gap, so the last of 45 is
        // 3044. That the final id is right shows that the pages were appended in order.
        EXPECT_EQ(dataCenter->banList().last().kxid, static_cast<quint32>(3000 + c.entries - 1));
    }
}

// A platform that announces a huge total and sends the same page whatever
// is asked: the second page brings no new id, so paging ends there; ids that
// repeat within a page are dropped.
TEST_F(SessionTest, AListThatNeverEndsIsPagedTwiceAndKeepsEachIdOnce)
{
    QJsonArray games;
    QJsonArray bans;
    for (int i = 0; i < 20; ++i) {
        // i from 0 to 14 gives the ids 1 to 15, and i from 15 to 19 gives 1 to 5 again. The page
        // thus holds 20 entries but only 15 different ones.
        const int id = i < 15 ? i + 1 : i - 14;  // the last five repeat the first five
        games.append(QJsonObject{{"gameId", id}, {"gameName", QStringLiteral("game %1").arg(id)}});
        bans.append(QJsonObject{{"roomId", 777}, {"kxid", 3000 + id}, {"nickName", QStringLiteral("v%1").arg(id)}});
    }
    // These replies have no "times", so they answer every request for the list with the same page,
    // whatever offset it names.
    ASSERT_TRUE(fake().setReply(kGameList, {{"data", QJsonObject{{"total", 1000000000}, {"list", games}}}}));
    ASSERT_TRUE(fake().setReply(kBanList, {{"data", QJsonObject{{"total", 1000000000}, {"list", bans}}}}));
    UserInfo anchor;
    anchor.uid = 1001;
    anchor.roomId = 777;
    anchor.isAnchor = true;
    dataCenter->setUserInfo(anchor);

    int gamePages = 0;
    int banListsDone = 0;
    QObject::connect(serverEvent.get(), &ServerEvent::sigGameListResp, [&] { ++gamePages; });
    QObject::connect(serverEvent.get(), &ServerEvent::sigBanListResp, [&] { ++banListsDone; });
    const size_t logStart = applicationLog().size();
    serverCommu->reqGameList();
    serverCommu->reqBanList(777, 1001);
    // Both lists log the same sentence under their own slot name, so one search text serves for
    // both. The count of 15 in it is the number of entries kept, not the 20 that were sent.
    const auto stopped = [&](const char* slot) {
        return applicationLog().find(std::string("ServerEvent::") + slot
                                         + " a page added nothing new at count = 15 of total = 1000000000: paging stops",
                                     logStart)
               != std::string::npos;
    };
    ASSERT_TRUE(waitFor([&] { return stopped("S2C_GameListResp") && stopped("S2C_BanListResp"); }, kWaitMs))
        << applicationLog().substr(logStart);
    waitForALaterReply(*serverCommu);

    ASSERT_EQ(requestsOf(kGameList).size(), 2);
    // The offset counts entries as the platform sent them, repeats included, so it is 20 although
    // only 15 were kept. An offset of 15 would ask again for positions that have already been
    // delivered.
    EXPECT_EQ(dataOf(requestsOf(kGameList)[1]).value("offset").toInt(), 20);  // the platform's positions
    EXPECT_EQ(gamePages, 2);
    ASSERT_EQ(requestsOf(kBanList).size(), 2);
    EXPECT_EQ(dataOf(requestsOf(kBanList)[1]).value("offset").toInt(), 20);
    EXPECT_EQ(banListsDone, 1);
    std::set<quint32> gameIds;
    for (const GameInfo& game : dataCenter->gameList())
        gameIds.insert(game.gameId);
    // The set and the list are compared on purpose: the set's size shows which ids are there, and
    // the equal size of the list shows that none of them is in it twice.
    EXPECT_EQ(gameIds.size(), 16u);  // "others" and games 1 to 15, each once
    EXPECT_EQ(dataCenter->gameList().size(), 16);
    std::set<quint32> banned;
    for (const BanInfo& ban : dataCenter->banList())
        banned.insert(ban.kxid);
    EXPECT_EQ(banned.size(), 15u);
    EXPECT_EQ(dataCenter->banList().size(), 15);
    EXPECT_NE(applicationLog().find("ServerEvent::S2C_GameListResp 5 entries already in the list are dropped", logStart),
              std::string::npos);
}

// The paging rules on their own, down to the two bounds that no real list
// reaches.
TEST(ListPagerTest, EachPageEitherAsksForTheNextOrSaysWhyPagingEnds)
{
    using Pager = ListPager<BanInfo>;
    // The pager recognises an entry by this key alone; two bans with the same kxid count as one,
    // whatever their nickname.
    const auto idOf = [](const BanInfo& ban) { return ban.kxid; };
    // Builds a page with consecutive ids: page(10, 20) holds the ids 10 to 29, and a count of 0
    // gives an empty page.
    const auto page = [](quint32 first, int count) {
        QList<BanInfo> entries;
        for (int i = 0; i < count; ++i)
            entries.append(BanInfo{777, first + static_cast<quint32>(i), QString()});
        return entries;
    };
    // One page as it arrives, followed by what the pager must make of it: its decision, the number
    // of entries that are new and the number it drops as already held.
    struct Step {
        quint32 first;  // the page's first id
        int count;
        quint32 total;
        PagingStep step;
        int fresh;
        int repeated;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const int maxPages = session::tuning::kMaxListPages;
    std::vector<Step> shortPages;
    // One new entry per page, with a total that is far away, gives the pager no other reason to
    // stop. The pages before the last allowed one ask for more, and page number kMaxListPages ends
    // the paging although it too brought something new.
    for (int i = 1; i < maxPages; ++i)
        shortPages.push_back({static_cast<quint32>(i), 1, 1000000, PagingStep::AskNext, 1, 0});
    shortPages.push_back({static_cast<quint32>(maxPages), 1, 1000000, PagingStep::PageBound, 1, 0});
    const int maxEntries = session::tuning::kMaxListEntries;
    std::vector<Step> bigPages;
    // Fills the list up to 1000 entries below the bound, and the last page then brings 1010. Ten
    // of them are cut off, so 1000 are new and none counts as repeated. These numbers hold only if
    // kMaxListEntries is a multiple of 1000 and its pages fit within kMaxListPages.
    for (int i = 0; i + 1000 < maxEntries; i += 1000)
        bigPages.push_back({static_cast<quint32>(i), 1000, 1000000, PagingStep::AskNext, 1000, 0});
    bigPages.push_back({static_cast<quint32>(maxEntries - 1000), 1010, 1000000, PagingStep::EntryBound, 1000, 0});
    // In the overlapping case the first page holds the ids 0 to 19 and the second 10 to 29. Ten
    // are new and ten repeated, which makes 30 held entries, and the total is reached. An empty
    // page and a page of repeats both end as NothingNew; only the number of repeats tells them
    // apart.
    const std::vector<Case> cases = {
        {"the total is reached", {{0, 20, 25, PagingStep::AskNext, 20, 0}, {20, 5, 25, PagingStep::Complete, 5, 0}}},
        {"the same page again", {{0, 20, 1000000, PagingStep::AskNext, 20, 0}, {0, 20, 1000000, PagingStep::NothingNew, 0, 20}}},
        {"a page that overlaps", {{0, 20, 30, PagingStep::AskNext, 20, 0}, {10, 20, 30, PagingStep::Complete, 10, 10}}},
        {"an empty page", {{0, 20, 30, PagingStep::AskNext, 20, 0}, {0, 0, 30, PagingStep::NothingNew, 0, 0}}},
        {"pages of one entry for ever", shortPages},
        {"more entries than are kept", bigPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pager for each case, because it remembers the offset from one page to the next:
        // take() is given the held entries and the page, but not how many entries the platform has
        // sent so far.
        Pager pager(idOf, 0);
        QList<BanInfo> held;
        quint32 sent = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const TakenPage<BanInfo> taken = pager.take(held, page(s.first, s.count), s.total);
            ASSERT_EQ(taken.step, s.step) << "page " << i;
            EXPECT_EQ(taken.fresh.size(), s.fresh) << "page " << i;
            EXPECT_EQ(taken.repeated, s.repeated) << "page " << i;
            // Appending the new entries is left to the caller. The pager's count already includes
            // them, which is why it is compared with the size of the list after this step.
            held += taken.fresh;
            sent += static_cast<quint32>(s.count);
            EXPECT_EQ(taken.count, static_cast<quint32>(held.size()));
            // The offset advances by the whole page, repeats and cut entries included. In the
            // overlapping case it ends at 40 while only 30 entries are held.
            EXPECT_EQ(taken.nextOffset, sent);
        }
    }
}

// A reply that names no usable room, 0 or a negative number, is still a valid answer: it is stored
// and signalled, but it makes no anchor of the user and starts no chat connection.
TEST_F(SessionTest, AnchorInformationOpensTheChatOnlyForARoomAndIsAskedAgainAfterAFailure)
{
    logIn();
    int anchorReplies = 0;
    QObject::connect(serverEvent.get(), &ServerEvent::sigAnchorInfoResp, [&] { ++anchorReplies; });

    // No room: not an anchor, no chat, the signal all the same.
    for (const int roomId : {0, -3}) {
        ASSERT_TRUE(fake().setReply(kAnchorInfo, {{"times", 1},
                                                  {"data", QJsonObject{{"userName", "viewer"}, {"roomId", roomId}}}}));
        serverCommu->reqAnchorInfo(1001);
        // The counter runs on across both rounds, so the first round waits for 1 and the second
        // for 2. Waiting for 1 in the second round would succeed at once, before its reply had
        // come.
        ASSERT_TRUE(waitFor([&] { return anchorReplies == (roomId == 0 ? 1 : 2); }, kWaitMs));
        EXPECT_FALSE(dataCenter->userInfo().isAnchor);
        EXPECT_EQ(dataCenter->userInfo().roomId, roomId);
        EXPECT_EQ(dataCenter->userInfo().uid, 1001u);
    }
    waitForALaterReply(*serverCommu);
    // A connection begun by either reply would have been accepted by the time the later reply is
    // in, so 0 here means that none was tried.
    EXPECT_EQ(fake().chatState().value("accepted").toInt(), 0);
}

// The first half lets two anchor requests fail in different ways and waits for the retries to
// reach the chat. The second half uses the same platform action for the widget's refresh, which
// must neither change rooms nor open a second chat connection.
TEST_F(SessionTest, AFailedFirstAnchorRequestIsRetriedUntilTheRoomIsKnown)
{
    logIn();
    // Two failures in a row: first a refusal with a result code, then a body that cannot be read.
    // The third request gets the standard answer with room 777, which is why three requests are
    // counted below.
    ASSERT_TRUE(fake().setReply(kAnchorInfo, {{"code", 5000001}, {"times", 1}}));
    ASSERT_TRUE(fake().setReply(kAnchorInfo, {{"mode", "garbage"}, {"times", 1}}));
    serverCommu->reqAnchorInfo(1001);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    EXPECT_EQ(dataCenter->userInfo().roomId, 777);
    // Nothing more is asked: no retry is armed, and none was sent meanwhile.
    for (const QTimer* timer : serverEvent->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(requestsOf(kAnchorInfo).size(), 3);

    // The widget's refresh: applied for the stored room only; kxid 0 sends nothing.
    int refreshed = 0;
    QObject::connect(serverEvent.get(), &ServerEvent::sigUpdateAnchorInfoResp, [&] { ++refreshed; });
    // The two replies are used in order. The first names room 778 and must be ignored as a whole,
    // so fans stays at 12 and no signal comes; the second names the stored room 777 and is
    // applied.
    ASSERT_TRUE(fake().setReply(kAnchorInfo, {{"times", 1},
                                              {"data", QJsonObject{{"userName", "x"}, {"fans", 5}, {"roomId", 778}}}}));
    const QJsonObject sameRoom{{"userName", "anchor2"}, {"fans", 99}, {"avatar", "http://127.0.0.1/b.png"}, {"roomId", 777}};
    ASSERT_TRUE(fake().setReply(kAnchorInfo, {{"times", 1}, {"data", sameRoom}}));
    const size_t logStart = applicationLog().size();
    serverCommu->reqUpdateAnchorInfo(1001);
    ASSERT_TRUE(waitForLog("ServerEvent::S2C_UpdateAnchorInfoResp anchor info not match", logStart));
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(dataCenter->userInfo().fans, 12);
    // A request sent here would use up the second scripted reply and raise the count. Three
    // requests from the first half and two from the refreshes make the 5 checked below.
    serverCommu->reqUpdateAnchorInfo(0);
    serverCommu->reqUpdateAnchorInfo(1001);
    ASSERT_TRUE(waitFor([&] { return refreshed == 1; }, kWaitMs));
    EXPECT_EQ(dataCenter->userInfo().fans, 99);
    EXPECT_EQ(dataCenter->userInfo().nickname, QStringLiteral("anchor2"));
    EXPECT_EQ(requestsOf(kAnchorInfo).size(), 5);
    EXPECT_EQ(fake().chatState().value("accepted").toInt(), 1);
}

// Every kind of message, each way the bytes can be cut: only chat lines,
// online counts and gifts with status 2000900 reach the signals, in order.
TEST_F(SessionTest, ChatMessagesAreDispatchedByStatusAndTypeHoweverTheBytesArrive)
{
    joinChat();
    QStringList events;
    QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice,
                     [&](quint32, quint32, const QString&, const QString& content) { events << "chat " + content; });
    QObject::connect(serverEvent.get(), &ServerEvent::sigOnlineNumNotice,
                     [&](quint32 online) { events << QStringLiteral("online %1").arg(online); });
    QObject::connect(serverEvent.get(), &ServerEvent::sigGiftMessageNotice,
                     [&](quint32, quint32, const QString&, quint32 giftId, quint32 giftNum) {
                         events << QStringLiteral("gift %1x%2").arg(giftId).arg(giftNum);
                     });
    // Every message carries the fields of all kinds at once, text, count and gift alike. What
    // reaches a signal is therefore decided by the status code and msgType, not by which fields
    // happen to be present.
    const auto message = [](const char* statusCode, int msgType, const char* content = "") {
        return QJsonObject{{"status", "ok"},
                           {"statusCode", statusCode},
                           {"msg", ""},
                           {"data", QJsonObject{{"msgType", msgType}, {"roomId", 777}, {"uid", 2002},
                                                {"nickname", "viewer"}, {"content", content}, {"onlineNum", 7},
                                                {"giftId", 4}, {"giftNum", 3}}}};
    };
    // Of the ten messages, four may pass: the two chat lines, the online count and the gift. The
    // two lines with another or an empty status code have a valid type and text, so only the
    // status check can hold them back.
    const QJsonArray batch = {message("2000900", 3, "one"), message("2000900", 1), message("2000900", 2),
                              message("2000900", 4), message("2000900", 5), message("2000900", 6),
                              message("2000900", 9), message("2000902", 3, "other status"),
                              message("", 3, "no status"), message("2000900", 3, "two")};
    const QStringList expected = {"chat one", "online 7", "gift 4x3", "chat two"};
    struct Mode {
        const char* name;
        bool compress;
    };
    for (const Mode& mode : {Mode{"separate", false}, Mode{"coalesced", false}, Mode{"split", false},
                             Mode{"bytewise", false}, Mode{"coalesced", true}}) {
        SCOPED_TRACE(std::string(mode.name) + (mode.compress ? " compressed" : ""));
        // Every mode pushes the same batch, so the events of the mode before must go; otherwise
        // the wait below would find its last line already there.
        events.clear();
        ASSERT_TRUE(fake().chatPush(batch, QString::fromLatin1(mode.name), mode.compress));
        // Frames are dispatched in order: once the batch's last line is
        // heard, every frame before it has been.
        ASSERT_TRUE(waitFor([&] { return events.contains(expected.last()); }, kWaitMs));
        EXPECT_EQ(events, expected);
    }
    // A body that is not JSON, then a repeated acknowledgement: the first is
    // ignored, the second restarts the keep-alive.
    events.clear();
    // The raw body is ten bytes long with its newline, in line with the 0a that ends the header,
    // so the frame itself is whole and only its content is wrong. The stream stays in step, and
    // the line "after" that follows is still heard.
    ASSERT_TRUE(fake().chatPush({message("2000901", 0), message("2000900", 3, "after")}, "coalesced", false,
                                QJsonArray{"c0000000000a" + QString::fromLatin1(QByteArray("not json!\n").toHex())}));
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }, kWaitMs));
    EXPECT_EQ(events, QStringList{"chat after"});
    // Neither the unreadable body nor the second acknowledgement may cost the chat its login.
    EXPECT_TRUE(dataCenter->isDanMuLogined());
}

// Loses the connection in two ways, by a drop from the platform's side and by a frame that breaks
// the stream. In both cases a new connection is made and a new login sent without help from the
// test, and the lines asked while it was down stay unsent.
TEST_F(SessionTest, ALostChatConnectionComesBackAndLogsInAgainWithoutReplayingWhatWasAskedMeanwhile)
{
    joinChat();
    TcpConnection* link = serverCommu->danmuConnection();
    ASSERT_TRUE(fake().chatDrop());
    ASSERT_TRUE(waitFor([&] { return !link->tcp_isConnected(); }, kWaitMs));
    // The login state falls back to 0 together with the connection. This is what stops the chat
    // line and the keep-alive below, since both depend on a chat login.
    EXPECT_EQ(dataCenter->danMuLoginState(), 0);
    serverCommu->reqDanMuChat(QStringLiteral("while down"));
    serverCommu->reqDanMuKeepAlive();
    // The queue must stay empty: a packet kept here would be written once the connection is back,
    // possibly ahead of the new login.
    EXPECT_EQ(link->queuedPacketCount(), 0);
    // Back after the library's 1500 ms, with a new login.
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    // Two accepted connections and two login frames: each connection is logged in once, and the
    // first login is not taken to cover the second.
    EXPECT_EQ(fake().chatState().value("accepted").toInt(), 2);
    EXPECT_EQ(chatFrames(1).size(), 2);

    // A frame that announces an impossible length: the stream is out of
    // step, so the connection is made again.
    ASSERT_TRUE(fake().chatPush({}, "separate", false, QJsonArray{"c000fffffff0" + QString(16, QLatin1Char('a'))}));
    ASSERT_TRUE(waitFor([&] { return fake().chatState().value("accepted").toInt() == 3; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    serverCommu->reqDanMuChat(QStringLiteral("back"));
    ASSERT_TRUE(waitForChatFrames(3, 1));
    // "while down" would show up among these frames if it had been kept, so the loop also proves
    // that the line asked during the loss was dropped for good.
    for (const QJsonValue& frame : chatFrames(3))
        EXPECT_EQ(frame.toObject().value("message").toObject().value("content").toString(), QStringLiteral("back"));
}

// Checks the conditions on an outgoing chat line one at a time: a uid, the anchor flag, a room,
// and a chat login that is at least sent. Each refused case breaks just one of them and keeps the
// others as they should be.
TEST_F(SessionTest, ChatLinesLeaveOnlyForAnAnchorWithARoomOnceTheLoginIsSent)
{
    // Without an acknowledgement the login stays at state 1, and no reply from the platform
    // changes the state that the cases below set by hand. Without the relay, no line comes back to
    // the client.
    ASSERT_TRUE(fake().configure({{"chat_ack", false}, {"chat_relay", false}}));
    logIn();
    serverCommu->reqAnchorInfo(1001);
    ASSERT_TRUE(waitForChatFrames(1, 1));
    EXPECT_EQ(dataCenter->danMuLoginState(), 1);
    const UserInfo anchor = dataCenter->userInfo();
    struct Case {
        const char* content;
        quint32 uid;
        bool isAnchor;
        int roomId;
        int danMuState;
        bool sent;
    };
    // States 1 and 2 both let a line through, so a line need not wait for the acknowledgement;
    // state 0 does not.
    const std::vector<Case> cases = {
        {"login sent", 1001, true, 777, 1, true},   {"acknowledged", 1001, true, 777, 2, true},
        {"no login", 1001, true, 777, 0, false},    {"no uid", 0, true, 777, 2, false},
        {"not anchor", 1001, false, 777, 2, false}, {"no room", 1001, true, 0, 2, false},
    };
    std::set<QString> expected;
    for (const Case& c : cases) {
        UserInfo user = anchor;
        user.uid = c.uid;
        user.isAnchor = c.isAnchor;
        user.roomId = c.roomId;
        dataCenter->setUserInfo(user);
        dataCenter->setDanMuLoginState(c.danMuState);
        serverCommu->reqDanMuChat(QString::fromLatin1(c.content));
        if (c.sent)
            expected.insert(QString::fromLatin1(c.content));
    }
    // The anchor is restored and one last line sent as a marker. Frames on one connection arrive
    // in order, so once "last" is recorded, any line that was wrongly sent before it has been
    // recorded too.
    dataCenter->setUserInfo(anchor);
    dataCenter->setDanMuLoginState(1);
    serverCommu->reqDanMuChat(QStringLiteral("last"));
    expected.insert(QStringLiteral("last"));
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray lines = chatFrames(3);
        return !lines.isEmpty() && lines.last().toObject().value("message").toObject().value("content") == "last";
    }, kWaitMs));
    std::set<QString> sent;
    for (const QJsonValue& frame : chatFrames(3)) {
        EXPECT_TRUE(frame.toObject().value("ok").toBool()) << errorsOf(frame).toStdString();
        const QJsonObject line = frame.toObject().value("message").toObject();
        sent.insert(line.value("content").toString());
        EXPECT_EQ(line.value("roomId").toInt(), 777);
        EXPECT_EQ(line.value("liveId").toString(), QStringLiteral("777"));
        EXPECT_EQ(line.value("uid").toInt(), 1001);
    }
    // Comparing the whole set catches both faults at once: a line that should have been sent and
    // is missing, and a line that should have been held back and is there.
    EXPECT_EQ(sent, expected);
    // The keep-alive runs only after an acknowledgement; without one nothing ticks.
    EXPECT_EQ(chatFrames(4).size(), 0);

    // Shutdown without an acknowledged login sends no logout: the platform
    // sees the connection close, which follows anything written on it.
    shutDown();
    ASSERT_TRUE(waitFor([&] { return fake().chatState().value("connected").toInt() == 0; }, kWaitMs));
    EXPECT_EQ(chatFrames(2).size(), 0);
}

// The remaining requests: what each reply stores, emits and asks next, on
// success and when the platform refuses.
// Every reply slot says why its request failed: the reason the transfer
// carries, or why the body that came cannot be read.
TEST_F(SessionTest, EveryReplySlotLogsWhyItsRequestFailed)
{
    // Ties a request to the platform action that has to fail and to the name under which the reply
    // slot writes its log line.
    struct Case {
        const char* slot;
        const char* action;
        std::function<void()> ask;
    };
    // The lambdas below capture by value, and what they copy is this plain pointer. They do not
    // own the object, which the test keeps alive until its end.
    ServerCommu* commu = serverCommu.get();
    const std::vector<Case> unguarded = {
        {"S2C_VersionInfoResp", "ClientInfoApiController/upgrade", [=] { commu->reqVersionInfo(); }},
        {"S2C_AnchorInfoResp", "AnchorPcApiController/getAnchorInfo", [=] { commu->reqAnchorInfo(1001); }},
        {"S2C_QueryKeyWordSwitchResp", "KeywordPcApiController/getKwdFilterStatus",
         [=] { commu->reqQueryKeyWordSwitch(777); }},
        {"S2C_KeyWordListSettingResp", "KeywordPcApiController/batchHandle",
         [=] { commu->reqKeyWordListSetting(777, {"x"}); }},
        {"S2C_VerifyKeyWordResp", "KeywordPcApiController/verifyKeyword",
         [=] { commu->reqVerifyKeyWord(1001, "t", "task-1"); }},
        {"S2C_SwitchKeyWordResp", "KeywordPcApiController/setKwdFilterStatus",
         [=] { commu->reqSwitchKeyWord(777, true); }},
        {"S2C_StartLiveResp", "LivePcApiController/liveSetting", [=] { commu->reqStartLive(1001); }},
        {"S2C_QueryStreamInfoResp", "LivePcApiController/getPushInfo", [=] { commu->reqStreamInfo(1001); }},
        {"S2C_QueryKeyWordListResp", "KeywordPcApiController/list", [=] { commu->reqQueryKeyWordList(777); }},
        {"S2C_GameListResp", "GamePcApiController/list", [=] { commu->reqGameList(); }},
        {"S2C_SetLiveInfoResp", "LivePcApiController/updateRoomInfo", [=] { commu->reqSetLiveInfo(777, "t", 1); }},
        {"S2C_BanListResp", "BlackListPcApiAction/list", [=] { commu->reqBanList(777, 1001); }},
        {"S2C_ReqBanStatusResp", "BlackListPcApiAction/checkSilence", [=] { commu->reqBanStatus(777, 1001, 2); }},
        {"S2C_SetBanResp", "BlackListPcApiAction/setSilence", [=] { commu->reqSetBan(777, 1001, 2); }},
        {"S2C_CancelBanResp", "BlackListPcApiAction/removeSilence", [=] { commu->reqCancelBan(777, 1001, 2); }},
        {"S2C_GiftListResp", "GiftClientApiController/getGiftList", [=] { commu->reqGiftInfoList(); }},
        {"S2C_GiftVersionFlagResp", "GiftClientApiController/getGiftVersionFlag",
         [=] { commu->reqGiftVersionFlag(); }},
        {"S2C_AccountVerifyCodeResp", "LoginApiAction/getCaptchaInfo", [=] { commu->reqAccountNewVerifyCode(); }},
    };
    // These share an action with a case above and ask once it is answered;
    // the logins one after the other, as only one may be pending.
    const std::vector<Case> afterwards = {
        {"S2C_UpdateAnchorInfoResp", "AnchorPcApiController/getAnchorInfo", [=] { commu->reqUpdateAnchorInfo(1001); }},
        {"S2C_StopLiveBeforeStartLiveResp", "LivePcApiController/liveSetting",
         [=] { commu->reqStoptLiveBeforeStartLive(1001); }},
        {"S2C_StopLiveResp", "LivePcApiController/liveSetting", [=] { commu->reqStopLive(1001); }},
        {"S2C_NormalLoginResp", "LoginApiAction/getUserLoginInfo",
         [=] { commu->reqLogin("anchor", "pw-123456", QString(), QString()); }},
        {"S2C_TicketLoginResp", "LoginApiAction/getUserInfoByTicket", [=] { commu->reqLogin("ST-1"); }},
    };
    const size_t logStart = applicationLog().size();
    const auto logged = [&](const Case& c) {
        return applicationLog().find(std::string("ServerEvent::") + c.slot
                                         + " the transfer failed: HTTP status 503, http_status = 503",
                                     logStart)
               != std::string::npos;
    };
    // No "times" here, so the failure stays in force for repeated requests. This matters for the
    // anchor request, which is asked again by itself after a failure, and for the second group,
    // which uses some of the same actions.
    const QJsonObject unavailable{{"http_status", 503}, {"mode", "empty"}};
    for (const Case& c : unguarded)
        ASSERT_TRUE(fake().setReply(QString::fromLatin1(c.action), unavailable));
    for (const Case& c : unguarded)
        c.ask();
    // All requests are sent first and waited for together, so the test takes one wait and not one
    // for each slot. The loop after it asks again slot by slot, so that a failure names the slot
    // concerned.
    EXPECT_TRUE(waitFor([&] { return std::all_of(unguarded.begin(), unguarded.end(), logged); }, kWaitMs));
    for (const Case& c : unguarded)
        EXPECT_TRUE(logged(c)) << c.slot;
    ASSERT_TRUE(fake().setReply(kPasswordLogin, unavailable));
    ASSERT_TRUE(fake().setReply(kTicketLogin, unavailable));
    for (const Case& c : afterwards) {
        c.ask();
        EXPECT_TRUE(waitFor([&] { return logged(c); }, kWaitMs)) << c.slot;
        // A failed transfer has to end the pending state as well. If the password login stayed
        // pending, the ticket login after it would not be sent and its log line would never come.
        EXPECT_FALSE(dataCenter->isLogining());
    }
    // The lost version reply is not taken for "no new version".
    EXPECT_EQ(applicationLog().find("S2C_VersionInfoResp there is no new version", logStart), std::string::npos);

    // A body that came but cannot be read, with its reason.
    ASSERT_TRUE(fake().resetReplies());
    struct Unreadable {
        QJsonObject script;
        const char* reason;
    };
    // Spaces after the closing brace are valid JSON, so the body is correct apart from its size.
    // The padding alone is as long as the bound, and the object in front of it takes the whole
    // body beyond it.
    const QString padding(static_cast<qsizetype>(protocol::tuning::kMaxReplyBodyBytes), QLatin1Char(' '));
    const Unreadable unreadable[] = {
        {{{"mode", "notjson"}}, "not JSON"},
        {{{"mode", "notgzip"}}, "no complete gzip stream"},
        {{{"mode", "badcheck"}}, "not a scrambled frame of the response key"},
        {{{"mode", "rawtext"}, {"text", "{\"state\":{\"code\":2000000}}" + padding}}, "inflates beyond its bound"},
    };
    for (const Unreadable& u : unreadable) {
        SCOPED_TRACE(u.reason);
        // The table is constant, so the script is copied before the limit to one use is added.
        QJsonObject script = u.script;
        script.insert("times", 1);
        ASSERT_TRUE(fake().setReply("LivePcApiController/liveSetting", script));
        // `stopped` starts as true so that the false checked below can only come from the signal,
        // and `answered` tells that the signal has come at all.
        bool stopped = true;
        bool answered = false;
        const auto connection = QObject::connect(serverEvent.get(), &ServerEvent::sigStopLive, [&](bool ok) {
            stopped = ok;
            answered = true;
        });
        const size_t before = applicationLog().size();
        serverCommu->reqStopLive(1001);
        ASSERT_TRUE(waitFor([&] { return answered; }, kWaitMs));
        QObject::disconnect(connection);
        EXPECT_FALSE(stopped);
        EXPECT_NE(applicationLog().find(std::string("ServerEvent::S2C_StopLiveResp the reply cannot be read: ")
                                            + u.reason,
                                        before),
                  std::string::npos)
            << applicationLog().substr(before);
    }
}

// While testing against a sandbox, a typo in config.ini's endpoint (or a
// missing one) must not send the test account's password anywhere else: the
// login fails at once with its own code, the chat makes no connection.
TEST_F(SessionTest, WhileTestingALoginWithoutAUsableEndpointIsRefusedAndSentNowhere)
{
    const std::string api = "127.0.0.1:" + std::to_string(fake().apiPort());
    const std::string chat = "127.0.0.1:" + std::to_string(fake().chatPort());
    // The same address with a semicolon in place of the colon before the port. It looks right at a
    // glance but names no usable endpoint.
    const std::string typo = "127.0.0.1;" + std::to_string(fake().apiPort());
    // The first file has a faulty value in both endpoint entries. The second has sound addresses,
    // but under a different key, so url_livetavix is missing and the other entry must not be used
    // in its place.
    const std::string configs[] = {
        "[Url]\nurl_livetavix=" + api + "|" + typo + "\nurl_chattavix=" + chat + "|" + chat + ":1\n[Test]\non=1\n",
        "[Url]\nurl_accountlogin=" + api + "|" + api + "\n[Test]\non=1\n",
    };
    for (const std::string& config : configs) {
        SCOPED_TRACE(config);
        testsupport::writeFile(m_install.file("config.ini"), config);
        // The settings have to be reset after the file is written, since the new content must
        // replace what was read for the fixture's own configuration.
        resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
        const size_t logStart = applicationLog().size();
        dataCenter->setLoginCache(LoginCache());
        serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-sandbox-1"), QString(), QString());
        // Checked without a wait: the refusal happens inside reqLogin, before anything is handed
        // to the network.
        EXPECT_FALSE(dataCenter->isLogining());
        EXPECT_EQ(dataCenter->loginCache().errorCode, QLatin1String(LoginCache::kNoEndpointCode));
        // The code of the password login is removed first, so that the next check sees one set by
        // the ticket login itself.
        dataCenter->setLoginCache(LoginCache());
        serverCommu->reqLogin(QStringLiteral("ST-1"));
        EXPECT_EQ(dataCenter->loginCache().errorCode, QLatin1String(LoginCache::kNoEndpointCode));
        EXPECT_NE(applicationLog().find("EndpointSettings [Url] url_livetavix is ", logStart), std::string::npos);
        EXPECT_NE(applicationLog().find("ServerCommu::reqLogin the password login is not sent: config.ini names no "
                                        "usable live endpoint ([Url] url_livetavix) while [Test] on=1",
                                        logStart),
                  std::string::npos);
        serverCommu->connectToDanmuServer();
        EXPECT_EQ(serverCommu->danmuConnection()->state(), QAbstractSocket::UnconnectedState);
        EXPECT_NE(applicationLog().find("ServerCommu::connectToDanmuServer config.ini names no usable chat endpoint",
                                        logStart),
                  std::string::npos);
    }
    waitForALaterReply(*serverCommu);  // sent nowhere either
    // The version request of the wait above is covered by this as well. Its reply slot logs the
    // failure, which is enough to end the wait, and the platform still has no record of any
    // request.
    EXPECT_EQ(fake().requests().size(), 0);
    EXPECT_EQ(fake().chatState().value("accepted").toInt(), 0);
}

// A reply whose transfer fails is no answer, although every byte that came
// is sound: the platform announces 1000 bytes more than the whole reply it
// sends, then closes. Nothing of the body is taken.
TEST_F(SessionTest, AReplyCutShortIsAFailedAnswerWhateverItsBodySays)
{
    // The body is the platform's standard successful answer. Taken at its word it would log the
    // user in, so the result depends entirely on whether the failed transfer is noticed.
    const QJsonObject cutShort{{"transfer", "short"}, {"missing", 1000}, {"times", 1}};
    const size_t logStart = applicationLog().size();
    struct Login {
        const QString action;
        std::function<void()> ask;
    };
    const Login logins[] = {
        {kPasswordLogin, [&] { serverCommu->reqLogin("anchor", "pw-123456", QString(), QString()); }},
        {kTicketLogin, [&] { serverCommu->reqLogin(QStringLiteral("ST-1")); }},
    };
    for (const Login& login : logins) {
        SCOPED_TRACE(login.action.toStdString());
        ASSERT_TRUE(fake().setReply(login.action, cutShort));
        login.ask();
        ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
        EXPECT_FALSE(dataCenter->isLogined());
        // The outcome matches that of an unreadable reply: code 1001, no ticket and uid 0. Nothing
        // from the body may reach the cache or the user information, not even in part.
        EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("1001"));
        EXPECT_TRUE(dataCenter->loginCache().serviceTicket.isEmpty());
        EXPECT_EQ(dataCenter->userInfo().uid, 0u);
    }
    EXPECT_NE(applicationLog().find("ServerEvent::S2C_NormalLoginResp the transfer failed: ", logStart),
              std::string::npos);
    EXPECT_NE(applicationLog().find("ServerEvent::S2C_TicketLoginResp the transfer failed: ", logStart),
              std::string::npos);

    // A live is not started on the push address of a cut reply.
    logIn();
    ASSERT_TRUE(fake().setReply("LivePcApiController/liveSetting", cutShort));
    QStringList started;
    QObject::connect(serverEvent.get(), &ServerEvent::sigStartLive,
                     [&](bool ok, const QString& code, const QString& url, const QString& pushCode) {
                         started << QStringList{ok ? "true" : "false", code, url, pushCode}.join(' ');
                     });
    serverCommu->reqStartLive(1001);
    ASSERT_TRUE(waitFor([&] { return !started.isEmpty(); }, kWaitMs));
    // The four values are joined with single spaces. The address and the push code are empty,
    // which leaves the two spaces at the end of the expected text.
    EXPECT_EQ(started, QStringList{"false 1001  "});
    // The next reply, whole, goes through.
    serverCommu->reqStartLive(1001);
    // The list is not emptied between the two starts, so the second result is its second entry.
    ASSERT_TRUE(waitFor([&] { return started.size() == 2; }, kWaitMs));
    EXPECT_EQ(started.last(), QStringLiteral("true 2000000 rtmp://127.0.0.1/live k1"));
}

// A reply that sends header lines for ever is given up at its header
// bound, well before the request's time-out, and the next login, on the
// same worker, is answered.
TEST_F(SessionTest, AReplyOfEndlessHeaderLinesFailsAndTheNextLoginIsAnswered)
{
    ASSERT_TRUE(fake().setReply(kPasswordLogin, QJsonObject{{"transfer", "endless_headers"}, {"times", 1}}));
    const size_t logStart = applicationLog().size();
    serverCommu->reqLogin("anchor", "pw-123456", QString(), QString());
    ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
    EXPECT_FALSE(dataCenter->isLogined());
    EXPECT_EQ(dataCenter->loginCache().errorCode, QStringLiteral("1001"));
    // The log text tells the header bound apart from a time-out. Both would end the login with
    // 1001, so the error code alone would not show which of them took effect.
    EXPECT_NE(applicationLog().find("reply header too large", logStart), std::string::npos);

    // No reset of the cache is needed in between: the failed login has left it neither pending nor
    // logged in, so the next one may be sent.
    serverCommu->reqLogin("anchor", "pw-123456", QString(), QString());
    ASSERT_TRUE(waitFor([&] { return !dataCenter->isLogining(); }, kWaitMs));
    EXPECT_TRUE(dataCenter->isLogined());
}

// Turns every signal into a short line of text and compares the lines after each request. The
// first half goes through the successful replies, the second through refusals, and the values
// stored in the first half are the ones that the refusals must leave unchanged.
TEST_F(SessionTest, EveryOtherReplyReachesItsSignalAndTheStore)
{
    logIn();
    // The room and the anchor flag are put into the store directly, without asking the platform
    // for them, so that no anchor request or chat connection mixes with the requests under test.
    UserInfo anchor = dataCenter->userInfo();
    anchor.roomId = 777;
    anchor.isAnchor = true;
    dataCenter->setUserInfo(anchor);
    ASSERT_TRUE(fake().configure({{"keyword_switch", true}, {"keywords", "a|b"}, {"gifts", 3}}));
    QStringList heard;
    const auto hear = [&](const QString& what) { heard << what; };
    const auto yes = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    ServerEvent* e = serverEvent.get();
    QObject::connect(e, &ServerEvent::sigQueryKeyWordSwitchResp,
                     [&] { hear("switch " + yes(dataCenter->isKeyWordSwitchOn())); });
    QObject::connect(e, &ServerEvent::sigSwitchKeyWordResp, [&](bool ok) { hear("set switch " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigQueryKeyWordListResp,
                     [&] { hear("keywords " + dataCenter->keyWordList().join(',')); });
    QObject::connect(e, &ServerEvent::sigKeyWordListSettingResp, [&](bool ok) { hear("set keywords " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigVerifyKeyWordResp,
                     [&](bool clean, const QString& taskId) { hear("verify " + yes(clean) + " " + taskId); });
    QObject::connect(e, &ServerEvent::sigStopLiveBeforeStartLive, [&](bool ok) { hear("stale stop " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigStartLive, [&](bool ok, const QString& code, const QString& url,
                                                        const QString& pushCode) {
        hear(QStringList{"start", yes(ok), code, url, pushCode}.join(' '));
    });
    QObject::connect(e, &ServerEvent::sigStopLive, [&](bool ok) { hear("stop " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigQueryStreamInfoResp, [&](bool ok, const QString& url, const QString& code) {
        hear(QStringList{"stream", yes(ok), url, code}.join(' '));
    });
    QObject::connect(e, &ServerEvent::sigSetLiveInfoResp, [&](bool ok) { hear("live info " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigReqBanStatusResp, [&](bool banned) { hear("ban status " + yes(banned)); });
    QObject::connect(e, &ServerEvent::sigSetBanResp, [&](bool ok) { hear("ban " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigCancelResp, [&](bool ok) { hear("unban " + yes(ok)); });
    QObject::connect(e, &ServerEvent::sigGiftVersionFlagResp, [&](const QString& flag) { hear("gift flag " + flag); });
    QObject::connect(e, &ServerEvent::sigGiftListResp,
                     [&] { hear(QStringLiteral("gifts %1").arg(dataCenter->giftList().size())); });

    // Runs one step on its own: forget the earlier signals, ask, wait for the expected number,
    // then wait for a later reply so that a surplus signal is included too. The list is returned
    // as a copy, because the next step empties the original.
    const auto run = [&](const std::function<void()>& ask, int replies) {
        heard.clear();
        ask();
        EXPECT_TRUE(waitFor([&] { return heard.size() >= replies; }, kWaitMs));
        waitForALaterReply(*serverCommu);
        return heard;
    };
    const QString push = QStringLiteral("rtmp://127.0.0.1/live k1");
    EXPECT_EQ(run([&] { serverCommu->reqQueryKeyWordSwitch(777); }, 1), QStringList{"switch true"});
    // Setting the switch asks for it again.
    EXPECT_EQ(run([&] { serverCommu->reqSwitchKeyWord(777, false); }, 2),
              (QStringList{"set switch true", "switch false"}));
    // Leaves the switch on. The refusals further down ask to turn it off, and it must still be on
    // afterwards.
    EXPECT_EQ(run([&] { serverCommu->reqSwitchKeyWord(777, true); }, 2),
              (QStringList{"set switch true", "switch true"}));
    const QJsonArray switches = requestsOf("KeywordPcApiController/setKwdFilterStatus");
    ASSERT_EQ(switches.size(), 2);
    EXPECT_EQ(dataOf(switches[0]).value("status").toInt(), 0);
    EXPECT_EQ(dataOf(switches[1]).value("status").toInt(), 1);
    EXPECT_EQ(run([&] { serverCommu->reqQueryKeyWordList(777); }, 1), QStringList{"keywords a,b"});
    // The keyword " y " is given with spaces and comes back as "y". The list that is stored is the
    // one asked for after the setting, and x and y are what the refusals must leave in place.
    EXPECT_EQ(run([&] { serverCommu->reqKeyWordListSetting(777, {"x", " y "}); }, 2),
              (QStringList{"set keywords true", "keywords x,y"}));
    EXPECT_EQ(run([&] { serverCommu->reqVerifyKeyWord(1001, "a fine title", "task-7"); }, 1),
              QStringList{"verify true task-7"});
    // Without a task id the request's own one comes back.
    const QStringList own = run([&] { serverCommu->reqVerifyKeyWord(1001, "a badword title", QString()); }, 1);
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(own[0].startsWith("verify false ")) << own[0].toStdString();
    // "verify false " is 13 characters long, so mid(13) is the task id alone. It has to be a
    // number above 0, as toUInt gives 0 for text that is no number.
    EXPECT_GT(own[0].mid(13).toUInt(), 0u) << own[0].toStdString();
    EXPECT_EQ(run([&] { serverCommu->reqStoptLiveBeforeStartLive(1001); }, 1), QStringList{"stale stop true"});
    EXPECT_EQ(run([&] { serverCommu->reqStartLive(1001); }, 1), QStringList{"start true 2000000 " + push});
    EXPECT_EQ(run([&] { serverCommu->reqStopLive(1001); }, 1), QStringList{"stop true"});
    // All three live requests go to the same action and differ in the status they send: 0 for the
    // stop before a start, 1 for the start, 0 for the stop.
    const QJsonArray switchesLive = requestsOf("LivePcApiController/liveSetting");
    ASSERT_EQ(switchesLive.size(), 3);
    EXPECT_EQ(dataOf(switchesLive[0]).value("status").toInt(), 0);
    EXPECT_EQ(dataOf(switchesLive[1]).value("status").toInt(), 1);
    EXPECT_EQ(dataOf(switchesLive[2]).value("status").toInt(), 0);
    EXPECT_EQ(run([&] { serverCommu->reqStreamInfo(1001); }, 1), QStringList{"stream true " + push});
    // The title holds a space, a colon and a slash, characters that an encoding step could alter;
    // the recorded request must show it unchanged.
    EXPECT_EQ(run([&] { serverCommu->reqSetLiveInfo(777, "tonight: chess/go", 12); }, 1),
              QStringList{"live info true"});
    const QJsonObject liveInfo = dataOf(requestsOf("LivePcApiController/updateRoomInfo").last());
    EXPECT_EQ(liveInfo.value("title").toString(), QStringLiteral("tonight: chess/go"));
    EXPECT_EQ(liveInfo.value("gameId").toInt(), 12);
    EXPECT_EQ(run([&] { serverCommu->reqBanStatus(777, 1001, 2002); }, 1), QStringList{"ban status true"});
    EXPECT_EQ(run([&] { serverCommu->reqSetBan(777, 1001, 2002); }, 1), QStringList{"ban true"});
    EXPECT_EQ(run([&] { serverCommu->reqCancelBan(777, 1001, 2002); }, 1), QStringList{"unban true"});
    EXPECT_EQ(dataOf(requestsOf("BlackListPcApiAction/setSilence").last()).value("kxid").toInt(), 2002);
    EXPECT_EQ(run([&] { serverCommu->reqGiftVersionFlag(); }, 1), QStringList{"gift flag v1"});
    EXPECT_EQ(run([&] { serverCommu->reqGiftInfoList(); }, 1), QStringList{"gifts 3"});
    // The second of the three gifts, so that its values depend on its position: id 2, price 20 and
    // a logo ending in 2.png. Values of the first gift copied to all the others would be noticed.
    const GiftInfo gift = dataCenter->giftList().at(1);
    EXPECT_EQ(gift.id, 2u);
    EXPECT_EQ(gift.goldPrice, 20u);
    EXPECT_EQ(gift.description, QStringLiteral("a gift / present"));
    EXPECT_TRUE(gift.logo.endsWith("/g/2.png")) << gift.logo.toStdString();
    // Goes over every request recorded so far, so a malformed one is found even if its own step
    // above checked only the signal.
    for (const QJsonValue& record : fake().requests())
        EXPECT_TRUE(record.toObject().value("ok").toBool()) << errorsOf(record).toStdString();

    // Refused: "always" signals carry false, the others stay silent, the
    // stored values stay as they were and nothing more is asked.
    for (const char* action :
         {"KeywordPcApiController/getKwdFilterStatus", "KeywordPcApiController/setKwdFilterStatus",
          "KeywordPcApiController/list", "KeywordPcApiController/batchHandle", "KeywordPcApiController/verifyKeyword",
          "LivePcApiController/liveSetting", "LivePcApiController/getPushInfo", "LivePcApiController/updateRoomInfo",
          "BlackListPcApiAction/checkSilence", "BlackListPcApiAction/setSilence",
          "BlackListPcApiAction/removeSilence", "GiftClientApiController/getGiftVersionFlag",
          "GiftClientApiController/getGiftList"})
        ASSERT_TRUE(fake().setReply(QString::fromLatin1(action), {{"code", 5000002}, {"data", QJsonValue()}}));
    // Thirteen requests are sent at once, but only eight signals are due. The switch query, the
    // keyword list, the keyword check, the gift flag and the gift list say nothing when refused.
    const QStringList refused = run(
        [&] {
            serverCommu->reqQueryKeyWordSwitch(777);
            serverCommu->reqSwitchKeyWord(777, false);
            serverCommu->reqQueryKeyWordList(777);
            serverCommu->reqKeyWordListSetting(777, {"z"});
            serverCommu->reqVerifyKeyWord(1001, "t", "task-8");
            serverCommu->reqStartLive(1001);
            serverCommu->reqStreamInfo(1001);
            serverCommu->reqSetLiveInfo(777, "t", 1);
            serverCommu->reqBanStatus(777, 1001, 2002);
            serverCommu->reqSetBan(777, 1001, 2002);
            serverCommu->reqCancelBan(777, 1001, 2002);
            serverCommu->reqGiftVersionFlag();
            serverCommu->reqGiftInfoList();
        },
        8);
    // Compared as a set, because replies to requests sent together may arrive in any order. The
    // start signal passes the platform's code on, followed by an empty address and push code.
    EXPECT_EQ(std::set<QString>(refused.begin(), refused.end()),
              (std::set<QString>{"set switch false", "set keywords false", "start false 5000002  ", "stream false  ",
                                 "live info false", "ban status false", "ban false", "unban false"}));
    EXPECT_TRUE(dataCenter->isKeyWordSwitchOn());
    EXPECT_EQ(dataCenter->keyWordList(), (QStringList{"x", "y"}));
    EXPECT_EQ(dataCenter->giftList().size(), 3);
    // The refused gift list emits nothing, so its reply may still be on its way.
    EXPECT_TRUE(waitFor(
        [] { return applicationLog().find("ServerEvent::S2C_GiftListResp resp error = 5000002") != std::string::npos; },
        kWaitMs));

    // A refusal whose data still says true is a refusal.
    for (const char* action : {"BlackListPcApiAction/setSilence", "BlackListPcApiAction/removeSilence"})
        ASSERT_TRUE(fake().setReply(QString::fromLatin1(action), {{"code", 5000002}, {"data", true}}));
    EXPECT_EQ(run([&] { serverCommu->reqSetBan(777, 1001, 2002); }, 1), QStringList{"ban false"});
    EXPECT_EQ(run([&] { serverCommu->reqCancelBan(777, 1001, 2002); }, 1), QStringList{"unban false"});

    // A transfer that fails reads as the undecodable 1001.
    ASSERT_TRUE(fake().resetReplies());
    // The earlier refusals have no limit on their use, so they are removed first. Otherwise the
    // code 5000002 could still come back here instead of the failed transfer.
    ASSERT_TRUE(fake().setReply("LivePcApiController/liveSetting", {{"http_status", 500}, {"mode", "empty"}}));
    EXPECT_EQ(run([&] { serverCommu->reqStartLive(1001); }, 1), QStringList{"start false 1001  "});
}

} // namespace
