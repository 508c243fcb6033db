// Chat frames: header and length codecs, message bodies and the reason one
// does not parse, the stream reader with split, coalesced, compressed,
// bombed and impossible frames, the log of unreadable frames and of chat
// traffic, and a live chat session against the fake platform's chat side.

#include "danmufaultlog.h"
#include "danmutrafficlog.h"
#include "danmuframereader.h"
#include "danmuheader.h"
#include "danmumessagebody.h"
#include "endpointsettings.h"
#include "httpbodycodec.h"
#include "protocoltuning.h"

#include "tcpconnection.h"

#include "fakeplatform.h"
#include "qtwait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

using protocol::DanMuFrame;
using protocol::DanMuFrameReader;
using protocol::DanMuMessageBody;
using testsupport::FakePlatform;
using testsupport::waitFor;

// Upper limit in milliseconds given to each waitFor() of the live session test, where every wait
// depends on a real local socket exchange.
constexpr int kWaitMs = 10000;

// The header's compressed bit and the gzip step have to change together, because the reader
// decides from that bit whether to inflate the body. Tests that need the two to disagree, or a
// body compressed beforehand, call makeDanMuFrame() directly.
QByteArray frameOf(const QByteArray& body, bool compressed = false)
{
    DanMuHeader header;
    header.compressed = compressed;
    return protocol::makeDanMuFrame(header, compressed ? gzipCompress(body) : body);
}

// Stops at the first result other than Frame, so Unreadable and Refused end the loop just as
// NeedMore does and cannot be told apart here. Tests about bad frames therefore call next()
// themselves. What is left of a partial frame stays in the reader for the next append().
std::vector<QByteArray> drain(DanMuFrameReader& reader)
{
    std::vector<QByteArray> bodies;
    DanMuFrame frame;
    while (reader.next(frame) == DanMuFrameReader::Result::Frame)
        bodies.push_back(frame.body);
    return bodies;
}

TEST(DanMuHeaderTest, BytesAndFields)
{
    // The explicit length is needed because the second byte is NUL: without it QByteArray would
    // end the literal after 0xC0. A default header is version 3 in the top two bits and type 0 in
    // the low six, hence 0xC0.
    EXPECT_EQ(DanMuHeader().toBytes(), QByteArray("\xC0\x00", 2));
    const DanMuHeader plain(QByteArray("\xC0\x00", 2));
    EXPECT_EQ(plain.version, 3);
    EXPECT_EQ(plain.type, 0);
    EXPECT_FALSE(plain.flag);
    EXPECT_FALSE(plain.isCompressed());
    // 0xFF is version 3 and type 63, both fields full. In 0xF0 the high half holds the flag, the
    // compressed bit and two reserved bits. The low half is zero, so the round trip below has
    // nothing to lose.
    const DanMuHeader full(QByteArray("\xFF\xF0", 2));
    EXPECT_EQ(full.version, 3);
    EXPECT_EQ(full.type, 63);
    EXPECT_TRUE(full.flag);
    EXPECT_TRUE(full.isCompressed());
    EXPECT_EQ(full.reserved, 3);
    EXPECT_EQ(full.toBytes(), QByteArray("\xFF\xF0", 2));
    // One byte is too short for a header. Parsed anyway, 0x00 would give version 0; the expected 3
    // shows that the defaults are kept.
    const DanMuHeader shortHeader(QByteArray("\x00", 1));
    EXPECT_EQ(shortHeader.version, 3);
    EXPECT_EQ(shortHeader.type, 0);
    // Values too wide for their fields are masked and do not spill into neighbouring bits: version
    // 6 & 3 = 2 gives 0x80, type 0x41 & 0x3F = 1 makes the first byte 0x81, and reserved 5 & 3 = 1
    // lands in bit 4 as 0x10.
    DanMuHeader wide;
    wide.version = 6;  // only the low two bits reach the byte
    wide.type = 0x41;
    wide.reserved = 5;
    EXPECT_EQ(wide.toBytes(), QByteArray("\x81\x10", 2));

    EXPECT_EQ(intToBigEndianBytes(258), QByteArray("\x00\x00\x01\x02", 4));
    EXPECT_EQ(bigEndianBytesToInt(QByteArray("\x00\x00\x01\x02", 4)), 258u);
    // Anything but a full four-byte field may not be read as a number: these three bytes would be
    // 258 if padded, but the answer is 0.
    EXPECT_EQ(bigEndianBytesToInt(QByteArray("\x00\x01\x02", 3)), 0u);
    // A value above the signed 32-bit range must survive the round trip, since the reader can only
    // refuse a huge length that it sees as huge.
    EXPECT_EQ(bigEndianBytesToInt(intToBigEndianBytes(0xFFFFFFFEu)), 0xFFFFFFFEu);
}

TEST(DanMuMessageBodyTest, SentBodiesCarryTheNineKeysInOrder)
{
    DanMuMessageBody login;
    login.msgType = protocol::DanMuLogin;
    login.roomId = 777;
    login.liveId = QStringLiteral("777");
    login.uid = 1001;
    login.userType = 2;
    login.nickname = QStringLiteral("anchor");
    // A new body takes both uuid and sid from the process-wide identifier without being told,
    // which is why the test never sets them and can put the same value into both places of the
    // expected text.
    const QString uuid = getSingleInstanceUuid();
    EXPECT_EQ(login.uuid, uuid);
    EXPECT_EQ(login.sid, uuid);
    // Compared byte for byte, so key order, the absence of spaces, the empty content key and the
    // closing newline are all part of what is checked. A JSON comparison would let a reordering
    // pass.
    EXPECT_EQ(login.marshal(), QStringLiteral(R"({"msgType":1,"roomId":777,"uid":1001,"userType":2,"liveId":"777",)"
                                              R"("uuid":"%1","nickname":"anchor","content":"","sid":"%1"})"
                                              "\n")
                                   .arg(uuid)
                                   .toUtf8());

    DanMuMessageBody chat;
    chat.msgType = protocol::DanMuChat;
    chat.content = QStringLiteral("say \"hi\" \u4e2d/");
    const QByteArray body = chat.marshal();
    EXPECT_NE(body.indexOf(R"("content":"say \"hi\" )" "\xe4\xb8\xad" R"(\/")"), -1) << body.constData();
    const QByteArray frame = protocol::makeDanMuFrame(DanMuHeader(), body);
    // The length field follows the two header bytes and counts only the body, in bytes and not
    // characters: the Chinese character above adds three. The body thus starts at offset 6.
    EXPECT_EQ(bigEndianBytesToInt(frame.mid(2, 4)), static_cast<unsigned>(body.size()));
    EXPECT_EQ(frame.mid(6), body);
}

TEST(DanMuMessageBodyTest, ReceivedBodiesFillTheirFields)
{
    DanMuMessageBody gift;
    // The uid and statusCode arrive as strings while the other numbers are plain, and both forms
    // must end up as numbers. onlineNum is left out on purpose, to show that a missing number
    // reads as 0.
    ASSERT_TRUE(gift.unmarshal(R"({"status":"ok","statusCode":"2000900","msg":"","data":{"msgType":6,"roomId":777,"uid":"2002",)"
                   R"("nickname":"viewer","giftId":3,"giftNum":2,"giftCost":2.5,"roomTitle":"T\/1"}})"
                   "\n")
                    .isParsed());
    EXPECT_EQ(gift.statusCodeValue(), protocol::kDanMuMessageStatus);
    EXPECT_EQ(gift.msgType, 6u);
    EXPECT_EQ(gift.uid, 2002u);
    EXPECT_EQ(gift.nickname, QStringLiteral("viewer"));
    EXPECT_EQ(gift.giftId, 3u);
    EXPECT_EQ(gift.giftNum, 2u);
    EXPECT_DOUBLE_EQ(gift.giftCost, 2.5);
    EXPECT_EQ(gift.onlineNum, 0u);
    EXPECT_EQ(gift.roomTitle, QStringLiteral("T/1"));
    EXPECT_TRUE(gift.uuid.isEmpty());  // absent keys clear the texts, uuid included

    // A failed parse clears the texts too: sid was filled when the body was made and is empty
    // afterwards. Callers have to look at the result, because the fields alone look like those of
    // a message with nothing in it.
    DanMuMessageBody garbage;
    const protocol::DanMuParseResult result = garbage.unmarshal("not json at all");
    EXPECT_FALSE(result.isParsed());
    EXPECT_TRUE(garbage.statusCode.isEmpty());
    EXPECT_EQ(garbage.statusCodeValue(), 0u);
    EXPECT_TRUE(garbage.sid.isEmpty());
}

// A body that does not parse says where and why.
TEST(DanMuMessageBodyTest, ABodyThatDoesNotParseCarriesTheParsersReason)
{
    struct Case {
        const char* what;
        QByteArray body;
        const char* reason;
    };
    const Case cases[] = {
        {"not JSON", "not json", "unexpected 'n' at byte 0, line 1"},
        {"cut off", R"({"statusCode":"2000900","data":{"msgType":3)", "the text ends at byte 43, line 1"},
        {"a second line goes wrong", "{\"a\":1,\n\"b\" 2}\n", "unexpected '2' at byte 12, line 2"},
        {"a control byte in a string", QByteArray("{\"a\":\"x\x01y\"}"), "unexpected byte 0x01 at byte 7, line 1"},
        {"empty", QByteArray(), "the text is empty"},
        {"a NUL byte first", QByteArray("\0{}", 3), "the text is empty (a NUL byte at 0 of 3 ends the text)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DanMuMessageBody message;
        const protocol::DanMuParseResult result = message.unmarshal(c.body);
        EXPECT_FALSE(result.isParsed());
        // Only the beginning is compared, so the parser may add further detail after the reason.
        EXPECT_TRUE(result.error().startsWith(QString::fromLatin1(c.reason))) << result.error().toStdString();
    }
    DanMuMessageBody good;
    const protocol::DanMuParseResult parsed = good.unmarshal("{\"statusCode\":\"2000901\"}\n");
    EXPECT_TRUE(parsed.isParsed());
    EXPECT_TRUE(parsed.error().isEmpty());
}

TEST(DanMuFrameReaderTest, CoalescedSplitAndCompressedFramesComeOutWholeAndInOrder)
{
    const QByteArray a = "{\"statusCode\":\"2000901\"}\n";
    const QByteArray b = "{\"statusCode\":\"2000900\",\"data\":{\"msgType\":5,\"onlineNum\":42}}\n";
    // The last frame has a length of zero. It must come out as a frame with an empty body, not be
    // taken for missing data.
    const QByteArray stream = frameOf(a) + frameOf(b, true) + frameOf(QByteArray());

    DanMuFrameReader reader;
    reader.append(stream);
    EXPECT_EQ(drain(reader), (std::vector<QByteArray>{a, b, QByteArray()}));
    // Nothing may stay behind once the last whole frame is taken, or it would be read as the start
    // of the next header.
    EXPECT_EQ(reader.bufferedBytes(), 0);

    // The same stream cut at every position into two reads.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        // Each cut gets its own reader, so no state carries over. The cuts fall inside headers,
        // length fields and the compressed body as well as between frames, and both ends are
        // included, where one of the two reads is empty. Draining between the reads makes next()
        // meet the incomplete frame before the rest arrives.
        DanMuFrameReader split;
        split.append(stream.left(cut));
        std::vector<QByteArray> bodies = drain(split);
        split.append(stream.mid(cut));
        for (const QByteArray& body : drain(split))
            bodies.push_back(body);
        ASSERT_EQ(bodies, (std::vector<QByteArray>{a, b, QByteArray()})) << cut;
    }

    // One byte at a time.
    DanMuFrameReader trickle;
    std::vector<QByteArray> bodies;
    for (char c : stream) {
        trickle.append(QByteArray(1, c));
        for (const QByteArray& body : drain(trickle))
            bodies.push_back(body);
    }
    EXPECT_EQ(bodies.size(), 3u);

}

// A compressed body that does not inflate, or would inflate beyond what a
// plain frame may carry, is taken off the stream as unreadable, with the
// reason; the frames after it come out as usual.
TEST(DanMuFrameReaderTest, AGzipBombOrABrokenCompressedBodyIsUnreadableAndTheStreamGoesOn)
{
    const QByteArray bomb = gzipCompress(QByteArray(30 * 1000 * 1000, 'a'));
    // The bomb must be small enough on the wire to pass the check on the announced length. If it
    // were larger than a frame may be, next() would answer Refused and the limit on inflating
    // would go untested.
    ASSERT_LT(bomb.size(), 200 * 1000);
    // The bound is inclusive: a body of exactly this size is delivered, and the one with a single
    // byte more, further down the stream, is not.
    const QByteArray atTheBound(qsizetype(protocol::tuning::kMaxInflatedChatBodyBytes), 'b');
    DanMuHeader compressed;
    compressed.compressed = true;
    const QByteArray after = "{}\n";
    DanMuFrameReader reader;
    reader.append(frameOf(atTheBound, true) + protocol::makeDanMuFrame(compressed, bomb)
                  + frameOf(atTheBound + "b", true) + protocol::makeDanMuFrame(compressed, "not gzip") + frameOf(after));
    // One frame object is reused for all calls, so next() has to reset both fields each time. A
    // body left from the good frame or an error left from a bad one would show up in the checks
    // below.
    DanMuFrame frame;
    ASSERT_EQ(reader.next(frame), DanMuFrameReader::Result::Frame);
    EXPECT_EQ(frame.body, atTheBound);
    EXPECT_TRUE(frame.error.isEmpty());
    // In stream order: the bomb, the body one byte over the bound, and the bytes that are no gzip
    // at all.
    for (const char* error : {"inflates beyond 1048576 bytes", "inflates beyond 1048576 bytes", "no complete gzip stream"}) {
        ASSERT_EQ(reader.next(frame), DanMuFrameReader::Result::Unreadable) << error;
        EXPECT_TRUE(frame.error.contains(QString::fromLatin1(error))) << frame.error.toStdString();
        EXPECT_TRUE(frame.body.isEmpty());
    }
    ASSERT_EQ(reader.next(frame), DanMuFrameReader::Result::Frame);
    EXPECT_EQ(frame.body, after);
    EXPECT_TRUE(frame.error.isEmpty());
    EXPECT_EQ(reader.next(frame), DanMuFrameReader::Result::NeedMore);
}

// Unreadable frames are logged at a bounded rate: the first at once, then at
// most one line an interval, each with the count since the line before.
TEST(DanMuFaultLogTest, TheFirstFaultIsLoggedAtOnceAndTheRestAtMostOnceAnInterval)
{
    // The log reads the time through the lambda, which captures this variable by reference, so the
    // test moves the clock by changing it and never sleeps.
    int64_t nowMs = 1000;
    protocol::DanMuFaultLog log([&] { return nowMs; }, 10000);
    EXPECT_TRUE(log.report("first"));
    EXPECT_FALSE(log.report("second"));
    // The clock is now at 10999, one millisecond short of the interval that began with the line at
    // 1000. The next step to 11000 is the first moment at which a line is allowed again.
    nowMs += 9999;
    EXPECT_FALSE(log.report("third"));
    EXPECT_EQ(log.unwritten(), 2u);
    nowMs += 1;
    EXPECT_TRUE(log.report("fourth"));
    EXPECT_EQ(log.unwritten(), 0u);
    EXPECT_FALSE(log.report("fifth"));
    // A flush does not wait for the interval. It clears the count of the one fault still held
    // back, while the total in faults() keeps all five.
    log.flush();
    EXPECT_EQ(log.unwritten(), 0u);
    EXPECT_EQ(log.faults(), 5u);
    nowMs += 10000;
    EXPECT_TRUE(log.report("sixth"));
}

// Chat lines: the first few of an interval are written one by one, the rest
// counted and written as one line once the interval is over, with or
// without a line after it; a quiet room has every line written.
TEST(DanMuTrafficLogTest, TheFirstLinesOfAnIntervalAreWrittenAndTheRestCounted)
{
    int64_t nowMs = 5000;
    protocol::DanMuTrafficLog log([&] { return nowMs; }, 10000, 3);
    struct Step {
        const char* what;
        int64_t advanceMs;  // before the step
        int lines;          // reported, 0: flushIfDue() is called instead
        int written;        // of those lines, written one by one
        bool flushed;       // flushIfDue()'s answer
        uint64_t unwritten; // after the step
        int64_t dueMs;      // msUntilDue() after the step
    };
    // The clock starts at 5000 and the burst's interval ends at 15000. The next burst comes at
    // 17000 and has the full 10000 ms ahead of it, so an interval starts with a line and not where
    // the last one ended. At 27000 a single line both settles the 2 counted ones and is written
    // itself. With one line every 4 s no more than three fall into one interval, so none is held
    // back. A due time of -1 means that nothing is waiting to be written.
    const Step steps[] = {
        {"a burst", 0, 1000, 3, false, 997, 10000},
        {"its interval is not over", 9999, 0, 0, false, 997, 1},
        {"its interval is over", 1, 0, 0, true, 0, -1},
        {"the next burst starts an interval", 2000, 5, 3, false, 2, 10000},
        {"a line after its end writes the count", 10000, 1, 1, false, 0, -1},
        {"one line every 4 s", 4000, 1, 1, false, 0, -1},
        {"one line every 4 s", 4000, 1, 1, false, 0, -1},
        {"one line every 4 s", 4000, 1, 1, false, 0, -1},
        {"one line every 4 s", 4000, 1, 1, false, 0, -1},
    };
    uint64_t reported = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        nowMs += step.advanceMs;
        if (step.lines == 0) {
            EXPECT_EQ(log.flushIfDue(), step.flushed);
        }
        int written = 0;
        for (int i = 0; i < step.lines; ++i)
            written += log.report(777, 2002, 12) ? 1 : 0;
        reported += static_cast<uint64_t>(step.lines);
        EXPECT_EQ(written, step.written);
        EXPECT_EQ(log.unwritten(), step.unwritten);
        EXPECT_EQ(log.msUntilDue(), step.dueMs);
    }
    // lines() counts every reported line, whether written singly or only counted: 1010 over all
    // steps.
    EXPECT_EQ(log.lines(), reported);
    // The connection ends: what is counted is written at once.
    for (int i = 0; i < 10; ++i)
        log.report(777, 2002, 12);
    // The clock stands still during these ten lines, so at most three of them can be written
    // singly and at least seven must be waiting.
    EXPECT_GT(log.unwritten(), 0u);
    log.flush();
    EXPECT_EQ(log.unwritten(), 0u);
    EXPECT_EQ(log.msUntilDue(), -1);
}

TEST(DanMuFrameReaderTest, AnImpossibleLengthIsRefusedAndTheBufferDropped)
{
    // Read as signed 32-bit numbers the first two would be -1 and -16 and slip under a plain upper
    // limit, and adding the six bytes before the body to the first wraps around to 5. The third is
    // one byte over 1 MiB, the nearest length that must be refused.
    for (unsigned length : {0xFFFFFFFFu, 0xFFFFFFF0u, 1024u * 1024u + 1u}) {
        DanMuFrameReader reader;
        reader.append(frameOf("{}\n") + QByteArray("\xC0\x00", 2) + intToBigEndianBytes(length) + "tail");
        DanMuFrame frame;
        // The good frame in front is still delivered, as the bad length is only met when its own
        // turn comes.
        EXPECT_EQ(reader.next(frame), DanMuFrameReader::Result::Frame);
        EXPECT_EQ(reader.next(frame), DanMuFrameReader::Result::Refused) << length;
        // Without a usable length there is no telling where the next frame begins, so the tail
        // goes too. The reader is then empty and asks for more instead of refusing again.
        EXPECT_EQ(reader.bufferedBytes(), 0);
        EXPECT_EQ(reader.next(frame), DanMuFrameReader::Result::NeedMore);
    }
}

// A chat client of the bare codec on Wirekit's connection.
class ChatClient {
public:
    // Both handlers are connected before tcp_connect() is called, so neither the connected signal
    // nor the first data can be missed.
    explicit ChatClient(unsigned short port)
    {
        QObject::connect(&m_connection, &TcpConnection::dataArrived, [this](const QByteArray& data) {
            m_reader.append(data);
            DanMuFrame frame;
            // One read may hold several frames, so the loop runs until the reader asks for more.
            // Stopping after one frame would leave the others waiting for the next read, which may
            // never come. An unreadable frame is already off the stream and can be skipped; after
            // a refusal the connection itself has to be given up.
            for (;;) {
                const DanMuFrameReader::Result result = m_reader.next(frame);
                if (result == DanMuFrameReader::Result::NeedMore)
                    break;
                if (result == DanMuFrameReader::Result::Unreadable)
                    continue;
                if (result == DanMuFrameReader::Result::Refused) {
                    ++refusals;
                    m_connection.tcp_disconnect(false);  // the usual reconnection follows
                    break;
                }
                auto message = std::make_unique<DanMuMessageBody>();
                // A body that does not parse is dropped without a trace, so the message counts in
                // the tests cover parsed messages only.
                if (message->unmarshal(frame.body).isParsed())
                    messages.push_back(std::move(message));
            }
        });
        QObject::connect(&m_connection, &TcpConnection::connected, [this] {
            ++connects;
            // A connection may end in the middle of a frame. Its leftover bytes would be taken for
            // the start of the new stream and shift every frame after them, so the reader is
            // emptied before anything from the new connection is read.
            m_reader.reset();
            send(protocol::DanMuLogin);
        });
        m_connection.tcp_connect(QStringLiteral("127.0.0.1"), port);
    }

    // The sender is always the same anchor in room 777; only type and content vary. The frame goes
    // out uncompressed, with the default header.
    void send(unsigned type, const QString& content = {})
    {
        DanMuMessageBody body;
        body.msgType = type;
        body.roomId = 777;
        body.liveId = QStringLiteral("777");
        body.uid = 1001;
        body.userType = 2;
        body.nickname = QStringLiteral("anchor");
        body.content = content;
        m_connection.tcp_send(protocol::makeDanMuFrame(DanMuHeader(), body.marshal()));
    }

    // Counted afresh over all messages since the client was made, across reconnections. Waiting
    // for 2 or 3 therefore means that a later connection has logged in as well.
    int acknowledgements() const
    {
        int count = 0;
        for (const auto& message : messages)
            count += message->statusCodeValue() == protocol::kDanMuLoginAckStatus;
        return count;
    }

    // In order of arrival, login acknowledgements included, so index 0 is the first
    // acknowledgement in the session test.
    std::vector<std::unique_ptr<DanMuMessageBody>> messages;
    int connects = 0;
    int refusals = 0;

private:
    TcpConnection m_connection;
    // Keeps an incomplete frame between two dataArrived signals.
    DanMuFrameReader m_reader;
};

// The number in the content tells the lines apart, while the slash and the Chinese character take
// the escaping and the UTF-8 bytes through each delivery form.
QJsonObject chatLine(int i)
{
    return {{"status", "ok"},
            {"statusCode", "2000900"},
            {"msg", ""},
            {"data", QJsonObject{{"msgType", 3}, {"roomId", 777}, {"uid", 2002}, {"nickname", "viewer"},
                                 {"content", QStringLiteral("line %1 / \u4e2d").arg(i)}}}};
}

TEST(DanMuSessionTest, LoginAcknowledgementPushesAndReconnectsAgainstTheFakePlatform)
{
    FakePlatform fake;
    ASSERT_TRUE(fake.start()) << fake.lastError();
    ChatClient client(fake.chatPort());
    // The acknowledgement answers the login, so once it is here the platform's record of what it
    // received can be read without a race.
    ASSERT_TRUE(waitFor([&] { return client.acknowledgements() == 1; }, kWaitMs));

    // The platform read our login and found it well formed.
    QJsonArray received = fake.chatState().value("received").toArray();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0].toObject().value("ok").toBool())
        << QJsonDocument(received[0].toObject().value("errors").toArray()).toJson().constData();

    // A keep-alive, which goes to the platform unanswered, and a chat line,
    // which it relays back: the line is the only message that comes.
    client.send(protocol::DanMuKeepAlive);
    client.send(protocol::DanMuChat, QStringLiteral("hello \"all\" /o/"));
    // Two in all: the acknowledgement and the relayed line. An answer to the keep-alive would
    // arrive before the line and take index 1.
    ASSERT_TRUE(waitFor([&] { return client.messages.size() == 2; }, kWaitMs));
    EXPECT_EQ(client.messages[1]->msgType, 3u);
    EXPECT_EQ(client.messages[1]->statusCodeValue(), protocol::kDanMuMessageStatus);
    EXPECT_EQ(client.messages[1]->content, QStringLiteral("hello \"all\" /o/"));
    received = fake.chatState().value("received").toArray();
    // Login, keep-alive and chat line, in the order sent; the keep-alive at index 1 is known by
    // its type 4.
    ASSERT_EQ(received.size(), 3);
    for (const QJsonValue& record : received)
        EXPECT_TRUE(record.toObject().value("ok").toBool());
    EXPECT_EQ(received[1].toObject().value("msgType").toInt(), 4);

    // Pushed messages in every delivery form arrive whole and in order.
    size_t expected = client.messages.size();
    int line = 0;
    for (const char* mode : {"separate", "coalesced", "split", "bytewise"}) {
        for (bool compress : {false, true}) {
            QJsonArray messages{chatLine(line), chatLine(line + 1),
                                QJsonObject{{"statusCode", "2000900"}, {"data", QJsonObject{{"msgType", 5}, {"onlineNum", 42}}}},
                                QJsonObject{{"statusCode", "2000900"},
                                            {"data", QJsonObject{{"msgType", 6}, {"roomId", 777}, {"uid", 2002},
                                                                 {"nickname", "viewer"}, {"giftId", 3}, {"giftNum", 2},
                                                                 {"giftCost", 2.5}}}}};
            ASSERT_TRUE(fake.chatPush(messages, QString::fromLatin1(mode), compress)) << mode;
            expected += 4;
            // Waits for at least the expected number and then checks for exactly that number, so a
            // frame delivered twice fails at once with the wrong count and not as a timeout.
            ASSERT_TRUE(waitFor([&] { return client.messages.size() >= expected; }, kWaitMs)) << mode << compress;
            ASSERT_EQ(client.messages.size(), expected) << mode;
            // This is the whole list; the round's four messages are the last four, found by
            // counting back from expected.
            const auto& last = client.messages;
            EXPECT_EQ(last[expected - 4]->content, QStringLiteral("line %1 / \u4e2d").arg(line)) << mode;
            EXPECT_EQ(last[expected - 3]->content, QStringLiteral("line %1 / \u4e2d").arg(line + 1)) << mode;
            EXPECT_EQ(last[expected - 2]->onlineNum, 42u) << mode;
            EXPECT_EQ(last[expected - 1]->giftNum, 2u) << mode;
            EXPECT_DOUBLE_EQ(last[expected - 1]->giftCost, 2.5) << mode;
            // Two of the four messages carry a number, so the next round starts two higher and a
            // line repeated from an earlier round would not match.
            line += 2;
        }
    }

    // A frame announcing an impossible length: the client refuses it, closes,
    // reconnects and logs in again.
    ASSERT_TRUE(fake.chatPush({}, "separate", false, QJsonArray{"c000fffffff0" + QString(16, QLatin1Char('a'))}));
    // A second acknowledgement can only come after the refusal, the disconnect, the reconnection
    // and a new login, so this one wait covers the whole chain.
    ASSERT_TRUE(waitFor([&] { return client.acknowledgements() == 2; }, kWaitMs));
    EXPECT_EQ(client.refusals, 1);
    EXPECT_EQ(client.connects, 2);

    // The platform drops the connection: the client comes back by itself.
    ASSERT_TRUE(fake.chatDrop());
    ASSERT_TRUE(waitFor([&] { return client.acknowledgements() == 3; }, kWaitMs));
    EXPECT_EQ(client.connects, 3);
    // The platform's own count agrees with the client's: one connection at the start, one after
    // the refusal, one after the drop, and no surplus attempts.
    EXPECT_EQ(fake.chatState().value("accepted").toInt(), 3);
}

} // namespace
