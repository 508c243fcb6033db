// Hostile chat streams through the chat connection against the fake
// platform: a body that does not parse and a gzip-bombed body are dropped
// with a log line that says why, at a bounded rate, and the chat goes on; a
// flood of lines is logged in aggregate and dispatched a bounded share a
// turn of the event loop.
#include "sessionfixture.h"

#include "protocoltuning.h"
#include "wirekittuning.h"

#include "qtwait.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sessiontest::applicationLog;
using sessiontest::kWaitMs;
using sessiontest::SessionFixture;
using testsupport::waitFor;

class DanMuFaultsTest : public SessionFixture {};

// How often `text` stands in the log.
int countInLog(const std::string& text)
{
    const std::string log = applicationLog();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

QJsonObject chatLine(const char* content)
{
    return {{"statusCode", "2000900"},
            {"data", QJsonObject{{"msgType", 3}, {"roomId", 777}, {"uid", 2002}, {"nickname", "viewer"},
                                 {"content", content}}}};
}

// A frame of the default header around `body`, as hex for the platform.
QString rawFrame(const QByteArray& body)
{
    QByteArray frame("\xC0\x00", 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char((body.size() >> shift) & 0xFF));
    return QString::fromLatin1((frame + body).toHex());
}

} // namespace

TEST_F(DanMuFaultsTest, UnreadableFramesAreLoggedWithTheirReasonAtABoundedRate)
{
    joinChat();
    QStringList shown;
    QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice,
                     [&](quint32, quint32, const QString&, const QString& content) { shown << content; });
    const std::string dropped = "ServerEvent::parseDanMuData a chat frame was dropped: ";
    const int before = countInLog(dropped);

    // Five bodies that do not parse, then a line: one log line, with the
    // parser's reason; the line after them is shown.
    QJsonArray broken;
    for (int i = 0; i < 5; ++i)
        broken.append(rawFrame("{\"statusCode\":\"2000900\",\"data\":{\"msgType\":3,}}\n"));
    ASSERT_TRUE(fake().chatPush({chatLine("after")}, "coalesced", false, broken));
    ASSERT_TRUE(waitFor([&] { return shown == QStringList{"after"}; }, kWaitMs));
    EXPECT_EQ(countInLog(dropped), before + 1);
    EXPECT_EQ(countInLog(dropped + "a body of 47 bytes does not parse: unexpected '}' at byte 44, line 1"), 1);

    // A gzip bomb within the interval is counted, not written; the count is
    // written when the connection ends.
    ASSERT_TRUE(fake().command({{"cmd", "chat_flood"},
                                {"content_bytes", 30 * 1000 * 1000},
                                {"compress", true},
                                {"then", QJsonArray{chatLine("after the bomb")}}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return shown.size() == 2; }, kWaitMs));
    EXPECT_EQ(countInLog(dropped), before + 1);
    ASSERT_TRUE(fake().chatDrop());
    ASSERT_TRUE(waitFor([&] { return countInLog("5 more chat frames were dropped since the last such line") == 1; },
                        kWaitMs));
}

// A flood of short lines: the log grows by a few lines whatever the flood's
// size (the first lines of each interval, then one line with the count),
// every line is accounted for, and the lines reach the window a bounded
// share each turn of the event loop, so a click is answered meanwhile.
TEST_F(DanMuFaultsTest, AFloodIsLoggedInAggregateAndDispatchedABoundedShareATurn)
{
    joinChat();
    int shown = 0;
    int sinceBeat = 0;
    int mostBetweenBeats = 0;
    QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice, [&] {
        ++shown;
        mostBetweenBeats = std::max(mostBetweenBeats, ++sinceBeat);
    });
    QTimer heartbeat;  // another turn of the event loop
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { sinceBeat = 0; });
    heartbeat.start();
    const size_t logStart = applicationLog().size();
    QElapsedTimer flooding;
    flooding.start();

    const int count = 8000;
    ASSERT_TRUE(fake().command({{"cmd", "chat_flood"}, {"count", count}, {"content_bytes", 24}, {"viewers", 50},
                                {"uid", 5000}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return shown == count; }, 4 * kWaitMs)) << shown;
    const qint64 floodMs = flooding.elapsed();
    // The room falls quiet: the count is written once its interval is over,
    // though no line follows.
    const auto counted = [&] {
        return applicationLog().find("more chat lines", logStart) != std::string::npos;
    };
    ASSERT_TRUE(waitFor(counted, protocol::tuning::kChatTrafficLogIntervalMs + kWaitMs));
    ASSERT_TRUE(fake().chatDrop());
    ASSERT_TRUE(waitFor(
        [&] { return applicationLog().find("ServerCommu::on_danmuTcpConnection_disconnected", logStart)
                     != std::string::npos; },
        kWaitMs));

    const QString log = QString::fromStdString(applicationLog().substr(logStart));
    const int oneByOne = int(log.count(QStringLiteral("ServerEvent::onDanMuChatMessage roomId = 777, uid = ")));
    qint64 notOneByOne = 0;
    const QRegularExpression countLine(QStringLiteral("ServerEvent::onDanMuChatMessage (\\d+) more chat lines "
                                                      "\\(\\d+ characters\\) in the last \\d+ ms, not logged one "
                                                      "by one"));
    for (auto match = countLine.globalMatch(log); match.hasNext();)
        notOneByOne += match.next().captured(1).toLongLong();
    EXPECT_EQ(oneByOne + notOneByOne, count) << log.toStdString();
    const int intervals = 1 + int(floodMs / protocol::tuning::kChatTrafficLogIntervalMs);
    EXPECT_LE(oneByOne, intervals * protocol::tuning::kChatLinesLoggedPerInterval);
    EXPECT_LT(log.toUtf8().size(), 32 * 1024) << "the log grew by " << log.toUtf8().size() << " bytes";
    // A flood line's frame is over 100 bytes: one turn's share holds fewer
    // lines than that, two shares (the socket's signal and the turn asked
    // for) twice as many.
    EXPECT_LE(mostBetweenBeats, 2 * int(wirekit::tuning::kMaxReadBytesPerTurn / 100));
}
