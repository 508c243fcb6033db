// The body codec and the packets on top of it: the request document byte
// for byte, bodies of any size, the reply table, and the fields each reply
// kind reads.

#include "accountverifycodepackets.h"
#include "anchorinfopackets.h"
#include "banstatuspackets.h"
#include "bodyscrambler.h"
#include "gamelistpackets.h"
#include "giftlistpackets.h"
#include "gzip.h"
#include "httpbodycodec.h"
#include "keywordlistsettingpackets.h"
#include "keywordtext.h"
#include "normalloginpackets.h"
#include "scopedprotocolsettings.h"
#include "protocoltuning.h"
#include "querykeywordlistpackets.h"
#include "secretmask.h"
#include "switchlivepackets.h"
#include "ticketloginpackets.h"
#include "versioninfopackets.h"

#include "clientfacts.h"
#include "endpointsettings.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

// The two directions use different keys: replies are built with this one, and request bodies are
// opened with the one below. The reply table has a row that mixes them up on purpose.
const char* kResponseKey = "4e8d0a1c6b5f9e27";
const char* kRequestKey = "e0d4c19a5b3f6280";

// The value is built on the first call and shared afterwards, so it does not depend on the order
// in which static objects are initialised.
const ScrambleConstants& constants()
{
    static const ScrambleConstants value{"Zt8#qW!m2&Lp*vK0", {0x5A, 0xC3, 0x17, 0x8E}};
    return value;
}

// Encodes a payload into a frame 10 bytes longer. The frame is returned at its full size without
// being cut to the reported length, so the buffer has to fit the encoded result exactly.
QByteArray scramble(const char* key, const QByteArray& payload)
{
    QByteArray frame(payload.size() + 10, '\0');
    int length = static_cast<int>(frame.size());
    EXPECT_EQ(scrambleEncodeWith(constants(), 0x12345678, 14, key,
                                 reinterpret_cast<const unsigned char*>(payload.constData()),
                                 static_cast<int>(payload.size()), reinterpret_cast<unsigned char*>(frame.data()),
                                 &length),
              0);
    return frame;
}

// A reply body as the platform sends it.
QByteArray reply(const QByteArray& json)
{
    // Compression comes first and scrambling second. Reading a reply undoes them in the opposite
    // order, which is why a scramble fault is found before a gzip fault.
    return scramble(kResponseKey, gzipCompress(json));
}

// The JSON text inside a request body.
QByteArray requestText(const QByteArray& body)
{
    QByteArray payload(body.size(), '\0');
    // Goes in as the room in the buffer and comes back as the decoded length. The payload is
    // shorter than the body, so the body's size is enough room.
    int length = static_cast<int>(payload.size());
    EXPECT_EQ(scrambleDecodeWith(constants(), kRequestKey, reinterpret_cast<const unsigned char*>(body.constData()),
                                 static_cast<int>(body.size()), reinterpret_cast<unsigned char*>(payload.data()),
                                 &length),
              0);
    // Without this cut the unused end of the buffer would be handed to the decompressor as zero
    // bytes behind the stream.
    payload.truncate(length);
    return gzipUncompress(payload);
}

// Turns the packet's JSON into text. It writes what marshal has put there, so marshal has to run
// first.
std::string written(const protocol::HttpPacketBase& packet)
{
    std::string out;
    EXPECT_TRUE(packet.json.toString(out));
    return out;
}

class BodyCodecTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this scope begins before the test
    // body and ends after it.
    const testsupport::ScopedProtocolSettings m_defaults;
};

// An empty result is the only sign of failure that gzipUncompress gives, so an empty input stream
// and a damaged one look alike to a caller.
TEST_F(BodyCodecTest, GzipStreamsOfAnySizeAndRefusedDamage)
{
    QByteArray big;
    // The running number makes the records differ, so more than 3 MiB of input still leaves over
    // 10000 compressed bytes and the stream is not a trivially small one.
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"gift\"},";
    const QByteArray packed = gzipCompress(big);
    ASSERT_GT(packed.size(), 10000);
    // 0x1F and 0x8B are the two bytes that open a gzip stream. A zlib stream starts differently,
    // and the reader takes both.
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8B);
    EXPECT_EQ(gzipUncompress(packed), big);
    // qCompress puts a four-byte length before its zlib stream, and mid(4) removes it.
    EXPECT_EQ(gzipUncompress(qCompress(big).mid(4)), big);  // a zlib stream is read as well
    // A gzip stream ends with eight bytes of checksum and length. Cutting nine also takes the last
    // byte of the compressed data.
    EXPECT_TRUE(gzipUncompress(packed.left(packed.size() - 9)).isEmpty());
    EXPECT_TRUE(gzipUncompress("not a gzip stream").isEmpty());
    EXPECT_TRUE(gzipUncompress(QByteArray()).isEmpty());
    EXPECT_EQ(gzipUncompress(gzipCompress(QByteArray())), QByteArray());
    // A stream that inflates beyond any real reply is refused.
    EXPECT_TRUE(gzipUncompress(gzipCompress(QByteArray(33 * 1024 * 1024, '\0'))).isEmpty());
}

TEST_F(BodyCodecTest, TheRequestDocumentByteForByte)
{
    protocol::AnchorInfoReqPacket packet;
    packet.kxid = 1001;
    packet.marshal();
    // The text is matched from start to end, so member order and the absence of spaces count as
    // well. Only the id may vary. Instance id and version are escaped because characters such as a
    // dot would otherwise act as pattern syntax.
    const QString expected = QStringLiteral(R"(^\{"id":(\d+),"encrypt":"md5","sign":"","client":\{"caller":"tavix\.live\.app",)"
                                            R"("si":"%1","ve":"%2","os":"pc","fr":"pc-32","nt":"unavailable","ex":""\},)"
                                            R"("data":\{"kxid":1001\}\}$)")
                                 .arg(QRegularExpression::escape(getSingleInstanceUuid()),
                                      QRegularExpression::escape(protocol::installedVersion()));
    const auto match = QRegularExpression(expected).match(QString::fromStdString(written(packet)));
    ASSERT_TRUE(match.hasMatch()) << written(packet);
    // The captured id must fit into 32 bits without a sign.
    EXPECT_LE(match.captured(1).toULongLong(), 0xFFFFFFFFull);

    // A request without parameters leaves out the "data" member altogether instead of writing an
    // empty object.
    protocol::GiftListReqPacket gifts;
    gifts.marshal();
    EXPECT_EQ(written(gifts).find("\"data\""), std::string::npos);
    EXPECT_EQ(written(gifts).back(), '}');
}

TEST_F(BodyCodecTest, ARequestBodyIsTheScrambledGzipOfItsDocumentWhateverItsSize)
{
    protocol::KeyWordListSettingReqPacket packet;
    packet.roomId = 777;
    // The second number jumps about from word to word, which keeps the compressed body above the
    // 10000 bytes checked below. The largest product, 3999 times 7919, is about 31.7 million and
    // fits into an int.
    for (int i = 0; i < 4000; ++i)
        packet.keywords << QStringLiteral("word%1-%2").arg(i).arg(i * 7919 % 1000003);
    packet.marshal();
    protocol::KeyWordListSettingHttpRequestDelegate delegate;
    ASSERT_TRUE(delegate.setPostData(&packet));
    const QByteArray body = delegate.postData();
    ASSERT_GT(body.size(), 10000);
    // The length is given explicitly so that exactly four bytes of the frame are compared.
    EXPECT_EQ(body.left(4), QByteArray("m90\x0e", 4));
    // Decoding the body must give back the very text of the packet's JSON, which shows that
    // nothing is lost or reordered on the way.
    EXPECT_EQ(requestText(body).toStdString(), written(packet));
    EXPECT_TRUE(delegate.url().endsWith(QStringLiteral("/api/pc/v1/KeywordPcApiController/batchHandle")));

    // The live API may be reached over TLS where the platform offers it.
    protocol::ProtocolSettings tls;
    tls.setLiveScheme("https");
    protocol::ProtocolSettings::setCurrentForTesting(tls);
    protocol::KeyWordListSettingHttpRequestDelegate secure;
    EXPECT_TRUE(secure.url().startsWith(QStringLiteral("https://")));
    // The default settings return before the first delegate is asked again. Both URL checks
    // therefore hold whether a delegate takes the scheme when it is built or when it is asked.
    protocol::ProtocolSettings::setCurrentForTesting(protocol::ProtocolSettings());
    EXPECT_TRUE(delegate.url().startsWith(QStringLiteral("http://")));

    // This packet never went through marshal, so it has no document to send. setPostData reports
    // that by returning false and leaves the body empty.
    protocol::AnchorInfoReqPacket unmarshalled;
    protocol::AnchorInfoHttpRequestDelegate empty;
    EXPECT_FALSE(empty.setPostData(&unmarshalled));
    EXPECT_TRUE(empty.postData().isEmpty());
}

TEST_F(BodyCodecTest, ReplyTable)
{
    using protocol::ReplyFault;
    struct Case {
        const char* name;
        QByteArray body;
        quint32 code;
        const char* msg;
        ReplyFault fault;
    };
    const QByteArray good = R"({"state":{"code":2000000,"msg":"fine"},"data":{}})";
    QByteArray badCheck = reply(good);
    // Flipping the lowest bit of the last byte always changes it, while the length and the start
    // of the frame stay correct.
    badCheck[badCheck.size() - 1] = static_cast<char>(badCheck[badCheck.size() - 1] ^ 1);
    // A real reply padded to just within, and just beyond, what a reply may inflate to.
    const auto padded = [&](size_t bytes) { return good + QByteArray(static_cast<qsizetype>(bytes) - good.size(), ' '); };
    // The bound applies to the inflated size, since a run of spaces compresses to very little.
    // Spaces after the root object are valid JSON, so a padded reply reads like the plain one
    // until it grows too large.
    const size_t bound = protocol::tuning::kMaxReplyBodyBytes;
    // The fault names the first stage that fails: body, scramble, gzip, then JSON. Code 1001 stays
    // when no state could be read, even if the JSON itself was fine. A state whose code is not a
    // number gives 0 instead, and a number written as text is accepted.
    const Case cases[] = {
        {"number code", reply(good), 2000000, "fine", ReplyFault::None},
        {"text code", reply(R"({"state":{"code":"2000000","msg":"ok"}})"), 2000000, "ok", ReplyFault::None},
        {"error code", reply(R"({"state":{"code":5000123,"msg":"\u9519"}})"), 5000123, "\xe9\x94\x99", ReplyFault::None},
        {"code not a number", reply(R"({"state":{"code":"abc"}})"), 0, "", ReplyFault::None},
        {"no state", reply(R"({"data":{"x":1}})"), 1001, "", ReplyFault::None},
        {"array root", reply(R"([1,2])"), 1001, "", ReplyFault::None},
        {"empty body", QByteArray(), 1001, "", ReplyFault::EmptyBody},
        {"bad check bytes", badCheck, 1001, "", ReplyFault::BadScramble},
        {"request key", scramble(kRequestKey, gzipCompress(good)), 1001, "", ReplyFault::BadScramble},
        {"not gzip", scramble(kResponseKey, good), 1001, "", ReplyFault::BadGzip},
        {"cut gzip", scramble(kResponseKey, gzipCompress(good).chopped(9)), 1001, "", ReplyFault::BadGzip},
        {"not JSON", reply("<html>oops</html>"), 1001, "", ReplyFault::BadJson},
        {"garbage", QByteArray("m90\x0e garbage that is long enough"), 1001, "", ReplyFault::BadScramble},
        {"within the bound", reply(padded(bound - 1024)), 2000000, "fine", ReplyFault::None},
        {"beyond the bound", reply(padded(bound + 1)), 1001, "", ReplyFault::OverBound},
    };
    for (const Case& c : cases) {
        // A new packet for each row keeps the code and message of one reply from showing up in the
        // next.
        protocol::HttpPacketBase packet;
        const protocol::ReplyRead read = packet.unmarshal(c.body);
        EXPECT_EQ(read.fault, c.fault) << c.name << ": " << read.reason();
        EXPECT_EQ(packet.code(), c.code) << c.name;
        // A reply that was read without a fault is not yet a success: code 5000123 has no fault,
        // but only 2000000 counts as success.
        EXPECT_EQ(packet.isSuccess(), c.code == 2000000) << c.name;
        EXPECT_EQ(packet.msg, QString::fromUtf8(c.msg)) << c.name;
    }
}

TEST_F(BodyCodecTest, LoginRequestsWriteTheirFieldsInOrder)
{
    protocol::NormalLoginReqPacket plain;
    plain.loginName = QStringLiteral("anchor");
    // The slash and the quote are there to exercise the escaping: p/w"1 has to appear in the
    // document as p\/w\"1.
    plain.password = QStringLiteral("p/w\"1");
    plain.marshal();
    const std::string text = written(plain);
    EXPECT_NE(text.find(R"("data":{"loginName":"anchor","password":"p\/w\"1","machine":")"), std::string::npos) << text;
    // Captcha fields that were not set are left out instead of being written as empty strings.
    // When they are set, as in the next packet, they come before the login name.
    EXPECT_EQ(text.find("captcha"), std::string::npos);
    EXPECT_NE(text.find(R"("appName":"TavixPCVelvane","os":"Windows","mac":")"), std::string::npos);

    protocol::NormalLoginReqPacket withCaptcha;
    withCaptcha.loginName = QStringLiteral("anchor");
    withCaptcha.captchaCode = QStringLiteral("x7");
    withCaptcha.captchaId = QStringLiteral("C-1");
    withCaptcha.marshal();
    EXPECT_NE(written(withCaptcha).find(R"("data":{"captchaId":"C-1","captchaCode":"x7","loginName":"anchor")"),
              std::string::npos);

    protocol::AccountVerifyCodeReqPacket captcha;
    captcha.marshal();
    EXPECT_NE(written(captcha).find(R"("data":{"machine":"Windows )"), std::string::npos);

    // The password never reaches a log line.
    const std::string masked = protocol::maskSecretsForLog(text);
    // The search uses the escaped spelling because masking works on the written document, where
    // the slash already has its backslash.
    EXPECT_EQ(masked.find("p\\/w"), std::string::npos);
    EXPECT_NE(masked.find(R"("password":"***")"), std::string::npos);
    EXPECT_NE(masked.find(R"("loginName":"anchor")"), std::string::npos);
    // Masking goes by key and reaches into objects within arrays. The number 12 is replaced by the
    // string "***" too, so the type of a masked value is not kept.
    EXPECT_EQ(protocol::maskSecretsForLog(R"({"data":{"ticket":"ST-9","pushCode":12,"list":[{"service_ticket":"x"}]}})"),
              R"({"data":{"ticket":"***","pushCode":"***","list":[{"service_ticket":"***"}]}})");
    // Text that is not JSON has no keys to go by, so only its length is reported:
    // "password=hunter2" has 16 bytes.
    EXPECT_EQ(protocol::maskSecretsForLog("password=hunter2"), "<16 bytes, not JSON>");
}

TEST_F(BodyCodecTest, KeywordJoining)
{
    // Words are trimmed first and dropped if nothing is left, so the joined text has no empty
    // pieces between its bars. A list of blanks gives the same empty text as an empty list.
    EXPECT_EQ(protocol::joinKeywords({"a", "", " b "}), QStringLiteral("a|b"));
    EXPECT_EQ(protocol::joinKeywords({"  ", "c"}), QStringLiteral("c"));
    EXPECT_EQ(protocol::joinKeywords({}), QString());
    EXPECT_EQ(protocol::joinKeywords({" ", "\t"}), QString());
}

TEST_F(BodyCodecTest, ReplyFieldsOfEachKind)
{
    // Booleans: only the word true, as JSON or as a string.
    const struct {
        const char* data;
        bool result;
    } booleans[] = {{"true", true}, {"\"true\"", true}, {"\"TRUE\"", false}, {"1", false}, {"{}", false},
                    {"false", false}};
    for (const auto& c : booleans) {
        protocol::BanStatusRespPacket packet;
        // The table text is inserted as it stands, so true becomes a JSON boolean while the row
        // with inner quotes becomes a string.
        ASSERT_TRUE(packet.unmarshal(reply(QByteArray(R"({"state":{"code":2000000},"data":)") + c.data + "}")).isRead());
        EXPECT_EQ(packet.result, c.result) << c.data;
    }

    protocol::QueryKeyWordListRespPacket keywords;
    ASSERT_TRUE(keywords.unmarshal(reply(R"({"state":{"code":2000000},"data":{"keywords":"x||y"}})")).isRead());
    // Splitting keeps empty pieces, unlike joining, so "x||y" gives three entries.
    EXPECT_EQ(keywords.keywords, QStringList({"x", "", "y"}));
    protocol::QueryKeyWordListRespPacket noKeywords;
    ASSERT_TRUE(noKeywords.unmarshal(reply(R"({"state":{"code":2000000},"data":{"keywords":""}})")).isRead());
    // An empty text gives a list with one empty string, not an empty list. A caller cannot use
    // isEmpty() on it to find out that there are no keywords.
    EXPECT_EQ(noKeywords.keywords, QStringList({""}));

    protocol::GameListRespPacket games;
    ASSERT_TRUE(games.unmarshal(reply(R"({"state":{"code":2000000},"data":{"total":"45"}})")).isRead());
    EXPECT_EQ(games.total, 45u);
    EXPECT_TRUE(games.list.isEmpty());
    protocol::GameListRespPacket somegames;
    // The empty object still takes a place in the list, with id 0, so the list size follows the
    // reply and not the number of usable entries.
    ASSERT_TRUE(somegames.unmarshal(reply(R"({"state":{"code":2000000},"data":{"total":2,"list":[{"gameId":"5","gameName":"G\/5"},{}]}})")).isRead());
    ASSERT_EQ(somegames.list.size(), 2);
    EXPECT_EQ(somegames.list[0].gameId, 5u);
    EXPECT_EQ(somegames.list[0].gameName, QStringLiteral("G/5"));
    EXPECT_EQ(somegames.list[1].gameId, 0u);

    protocol::VersionInfoRespPacket refused;
    // isRead() only says that the body could be decoded. With a code other than success the data
    // is not taken over, although it is present and well formed here.
    ASSERT_TRUE(refused.unmarshal(reply(R"({"state":{"code":5000000},"data":{"versionCode":"2.0.0.0","force":"1"}})")).isRead());
    EXPECT_TRUE(refused.versionCode.isEmpty());
    EXPECT_TRUE(refused.force.isEmpty());
    protocol::AnchorInfoRespPacket anchorRefused;
    ASSERT_TRUE(anchorRefused.unmarshal(reply(R"({"state":{"code":5000000},"data":{"roomId":777}})")).isRead());
    EXPECT_EQ(anchorRefused.roomId, 0);

    protocol::SwitchLiveRespPacket live;
    ASSERT_TRUE(live.unmarshal(reply(R"({"state":{"code":2000000},"data":{"status":1,"pushUrl":"rtmp:\/\/h\/live","pushCode":"k1"}})")).isRead());
    EXPECT_EQ(live.status, 1u);
    EXPECT_EQ(live.pushUrl, QStringLiteral("rtmp://h/live"));
    EXPECT_EQ(live.pushCode, QStringLiteral("k1"));
}

TEST_F(BodyCodecTest, LoginStatusRules)
{
    protocol::NormalLoginRespPacket normal;
    // A login reply carries two results: the code of the state and a status inside the data.
    // Status "20002" is no success for this packet even though the code is, and the uid is filled
    // in regardless.
    ASSERT_TRUE(normal.unmarshal(reply(R"({"state":{"code":2000000},"data":{"status":"20002","data":{"uid":1001}}})")).isRead());
    EXPECT_EQ(normal.status, QStringLiteral("20002"));
    EXPECT_FALSE(normal.isLoginSuccess());
    EXPECT_EQ(normal.uid, 1001u);
    protocol::TicketLoginRespPacket ticket;
    // The same status "20002" does count as success for a ticket login, so the two packets cannot
    // share one rule.
    ASSERT_TRUE(ticket.unmarshal(reply(R"({"state":{"code":2000000},"data":{"status":"20002","data":{"gender":"male"}}})")).isRead());
    EXPECT_TRUE(ticket.isLoginSuccess());
    EXPECT_EQ(ticket.gender, QStringLiteral("male"));

    protocol::NormalLoginRespPacket undecodable;
    EXPECT_EQ(undecodable.unmarshal(QByteArray()).fault, protocol::ReplyFault::EmptyBody);
    // When nothing could be read, the status falls back to the packet's code as text, so a caller
    // still finds a value to act on.
    EXPECT_EQ(undecodable.status, QStringLiteral("1001"));
    protocol::TicketLoginRespPacket noStatus;
    // Without any data the status is likewise taken from the state's code, here 5001.
    ASSERT_TRUE(noStatus.unmarshal(reply(R"({"state":{"code":5001}})")).isRead());
    EXPECT_EQ(noStatus.status, QStringLiteral("5001"));

    // A real picture is encoded in memory. Its sides differ, 5 by 4, so exchanged width and height
    // would be noticed.
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    protocol::AccountVerifyCodeRespPacket captcha;
    ASSERT_TRUE(captcha.unmarshal(reply(R"({"state":{"code":2000000},"data":{"status":"52000","data":{"captcha_id":"C-1","captcha_image":")"
                                        + png.toBase64() + "\"}}}")).isRead());
    EXPECT_EQ(captcha.captchaId, QStringLiteral("C-1"));
    EXPECT_EQ(captcha.captchaImage.size(), QSize(5, 4));
    protocol::AccountVerifyCodeRespPacket badCaptcha;
    // A picture that cannot be decoded does not make the reply fail. The packet is read and the
    // image stays null, which the user of the packet has to check.
    ASSERT_TRUE(badCaptcha.unmarshal(reply(R"({"state":{"code":2000000},"data":{"data":{"captcha_image":"!!notbase64"}}})")).isRead());
    EXPECT_TRUE(badCaptcha.captchaImage.isNull());
}

} // namespace
