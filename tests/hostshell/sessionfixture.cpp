/*
 * Runs a real session against a fake platform and lets tests drive it and observe the traffic.
 * SetUp builds the store, sender and dispatcher over one shared store; logIn and joinChat then
 * advance the session, each blocking until the store shows the new state. The request and frame
 * helpers read what the fake platform recorded, not the client's own state.
 */
#include "sessionfixture.h"

#include "endpointsettings.h"
#include "logger.h"
#include "platformrequests.h"

#include "qtwait.h"

namespace sessiontest {

using testsupport::waitFor;

std::string applicationLog() { return testsupport::readFile(moduleLogPath(ModuleLog::Application)); }

void SessionFixture::SetUp()
{
    m_fake = std::make_unique<testsupport::FakePlatform>(fakePlatformArguments());
    // A failure here leaves SetUp at once: the test body is skipped, but TearDown still runs and
    // resets pointers that are null.
    ASSERT_TRUE(m_fake->start()) << m_fake->lastError();
    writeClientConfig();
    resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
    dataCenter = std::make_unique<DataCenter>();
    serverCommu = std::make_unique<ServerCommu>(dataCenter.get(), nullptr, keepAliveIntervalMs(), makeChatLinkClock());
    serverEvent = std::make_unique<ServerEvent>(dataCenter.get(), serverCommu.get(), nullptr, kAnchorRetryFirstMs,
                                                kAnchorRetryMaxMs);
    // The dispatcher's constructor takes the sender, so the sender can receive its dispatcher only
    // now.
    serverCommu->init(serverEvent.get());
    serverEvent->initDanMuHandlers();
    dataCenter->resetGameList();
}

void SessionFixture::TearDown()
{
    // The sender goes first: it drops its requests before their slots go.
    serverCommu.reset();
    serverEvent.reset();
    dataCenter.reset();
    resetEndpointSettingsForTesting(QString());
}

QJsonArray SessionFixture::requestsOf(const QString& action)
{
    return hostshelltest::requestsOf(*m_fake, action);
}

bool SessionFixture::waitForRequests(const QString& action, int count)
{
    return hostshelltest::waitForRequests(*m_fake, action, count, kWaitMs);
}

QJsonArray SessionFixture::chatFrames(int msgType)
{
    QJsonArray matching;
    for (const QJsonValue& frame : m_fake->chatState().value("received").toArray()) {
        // A frame without a numeric msgType reads as 0, so only the unfiltered call returns it.
        if (msgType == 0 || frame.toObject().value("msgType").toInt() == msgType)
            matching.append(frame);
    }
    return matching;
}

bool SessionFixture::waitForChatFrames(int msgType, int count)
{
    // Counts the total, not new arrivals: with two matches already recorded, pass 3 to await one
    // more.
    return waitFor([&] { return chatFrames(msgType).size() >= count; }, kWaitMs);
}

void SessionFixture::logIn()
{
    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return dataCenter->isLogined(); }, kWaitMs));
}

void SessionFixture::joinChat()
{
    logIn();
    // The uid comes from the store, so login must finish first.
    serverCommu->reqAnchorInfo(dataCenter->userInfo().uid);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
}

void SessionFixture::shutDown()
{
    // Dereferences the sender, so call this at most once per test; the store survives for later
    // checks.
    serverCommu->disconnectDanmuServer();
    serverCommu.reset();
    serverEvent.reset();
}

} // namespace sessiontest
