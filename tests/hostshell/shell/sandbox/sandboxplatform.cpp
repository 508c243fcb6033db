/*
 * Puts a demo room on a fake platform that listens on loopback, and plays its viewers. start()
 * brings the fake up, gives it the account, the room's rules and the fixed replies, and sets the
 * time of the first viewer message. Nothing here runs by itself: the owner has to keep calling
 * tick(), which sends at most one message per call. All viewer messages go through push(), while
 * roomLive() works the other way and reads the requests the fake has recorded.
 */
#include "sandboxplatform.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// script() numbers these from 1, so Chess is 1 and Puzzle is 5. The probe expects exactly these
// five besides its "others" entry, so a change in their number has to be made there too.
const char* const kGames[] = {"Chess", "Racing", "Strategy", "Shooter", "Puzzle"};

struct Viewer {
    int uid;
    const char* nickname;
};
const Viewer kViewers[] = {{5001, "lin"}, {5002, "marta"}, {5003, "kofi"}, {5004, "yuki"}};
const char* const kLines[] = {"hello!", "nice move", "what game is next?", "gg", "the sound is great",
                              "first time here", "how long are you live today?"};

// A chat notice as the platform's chat server sends it.
QJsonObject notice(const QJsonObject& data)
{
    return QJsonObject{{"status", "ok"}, {"statusCode", "2000900"}, {"msg", ""}, {"data", data}};
}

} // namespace

SandboxPlatform::SandboxPlatform(std::string pushUrl, std::chrono::milliseconds viewerInterval)
    : m_pushUrl(std::move(pushUrl)), m_viewerInterval(viewerInterval)
{
}

bool SandboxPlatform::start()
{
    // The fake has to run before script(), which builds addresses from its API port.
    if (!m_fake.start()) {
        m_error = m_fake.lastError();
        return false;
    }
    if (!script()) {
        m_error = "the fake platform did not take its script";
        return false;
    }
    m_nextViewer = std::chrono::steady_clock::now() + m_viewerInterval;
    return true;
}

std::string SandboxPlatform::apiEndpoint() const
{
    return "127.0.0.1:" + std::to_string(m_fake.apiPort());
}

std::string SandboxPlatform::chatEndpoint() const
{
    return "127.0.0.1:" + std::to_string(m_fake.chatPort());
}

bool SandboxPlatform::script()
{
    const QString base = QStringLiteral("http://%1").arg(QString::fromStdString(apiEndpoint()));
    QJsonArray games;
    int gameId = 1;
    for (const char* name : kGames)
        games.append(QJsonObject{{"gameId", gameId++}, {"gameName", name}});
    const QJsonObject push{{"status", 1}, {"pushUrl", QString::fromStdString(m_pushUrl)}, {"pushCode", kPushCode}};
    // The room starts with no bans and no keywords; the platform keeps both
    // and applies them to the viewers' lines, so that the anchor sees them work.
    bool ok = m_fake.configure({{"accounts", QJsonObject{{kAccount, kPassword}}},
                                {"bans", 0},
                                {"keywords", ""},
                                {"keyword_switch", false},
                                {"room_rules", true}});
    // The call stands before "&& ok" so that it is made even after an earlier step failed; the
    // other way round, the short circuit would skip it. One failure still makes the whole result
    // false.
    ok = m_fake.setReply("AnchorPcApiController/getAnchorInfo",
                         {{"data", QJsonObject{{"userName", kAccount}, {"avatar", base + "/a/demo.png"},
                                               {"fans", 1024}, {"roomId", kRoomId}}}}) && ok;
    ok = m_fake.setReply("GamePcApiController/list",
                         {{"data", QJsonObject{{"total", games.size()}, {"list", games}}}}) && ok;
    // Every live switch (a start, a stop) answers with the sandbox's push address.
    ok = m_fake.setReply("LivePcApiController/liveSetting", {{"data", push}}) && ok;
    ok = m_fake.setReply("LivePcApiController/getPushInfo", {{"data", push}}) && ok;
    return ok;
}

void SandboxPlatform::tick()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextViewer)
        return;
    // Counted from now and not from the missed time, so a late tick brings no burst of messages.
    // It is set before the connection check, so without an anchor the chat state is asked for only
    // once per interval.
    m_nextViewer = now + m_viewerInterval;
    if (m_fake.chatState().value("connected").toInt() == 0)
        return;
    // Advances only while the chat is connected, so the first message an anchor gets is number 0,
    // a chat line.
    const int n = m_viewerMessages++;
    const Viewer& viewer = kViewers[n % std::size(kViewers)];
    // The order of the tests decides: 0 and 1 are chat lines, 2 a gift, 3 an online count (40 + 21
    // = 61). Number 11 fits both conditions and becomes an online count.
    if (n % 4 == 3) {
        push({{"msgType", 5}, {"roomId", kRoomId}, {"uid", viewer.uid}, {"nickname", viewer.nickname},
              {"onlineNum", 40 + (n * 7) % 60}});
    } else if (n % 3 == 2) {
        push({{"msgType", 6}, {"roomId", kRoomId}, {"uid", viewer.uid}, {"nickname", viewer.nickname},
              {"giftId", 1 + n % 3}, {"giftNum", 1 + n % 5}});
    } else {
        viewerSays(viewer.uid, viewer.nickname, kLines[n % std::size(kLines)]);
    }
}

SandboxPlatform::RoomLive SandboxPlatform::roomLive()
{
    // A live switch starts (status 1) or stops (0) the room's live.
    RoomLive live = RoomLive::NoLive;
    // Goes through all recorded requests and lets the last switch win, so a start followed by a
    // stop gives Stopped. Any status other than 1, or none, counts as a stop.
    for (const QJsonValue& request : m_fake.requests()) {
        const QJsonObject record = request.toObject();
        if (record.value("path").toString() == QLatin1String("LivePcApiController/liveSetting"))
            live = record.value("data").toObject().value("status").toInt() == 1 ? RoomLive::Live : RoomLive::Stopped;
    }
    return live;
}

bool SandboxPlatform::viewerSays(int uid, const QString& nickname, const QString& content)
{
    // Only 0 is a success: 1 means that the rules dropped the line, -1 that the push itself
    // failed.
    return push({{"msgType", 3}, {"roomId", kRoomId}, {"uid", uid}, {"nickname", nickname}, {"content", content}}) == 0;
}

int SandboxPlatform::push(const QJsonObject& data)
{
    const QJsonObject answer = m_fake.command({{"cmd", "chat_push"}, {"messages", QJsonArray{notice(data)}}});
    return answer.value("ok").toBool() ? answer.value("dropped").toInt() : -1;
}
