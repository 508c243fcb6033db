// Chat frames that cannot be read, through the chat connection against the
// fake platform: a body that does not parse and a gzip-bombed body are
// dropped with a log line that says why, at a bounded rate, and the chat
// goes on.
#include "sessionfixture.h"

#include "qtwait.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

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
