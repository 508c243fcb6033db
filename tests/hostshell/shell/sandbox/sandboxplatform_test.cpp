// The sandbox's platform as the program's session layer sees it: the room's
// bans and keyword filter hold as on the platform. A ban, the ban check and
// the ban list agree, and a banned viewer's lines, and while the filter is
// on those holding a keyword, never reach the anchor.
#include "installconfig.h"
#include "sandboxplatform.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"
#include "serverevent.h"

#include "qtwait.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

// Limit for each single wait, which ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
constexpr int kRoomId = SandboxPlatform::kRoomId;

struct Viewer {
    int uid;
    const char* nickname;
};
const Viewer kLin{5001, "lin"};
const Viewer kKofi{5003, "kofi"};
// Never banned, never says a keyword: the last line of every round.
const Viewer kMarker{5004, "yuki"};

// Runs the real session layer against a SandboxPlatform inside the test process. SetUp goes all
// the way to an open chat connection, since viewerSays() has nobody to reach before that. The
// helpers turn the signals of ServerEvent into plain return values, so that a test can make a
// request and compare the answer.
class SandboxPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform comes first because the endpoints written to config.ini contain its ports.
        ASSERT_TRUE(m_platform.start()) << m_platform.lastError();
        m_config = std::make_unique<InstallConfig>(
            m_install.path(),
            InstallConfig::Endpoints{m_platform.apiEndpoint(), m_platform.chatEndpoint(), m_platform.apiEndpoint(),
                                     "127.0.0.1:9"});
        ASSERT_TRUE(m_config->written());
        // Points the endpoint settings at the temporary folder. This has to come after the file is
        // written and before the first request, or the login would not go to this platform.
        resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
        m_commu.init(&m_event);
        m_event.initDanMuHandlers();
        QObject::connect(&m_event, &ServerEvent::sigChatMessageNotice,
                         [this](quint32, quint32, QString, QString content) { m_seen.append(content); });
        QObject::connect(&m_event, &ServerEvent::sigReqBanStatusResp, [this](bool banned) { m_banned = banned; });

        m_commu.reqLogin(SandboxPlatform::kAccount, SandboxPlatform::kPassword, QString(), QString());
        ASSERT_TRUE(testsupport::waitFor([&] { return m_store.isLogined(); }, kWaitMs));
        // Only valid once the login has been answered; the requests for the anchor, the bans and
        // the ban list all carry it.
        m_uid = m_store.userInfo().uid;
        m_commu.reqAnchorInfo(m_uid);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_store.isDanMuLogined(); }, kWaitMs));
    }

    // The endpoint settings are not part of the fixture and outlive it, so they must not keep
    // pointing at its temporary folder.
    void TearDown() override { resetEndpointSettingsForTesting(QString()); }

    // Whether the platform says the viewer is banned.
    std::optional<bool> banCheck(const Viewer& viewer)
    {
        // Forgets the previous answer, so that it cannot pass for the new one. If no answer comes,
        // the result stays empty, which equals neither true nor false in the caller's comparison.
        m_banned.reset();
        m_commu.reqBanStatus(kRoomId, m_uid, viewer.uid);
        testsupport::waitFor([&] { return m_banned.has_value(); }, kWaitMs);
        return m_banned;
    }

    // The room's ban list, kxid to nickname.
    std::map<quint32, std::string> banList()
    {
        bool in = false;
        const QMetaObject::Connection heard = QObject::connect(&m_event, &ServerEvent::sigBanListResp, [&] { in = true; });
        // Empties the store's copy, so that bans from an earlier step cannot show up in this
        // answer.
        m_store.clearBanList();
        m_commu.reqBanList(kRoomId, m_uid);
        testsupport::waitFor([&] { return in; }, kWaitMs);
        // The lambda holds a reference to the local variable "in", so the connection must not
        // outlive this call.
        QObject::disconnect(heard);
        std::map<quint32, std::string> bans;
        for (const BanInfo& ban : m_store.banList())
            bans[ban.kxid] = ban.nickName.toStdString();
        return bans;
    }

    // The lines of those that reach the anchor, in order: each viewer says
    // one, then the marker says one, which comes after all the others.
    std::vector<std::string> reachTheAnchor(const std::vector<std::pair<Viewer, QString>>& lines)
    {
        m_seen.clear();
        // The results are ignored on purpose: false is the expected answer for a line the rules
        // drop.
        for (const auto& [viewer, content] : lines)
            m_platform.viewerSays(viewer.uid, viewer.nickname, content);
        // The running number makes each marker unique ("marker 1", "marker 2"), so one from an
        // earlier round cannot end this wait. Once it has arrived, a line still missing was
        // dropped and is not merely late, so no fixed delay is needed.
        const QString marker = QStringLiteral("marker %1").arg(++m_rounds);
        EXPECT_TRUE(m_platform.viewerSays(kMarker.uid, kMarker.nickname, marker));
        EXPECT_TRUE(testsupport::waitFor([&] { return m_seen.contains(marker); }, kWaitMs)) << marker.toStdString();
        m_seen.removeAll(marker);
        std::vector<std::string> seen;
        for (const QString& line : m_seen)
            seen.push_back(line.toStdString());
        return seen;
    }

    // Sends a request and waits for the reply signal `signal` of ServerEvent.
    template <typename Signal>
    bool answered(Signal signal, const std::function<void()>& request)
    {
        // Connects before sending, so that the reply cannot be missed, and disconnects before
        // returning, because the lambda refers to this local variable. Without a reply within the
        // limit the result is false.
        bool heard = false;
        const QMetaObject::Connection connection = QObject::connect(&m_event, signal, [&] { heard = true; });
        request();
        const bool done = testsupport::waitFor([&] { return heard; }, kWaitMs);
        QObject::disconnect(connection);
        return done;
    }

    // Nothing here calls tick() and the interval is an hour, so the anchor sees only the lines a
    // test sends.
    SandboxPlatform m_platform{"rtmp://127.0.0.1:9/live", std::chrono::hours(1)};
    testsupport::TempDir m_install;
    std::unique_ptr<InstallConfig> m_config;
    // The order of these three matters: m_commu takes the address of m_store, and m_event those of
    // both. Members are destroyed in reverse order, so each object outlives those that point to
    // it.
    DataCenter m_store;
    ServerCommu m_commu{&m_store};
    ServerEvent m_event{&m_store, &m_commu};
    quint32 m_uid = 0;
    QStringList m_seen;
    std::optional<bool> m_banned;
    int m_rounds = 0;
};

} // namespace

TEST_F(SandboxPlatformTest, BansAndTheKeywordFilterHoldForTheViewersLines)
{
    struct Step {
        const char* what;
        std::function<bool()> anchorDoes;
        bool linBanned;
        std::map<quint32, std::string> banList;
        std::vector<std::pair<Viewer, QString>> viewersSay;
        std::vector<std::string> anchorSees;
    };
    // The steps share one session and build on each other: the ban from the second still holds in
    // the third, and the keywords set there remain in the fourth.
    const Step steps[] = {
        {"a fresh room", [] { return true; }, false, {}, {{kLin, "hello"}, {kKofi, "cheap spam"}},
         {"hello", "cheap spam"}},
        {"lin banned",
         [&] { return answered(&ServerEvent::sigSetBanResp, [&] { m_commu.reqSetBan(kRoomId, m_uid, kLin.uid); }); },
         true, {{5001, "lin"}}, {{kLin, "still here"}, {kKofi, "cheap spam"}}, {"cheap spam"}},
        {"the filter on for spam",
         [&] {
             // Each request waits for its reply before the next is sent, and the store is compared
             // last, when both replies are in. Of the four lines that follow, two hold a keyword
             // and lin is banned, so only "fine words" arrives.
             return answered(&ServerEvent::sigQueryKeyWordListResp,
                             [&] { m_commu.reqKeyWordListSetting(kRoomId, {"spam", "scam"}); }) &&
                    answered(&ServerEvent::sigQueryKeyWordSwitchResp, [&] { m_commu.reqSwitchKeyWord(kRoomId, true); }) &&
                    m_store.isKeyWordSwitchOn() && m_store.keyWordList() == QStringList{"spam", "scam"};
         },
         true, {{5001, "lin"}}, {{kKofi, "cheap spam"}, {kKofi, "a scam"}, {kKofi, "fine words"}, {kLin, "hi"}},
         {"fine words"}},
        {"lin unbanned, the filter off",
         [&] {
             // The keyword list is not cleared here. "cheap spam" gets through again because the
             // switch alone is off.
             return answered(&ServerEvent::sigCancelResp, [&] { m_commu.reqCancelBan(kRoomId, m_uid, kLin.uid); }) &&
                    answered(&ServerEvent::sigQueryKeyWordSwitchResp, [&] { m_commu.reqSwitchKeyWord(kRoomId, false); }) &&
                    !m_store.isKeyWordSwitchOn();
         },
         false, {}, {{kLin, "back"}, {kKofi, "cheap spam"}}, {"back", "cheap spam"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // An assertion, since the later steps would start from the wrong state if this one failed.
        ASSERT_TRUE(step.anchorDoes());
        EXPECT_EQ(banCheck(kLin), std::optional<bool>(step.linBanned));
        // kofi stays unbanned throughout, also while his lines are dropped: the keyword filter
        // acts on lines and bans nobody.
        EXPECT_EQ(banCheck(kKofi), std::optional<bool>(false));
        EXPECT_EQ(banList(), step.banList);
        EXPECT_EQ(reachTheAnchor(step.viewersSay), step.anchorSees);
    }
}
