// Every request of the API catalogue goes through Wirekit to the fake
// platform, which decodes and checks it on its own; every reply kind comes
// back into its reply packet.

#include "accountverifycodepackets.h"
#include "anchorinfopackets.h"
#include "banlistpackets.h"
#include "banstatuspackets.h"
#include "cancelbanpackets.h"
#include "gamelistpackets.h"
#include "giftlistpackets.h"
#include "giftversionpackets.h"
#include "keywordlistsettingpackets.h"
#include "liveinfopackets.h"
#include "normalloginpackets.h"
#include "querykeywordlistpackets.h"
#include "querykeywordswitchpackets.h"
#include "querystreaminfopackets.h"
#include "setbanpackets.h"
#include "switchkeywordpackets.h"
#include "switchlivepackets.h"
#include "ticketloginpackets.h"
#include "verifykeywordpackets.h"
#include "versioninfopackets.h"

#include "clientfacts.h"
#include "endpointsettings.h"
#include "protocolsettings.h"

#include "httpconnection.h"

#include "fakeplatform.h"
#include "qtwait.h"
#include "tempdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::FakePlatform;
using testsupport::TempDir;
using testsupport::waitFor;

// Upper bound in milliseconds on one wait for done(). It has to stay above any delay a test
// scripts; the longest here is 2000.
constexpr int kWaitMs = 15000;

// What done() delivered, copied out so a test can look at it after the signal handler has
// returned. With done still false, the other fields hold only their defaults.
struct Outcome {
    bool done = false;
    bool transferOk = false;
    QByteArray data;
    QString taskId;
};

// One platform and one client install serve all tests of the class, while the fixture object, and
// so the connection, is new for each test. Request packets go out through send() or roundTrip();
// lastRequest() then asks the platform what it received, so both directions are checked
// independently of each other.
class CatalogueTest : public ::testing::Test {
protected:
    // The order matters: the platform is started before its client configuration is written into
    // the install directory, and the settings are pointed at that directory only once the
    // configuration is there to be read.
    static void SetUpTestSuite()
    {
        s_install = std::make_unique<TempDir>();
        s_fake = std::make_unique<FakePlatform>();
        ASSERT_TRUE(s_fake->start()) << s_fake->lastError();
        s_fake->writeClientConfig(s_install->path());
        resetEndpointSettingsForTesting(QString::fromStdString(s_install->path()));
    }
    static void TearDownTestSuite()
    {
        // The settings let go of the install directory before the platform and the directory
        // itself are destroyed.
        resetEndpointSettingsForTesting(QString());
        s_fake.reset();
        s_install.reset();
    }
    void SetUp() override
    {
        // Stops before fake() dereferences a null pointer. A fatal failure in SetUp() also keeps
        // the test body from running.
        ASSERT_TRUE(s_fake);
        // The platform outlives the single test, so recorded requests and scripted replies are
        // dropped here; otherwise lastRequest() could find a record from an earlier test.
        fake().clear();
        fake().resetReplies();
    }

    static FakePlatform& fake() { return *s_fake; }

    // Marshals the request, sends it through its delegate and waits for done().
    template <typename Delegate>
    Outcome send(protocol::HttpPacketBase& request, const QString& taskId = {})
    {
        // The packet is marshalled before the delegate takes it as post data, so callers must have
        // set all its fields by the time they call send().
        request.marshal();
        auto* delegate = new Delegate;
        if (!taskId.isEmpty())
            delegate->setTaskId(taskId);
        // EXPECT rather than ASSERT, because the fatal form works only in functions returning void
        // and this one returns an Outcome.
        EXPECT_TRUE(delegate->setPostData(&request));
        Outcome outcome;
        // Connected before the request is issued, so the signal cannot fire unheard.
        QObject::connect(delegate, &HttpRequestDelegate::done,
                         [&outcome](HttpRequestDelegate* finished, bool ok, const QByteArray& data) {
                             outcome.done = true;
                             outcome.transferOk = ok;
                             outcome.data = data;
                             // The id is read back from the delegate that finished, not from the
                             // argument, which lets a test prove that it travelled with the
                             // request.
                             outcome.taskId = finished->taskId();
                         });
        m_connection.request(delegate);
        EXPECT_TRUE(waitFor([&] { return outcome.done; }, kWaitMs));
        return outcome;
    }

    // Why the reply could not be read, if it could not.
    template <typename Delegate, typename Reply>
    protocol::ReplyFault roundTrip(protocol::HttpPacketBase& request, Reply& reply)
    {
        // Only the received bytes count here; transferOk is dropped. Tests that need it, or the
        // task id, call send() themselves and unmarshal the data on their own.
        return reply.unmarshal(send<Delegate>(request).data).fault;
    }

    // The platform's record of the last request: it must have found nothing
    // wrong with it.
    QJsonObject lastRequest(const char* action)
    {
        // Looks at the newest record only, so call it after the request in question and before
        // sending the next one.
        const QJsonArray all = fake().requests();
        EXPECT_FALSE(all.isEmpty());
        if (all.isEmpty())
            return {};
        const QJsonObject record = all.last().toObject();
        EXPECT_EQ(record.value("path").toString(), QLatin1String(action));
        // The platform's own list of complaints is printed on failure, which shows what it
        // disliked about the request rather than just that it did.
        EXPECT_TRUE(record.value("ok").toBool())
            << action << ": " << QJsonDocument(record.value("errors").toArray()).toJson().constData();
        // The client block is compared with what the application reports about itself, so these
        // two fields are checked on each request a test looks up.
        EXPECT_EQ(record.value("client").toObject().value("si").toString(), getSingleInstanceUuid());
        EXPECT_EQ(record.value("client").toObject().value("ve").toString(), protocol::installedVersion());
        return record;
    }

    // toObject() turns a null or missing value into an empty object. Where the difference matters,
    // as with the gift requests, use lastRequest() and test the value directly.
    QJsonObject lastData(const char* action) { return lastRequest(action).value("data").toObject(); }

    // Belongs to the single test, so a changed time-out does not carry over into the next one.
    HttpConnection m_connection;

    static std::unique_ptr<TempDir> s_install;
    static std::unique_ptr<FakePlatform> s_fake;
};

std::unique_ptr<TempDir> CatalogueTest::s_install;
std::unique_ptr<FakePlatform> CatalogueTest::s_fake;

// Walks through the login steps in turn: captcha, password login, login by ticket, and finally a
// refused password login that asks for a new captcha.
TEST_F(CatalogueTest, LoginRequests)
{
    protocol::AccountVerifyCodeReqPacket captchaRequest;
    protocol::AccountVerifyCodeRespPacket captcha;
    roundTrip<protocol::AccountVerifyCodeHttpRequestDelegate>(captchaRequest, captcha);
    const QJsonObject captchaData = lastData("LoginApiAction/getCaptchaInfo");
    EXPECT_EQ(captchaData.value("mac").toString(), protocol::macAddress());
    // The captcha request puts "Windows " before the description, while the password login below
    // sends the bare description. Both forms are pinned, so do not unify them.
    EXPECT_EQ(captchaData.value("machine").toString(), QStringLiteral("Windows ") + protocol::osDescription());
    EXPECT_TRUE(captcha.isSuccess());
    // The packet counts as successful while its status is "52000", the same status the refused
    // login carries further down. Success of the reply and the status inside it are separate
    // things.
    EXPECT_EQ(captcha.status, QStringLiteral("52000"));
    EXPECT_EQ(captcha.captchaId, QStringLiteral("C-1"));
    EXPECT_EQ(captcha.captchaImage.size(), QSize(4, 3));

    protocol::NormalLoginReqPacket loginRequest;
    loginRequest.loginName = QStringLiteral("anchor");
    // Slash, quote and a non-ASCII letter are the characters that JSON escaping and text encoding
    // could alter; the check on the received password demands the string back unchanged.
    loginRequest.password = QStringLiteral("pw/\"1\u00e9");
    loginRequest.captchaId = QStringLiteral("C-1");
    loginRequest.captchaCode = QStringLiteral("x7");
    protocol::NormalLoginRespPacket login;
    roundTrip<protocol::NormalLoginHttpRequestDelegate>(loginRequest, login);
    const QJsonObject loginData = lastData("LoginApiAction/getUserLoginInfo");
    EXPECT_EQ(loginData.value("password").toString(), loginRequest.password);
    EXPECT_EQ(loginData.value("captchaCode").toString(), QStringLiteral("x7"));
    EXPECT_EQ(loginData.value("machine").toString(), protocol::osDescription());
    EXPECT_TRUE(login.isLoginSuccess());
    EXPECT_EQ(login.uid, 1001u);
    EXPECT_EQ(login.serviceTicket, QStringLiteral("ST-1"));
    EXPECT_EQ(login.nickname, QStringLiteral("anchor"));

    protocol::TicketLoginReqPacket ticketRequest;
    ticketRequest.ticket = QStringLiteral("ST-1");
    protocol::TicketLoginRespPacket ticket;
    roundTrip<protocol::TicketLoginHttpRequestDelegate>(ticketRequest, ticket);
    EXPECT_EQ(lastData("LoginApiAction/getUserInfoByTicket").value("ticket").toString(), QStringLiteral("ST-1"));
    EXPECT_TRUE(ticket.isLoginSuccess());
    // Differs from the "ST-1" that was sent, so the value must have come from the reply and not
    // from the request.
    EXPECT_EQ(ticket.serviceTicket, QStringLiteral("ST-2"));
    EXPECT_TRUE(ticket.avatarUri.endsWith(QStringLiteral("/a/1.png")));
    EXPECT_EQ(ticket.gender, QStringLiteral("male"));

    // A refused password login: status from the reply, captcha to answer.
    ASSERT_TRUE(fake().setReply("LoginApiAction/getUserLoginInfo",
                                {{"times", 1},
                                 {"data", QJsonObject{{"status", "52000"},
                                                      {"data", QJsonObject{{"captcha_id", "C-2"}}}}}}));
    // The captcha id is nested one level deeper than the status in the scripted reply, yet both
    // must land in plain fields of the same packet.
    protocol::NormalLoginReqPacket retry;
    retry.loginName = QStringLiteral("anchor");
    protocol::NormalLoginRespPacket refused;
    roundTrip<protocol::NormalLoginHttpRequestDelegate>(retry, refused);
    lastRequest("LoginApiAction/getUserLoginInfo");
    EXPECT_FALSE(refused.isLoginSuccess());
    EXPECT_EQ(refused.status, QStringLiteral("52000"));
    EXPECT_EQ(refused.captchaId, QStringLiteral("C-2"));
}

TEST_F(CatalogueTest, ProfileRoomAndLiveRequests)
{
    protocol::AnchorInfoReqPacket anchorRequest;
    anchorRequest.kxid = 1001;
    protocol::AnchorInfoRespPacket anchor;
    roundTrip<protocol::AnchorInfoHttpRequestDelegate>(anchorRequest, anchor);
    // Comparing the whole object also catches a surplus field, which a check of single values
    // would miss.
    EXPECT_EQ(lastData("AnchorPcApiController/getAnchorInfo"), (QJsonObject{{"kxid", 1001}}));
    EXPECT_EQ(anchor.userName, QStringLiteral("anchor"));
    EXPECT_EQ(anchor.fans, 12);
    EXPECT_EQ(anchor.roomId, 777);
    EXPECT_TRUE(anchor.avatar.startsWith(QStringLiteral("http://127.0.0.1:")));

    protocol::LiveInfoReqPacket roomRequest;
    roomRequest.roomId = 777;
    // Mixes a slash, quotes, a Chinese character and a tab. JSON does not allow a raw tab inside a
    // string, so it has to be escaped on the way out and restored by the platform.
    roomRequest.title = QStringLiteral("T/1 \"quoted\" \u4e2d\t");
    roomRequest.gameId = 5;
    protocol::LiveInfoRespPacket room;
    roundTrip<protocol::LiveInfoHttpRequestDelegate>(roomRequest, room);
    EXPECT_EQ(lastData("LivePcApiController/updateRoomInfo"),
              (QJsonObject{{"roomId", 777}, {"title", roomRequest.title}, {"gameId", 5}}));
    EXPECT_TRUE(room.isSuccess());

    protocol::QueryStreamInfoReqPacket streamRequest;
    streamRequest.kxid = 1001;
    protocol::QueryStreamInfoRespPacket stream;
    roundTrip<protocol::QueryStreamInfoHttpRequestDelegate>(streamRequest, stream);
    EXPECT_EQ(lastData("LivePcApiController/getPushInfo"), (QJsonObject{{"kxid", 1001}}));
    EXPECT_EQ(stream.pushCode, QStringLiteral("k1"));
    EXPECT_EQ(stream.pushUrl, QStringLiteral("rtmp://127.0.0.1/live"));

    // Off, on, off: the last round shows that the push code is gone again after the live status
    // was on, not merely absent before the first start.
    for (quint32 status : {0u, 1u, 0u}) {
        protocol::SwitchLiveReqPacket liveRequest;
        liveRequest.kxid = 1001;
        liveRequest.status = status;
        protocol::SwitchLiveRespPacket live;
        roundTrip<protocol::SwitchLiveHttpRequestDelegate>(liveRequest, live);
        // The cast is needed because QJsonValue has no constructor for an unsigned int, and the
        // conversion would be ambiguous.
        EXPECT_EQ(lastData("LivePcApiController/liveSetting"),
                  (QJsonObject{{"kxid", 1001}, {"status", static_cast<int>(status)}}));
        EXPECT_TRUE(live.isSuccess());
        EXPECT_EQ(live.status, status);
        EXPECT_EQ(live.pushCode, status ? QStringLiteral("k1") : QString());
    }

    protocol::VersionInfoReqPacket versionRequest;
    protocol::VersionInfoRespPacket noVersion;
    EXPECT_EQ(roundTrip<protocol::VersionInfoHttpRequestDelegate>(versionRequest, noVersion),
              protocol::ReplyFault::EmptyBody);
    // A version request has no fields of its own and sends this placeholder object, unlike the
    // gift requests, which send null.
    EXPECT_EQ(lastData("ClientInfoApiController/upgrade"), (QJsonObject{{"emptytag", 0}}));
    EXPECT_EQ(noVersion.code(), 1001u);  // an empty body: no new version
    QJsonObject offered{{"id", "9"}, {"versionCode", "2.0.0.1"}, {"downloadUrl", "http://127.0.0.1/v.exe"},
                        {"description", "new|things"}, {"force", "1"}};
    ASSERT_TRUE(fake().setReply("ClientInfoApiController/upgrade", {{"times", 1}, {"data", offered}}));
    protocol::VersionInfoReqPacket again;
    protocol::VersionInfoRespPacket version;
    roundTrip<protocol::VersionInfoHttpRequestDelegate>(again, version);
    EXPECT_EQ(version.versionCode, QStringLiteral("2.0.0.1"));
    EXPECT_EQ(version.downloadUrl, QStringLiteral("http://127.0.0.1/v.exe"));
    EXPECT_EQ(version.force, QStringLiteral("1"));
    EXPECT_EQ(version.id, QStringLiteral("9"));
    // The offer above has no icon entry; a missing field must leave the member empty and not spoil
    // the rest of the reply.
    EXPECT_TRUE(version.iconUrl.isEmpty());
}

TEST_F(CatalogueTest, ListsAndCatalogues)
{
    // Sets how many entries the platform holds. Three games against a page size of two make the
    // total and the length of the page differ.
    ASSERT_TRUE(fake().configure({{"games", 3}, {"bans", 2}, {"gifts", 3}}));
    protocol::GameListReqPacket firstPage;
    firstPage.offset = 0;
    firstPage.size = 2;
    protocol::GameListRespPacket games;
    roundTrip<protocol::GameListHttpRequestDelegate>(firstPage, games);
    EXPECT_EQ(lastData("GamePcApiController/list"), (QJsonObject{{"offset", 0}, {"size", 2}}));
    // The total counts all games, 3, although the page carries only 2. Code that pages through the
    // list must not take one for the other.
    EXPECT_EQ(games.total, 3u);
    ASSERT_EQ(games.list.size(), 2);
    EXPECT_EQ(games.list[1].gameId, 2u);
    EXPECT_EQ(games.list[1].gameName, QStringLiteral("game 2"));

    protocol::BanListReqPacket banRequest;
    banRequest.roomId = 777;
    banRequest.anchorKxid = 1001;
    banRequest.size = 20;
    protocol::BanListRespPacket bans;
    roundTrip<protocol::BanListHttpRequestDelegate>(banRequest, bans);
    // The offset was not set on the request, so this also pins its default of 0.
    EXPECT_EQ(lastData("BlackListPcApiAction/list"),
              (QJsonObject{{"roomId", 777}, {"anchorKxid", 1001}, {"offset", 0}, {"size", 20}}));
    EXPECT_EQ(bans.total, 2u);
    ASSERT_EQ(bans.list.size(), 2);
    EXPECT_EQ(bans.list[1].kxid, 3001u);
    EXPECT_EQ(bans.list[1].roomId, 777u);
    EXPECT_EQ(bans.list[1].nickName, QStringLiteral("viewer 1"));

    protocol::GiftVersionReqPacket flagRequest;
    protocol::GiftVersionRespPacket flag;
    roundTrip<protocol::GiftVersionHttpRequestDelegate>(flagRequest, flag);
    // isNull() is false for a missing key, so the request has to carry "data" with an explicit
    // null.
    EXPECT_TRUE(lastRequest("GiftClientApiController/getGiftVersionFlag").value("data").isNull());
    EXPECT_EQ(flag.flag, QStringLiteral("v1"));

    protocol::GiftListReqPacket giftRequest;
    protocol::GiftListRespPacket gifts;
    roundTrip<protocol::GiftListHttpRequestDelegate>(giftRequest, gifts);
    EXPECT_TRUE(lastRequest("GiftClientApiController/getGiftList").value("data").isNull());
    ASSERT_EQ(gifts.list.size(), 3);
    // The last of three entries: index 2 has id 3. Reading the last one shows that the entries
    // before it were stepped through correctly.
    const GiftInfo& gift = gifts.list[2];
    EXPECT_EQ(gift.id, 3u);
    EXPECT_EQ(gift.name, QStringLiteral("gift 3"));
    EXPECT_EQ(gift.giftType, 1u);
    EXPECT_EQ(gift.payType, 2u);
    EXPECT_EQ(gift.goldPrice, 30u);
    EXPECT_EQ(gift.silverPrice, 2u);
    EXPECT_EQ(gift.description, QStringLiteral("a gift / present"));
    EXPECT_EQ(gift.weight, 2u);
    EXPECT_TRUE(gift.logo.endsWith(QStringLiteral("/g/3.png")));
    EXPECT_TRUE(gift.banner.endsWith(QStringLiteral("/b/3.png")));

    // A gift list far beyond 10000 bytes decodes whole.
    ASSERT_TRUE(fake().configure({{"gifts", 600}}));
    protocol::GiftListReqPacket bigRequest;
    protocol::GiftListRespPacket bigList;
    EXPECT_EQ(roundTrip<protocol::GiftListHttpRequestDelegate>(bigRequest, bigList), protocol::ReplyFault::None);
    EXPECT_EQ(bigList.list.size(), 600);
    // The platform is shared by the whole class, so the small count is put back for whatever runs
    // next.
    ASSERT_TRUE(fake().configure({{"gifts", 3}}));
}

TEST_F(CatalogueTest, BanAndKeywordRequests)
{
    // Generic so that it fits the three ban packets, which need only have these three field names
    // in common.
    auto banTarget = [](auto& request) {
        request.roomId = 777;
        request.anchorKxid = 1001;
        request.kxid = 3001;
    };
    {
        protocol::BanStatusReqPacket request;
        banTarget(request);
        protocol::BanStatusRespPacket reply;
        roundTrip<protocol::BanStatusHttpRequestDelegate>(request, reply);
        EXPECT_TRUE(reply.result);
        EXPECT_EQ(lastData("BlackListPcApiAction/checkSilence"),
                  (QJsonObject{{"roomId", 777}, {"anchorKxid", 1001}, {"kxid", 3001}}));
    }
    {
        protocol::SetBanReqPacket request;
        banTarget(request);
        protocol::SetBanRespPacket reply;
        roundTrip<protocol::SetBanHttpRequestDelegate>(request, reply);
        EXPECT_TRUE(reply.result);
        EXPECT_EQ(lastData("BlackListPcApiAction/setSilence").value("kxid").toInt(), 3001);
    }
    {
        protocol::CancelBanReqPacket request;
        banTarget(request);
        protocol::CancelBanRespPacket reply;
        roundTrip<protocol::CancelBanHttpRequestDelegate>(request, reply);
        EXPECT_TRUE(reply.result);
        EXPECT_EQ(lastData("BlackListPcApiAction/removeSilence").value("kxid").toInt(), 3001);
    }

    protocol::KeyWordListSettingReqPacket setting;
    setting.roomId = 777;
    // Words are trimmed, those left empty are dropped, and the rest are joined with a bar: " x ",
    // "", "y/z" and "  " become "x|y/z". The slash is not a separator and stays.
    setting.keywords = QStringList{" x ", "", "y/z", "  "};
    protocol::KeyWordListSettingRespPacket settingReply;
    roundTrip<protocol::KeyWordListSettingHttpRequestDelegate>(setting, settingReply);
    EXPECT_EQ(lastData("KeywordPcApiController/batchHandle"), (QJsonObject{{"roomId", 777}, {"keywords", "x|y/z"}}));
    EXPECT_TRUE(settingReply.isSuccess());

    protocol::QueryKeyWordListReqPacket listRequest;
    listRequest.roomId = 777;
    protocol::QueryKeyWordListRespPacket list;
    roundTrip<protocol::QueryKeyWordListHttpRequestDelegate>(listRequest, list);
    EXPECT_EQ(lastData("KeywordPcApiController/list"), (QJsonObject{{"roomId", 777}}));
    // The joined text is split again into single words, giving the same two that were sent in the
    // batch above.
    EXPECT_EQ(list.keywords, (QStringList{"x", "y/z"}));

    protocol::SwitchKeyWordReqPacket switchRequest;
    switchRequest.roomId = 777;
    switchRequest.status = 1;
    protocol::SwitchKeyWordRespPacket switched;
    roundTrip<protocol::SwitchKeyWordHttpRequestDelegate>(switchRequest, switched);
    EXPECT_EQ(lastData("KeywordPcApiController/setKwdFilterStatus"), (QJsonObject{{"roomId", 777}, {"status", 1}}));
    EXPECT_TRUE(switched.result);

    protocol::QueryKeyWordSwitchReqPacket stateRequest;
    stateRequest.roomId = 777;
    protocol::QueryKeyWordSwitchRespPacket state;
    roundTrip<protocol::QueryKeyWordSwitchHttpRequestDelegate>(stateRequest, state);
    EXPECT_EQ(lastData("KeywordPcApiController/getKwdFilterStatus"), (QJsonObject{{"roomId", 777}}));
    // Agrees with the status of 1 that was switched on just before, so keep the two requests in
    // this order.
    EXPECT_TRUE(state.result);

    // std::pair deduces const char* for both literals despite their different lengths, so the two
    // elements share one type, as the list requires.
    for (const auto& [keyword, clean] : {std::pair{"a clean title", true}, std::pair{"has a badword in it", false}}) {
        protocol::VerifyKeyWordReqPacket verifyRequest;
        verifyRequest.kxid = 1001;
        verifyRequest.keyword = QString::fromLatin1(keyword);
        // Uses send() because roundTrip() would discard the task id, which is how a caller can
        // tell which question a verdict answers.
        const Outcome outcome = send<protocol::VerifyKeyWordHttpRequestDelegate>(verifyRequest, "task-7");
        EXPECT_EQ(outcome.taskId, QStringLiteral("task-7"));
        EXPECT_EQ(lastData("KeywordPcApiController/verifyKeyword"),
                  (QJsonObject{{"kxid", 1001}, {"keyword", QString::fromLatin1(keyword)}}));
        protocol::VerifyKeyWordRespPacket verdict;
        // Must hold before the verdict is compared: a false result means a rejected keyword only
        // if the reply was actually read.
        ASSERT_TRUE(verdict.unmarshal(outcome.data).isRead());
        EXPECT_EQ(verdict.result, clean) << keyword;
    }
}

// Runs one request against a table of scripted replies, from success through platform errors to
// each stage at which decoding can break off.
TEST_F(CatalogueTest, EveryReplyKindReadsBack)
{
    using protocol::ReplyFault;
    struct Case {
        const char* name;
        QJsonObject script;
        // Expected code(). Rows whose body cannot be decoded, and the one without a state, expect
        // 1001; a code that is not a number reads as 0.
        quint32 code;
        // Shows whether the reply's data was taken over: 777 in the two rows that succeed, 0 in
        // the others.
        int roomId;
        // Tells only whether the reply could be decoded. A refusal by the platform is a readable
        // reply, so the "error code" row expects None and the refusal shows in the code.
        ReplyFault fault;
    };
    // Two rows are easy to misjudge: a code sent as the text "2000000" counts like the number, and
    // an HTTP 500 with a body is still decoded, so its code 5000500 reaches the caller.
    const Case cases[] = {
        {"success", {}, 2000000, 777, ReplyFault::None},
        {"error code", {{"code", 5000123}, {"msg", "refused"}}, 5000123, 0, ReplyFault::None},
        {"code as text", {{"code", "2000000"}}, 2000000, 777, ReplyFault::None},
        {"code not a number", {{"code", "oops"}}, 0, 0, ReplyFault::None},
        {"no state", {{"mode", "nostate"}}, 1001, 0, ReplyFault::None},
        {"empty body", {{"mode", "empty"}}, 1001, 0, ReplyFault::EmptyBody},
        {"garbage", {{"mode", "garbage"}, {"size", 300}}, 1001, 0, ReplyFault::BadScramble},
        {"bad check bytes", {{"mode", "badcheck"}}, 1001, 0, ReplyFault::BadScramble},
        {"not gzip", {{"mode", "notgzip"}}, 1001, 0, ReplyFault::BadGzip},
        {"not JSON", {{"mode", "notjson"}}, 1001, 0, ReplyFault::BadJson},
        {"server error with a body", {{"http_status", 500}, {"code", 5000500}}, 5000500, 0, ReplyFault::None},
    };
    for (const Case& c : cases) {
        // The table is const, so the script is copied before the repeat count is added.
        QJsonObject script = c.script;
        script.insert("times", 1);
        ASSERT_TRUE(fake().setReply("AnchorPcApiController/getAnchorInfo", script));
        protocol::AnchorInfoReqPacket request;
        request.kxid = 1001;
        protocol::AnchorInfoRespPacket reply;
        // The row name goes into the failure text and the loop carries on, so one run reports all
        // rows that fail.
        EXPECT_EQ(roundTrip<protocol::AnchorInfoHttpRequestDelegate>(request, reply), c.fault) << c.name;
        EXPECT_EQ(reply.code(), c.code) << c.name;
        EXPECT_EQ(reply.roomId, c.roomId) << c.name;
        if (c.code == 5000123) {
            EXPECT_EQ(reply.msg, QStringLiteral("refused"));
        }
    }
}

TEST_F(CatalogueTest, ASlowAnswerPastTheTimeOutReadsAsUndecodable)
{
    // 500 ms against a scripted delay of 2000 ms: the connection gives up long before the answer,
    // and well within the wait in send().
    m_connection.setRequestTimeoutMs(500);
    ASSERT_TRUE(fake().setReply("GiftClientApiController/getGiftVersionFlag", {{"times", 1}, {"delay_ms", 2000}}));
    protocol::GiftVersionReqPacket request;
    const Outcome outcome = send<protocol::GiftVersionHttpRequestDelegate>(request);
    EXPECT_FALSE(outcome.transferOk);
    protocol::GiftVersionRespPacket reply;
    // The fault and the code are the same as for an empty body that arrived properly; only
    // transferOk tells a time-out apart from it.
    EXPECT_EQ(reply.unmarshal(outcome.data).fault, protocol::ReplyFault::EmptyBody);
    EXPECT_EQ(reply.code(), 1001u);
    EXPECT_TRUE(reply.flag.isEmpty());
}

TEST_F(CatalogueTest, KeysAndAddendsFromTheSettingsReachThePlatform)
{
    // A second platform that holds other keys and addends, as an operator
    // would configure both sides.
    FakePlatform other({"--request-key", "0123456789abcdef", "--response-key", "fedcba9876543210", "--addends",
                        "1,2,3,250"});
    ASSERT_TRUE(other.start()) << other.lastError();
    TempDir install;
    other.writeClientConfig(install.path(), "[Protocol]\nrequestKey=0123456789abcdef\nresponseKey=fedcba9876543210\n"
                                            "scrambleAddends=1,2,3,250\n");
    // From here on requests go to the second platform, so fake(), and with it lastRequest(), would
    // look in the wrong place.
    resetEndpointSettingsForTesting(QString::fromStdString(install.path()));
    protocol::GiftVersionReqPacket request;
    protocol::GiftVersionRespPacket reply;
    roundTrip<protocol::GiftVersionHttpRequestDelegate>(request, reply);
    const QJsonArray records = other.requests();
    // The platform is new and has seen one request. The fatal check also guards the access to the
    // first record below.
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].toObject().value("ok").toBool())
        << QJsonDocument(records[0].toObject().value("errors").toArray()).toJson().constData();
    // The record above proves the request direction; a flag that reads back correctly proves the
    // response direction, which has its own key.
    EXPECT_EQ(reply.flag, QStringLiteral("v1"));
    // SetUp() does not touch the settings, so the install shared by the class is put back here for
    // the tests that follow.
    resetEndpointSettingsForTesting(QString::fromStdString(s_install->path()));
}

} // namespace
