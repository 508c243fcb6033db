/*
 * Brings up the fake platform for a case, points the endpoint settings at it, and builds and logs
 * in a session. A case calls start(), then useConfig(), and only then makes its session and logs
 * in.
 */
#include "benchplatform.h"

#include "benchrun.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"
#include "serverevent.h"

namespace hostshellbench {

namespace {

constexpr qint64 kLoginLimitMs = 15000;

} // namespace

BenchPlatform::~BenchPlatform()
{
    // Runs before the members are destroyed, so the settings let go of the install folder while it
    // still exists.
    resetEndpointSettingsForTesting(QString());
}

bool BenchPlatform::start(benchmark::State& state)
{
    if (m_fake.start())
        return true;
    state.SkipWithError(m_fake.lastError().c_str());
    return false;
}

void BenchPlatform::useConfig(unsigned short chatPort, const char* chatHost)
{
    if (chatPort == 0)
        m_fake.writeClientConfig(m_install.path());
    else
        m_fake.writeClientConfig(m_install.path(), chatHost, chatPort);
    // Comes after the file is written, so that the settings find it in the folder.
    resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
}

BenchSession::BenchSession()
    : dataCenter(std::make_unique<DataCenter>()),
      serverCommu(std::make_unique<ServerCommu>(dataCenter.get())),
      serverEvent(std::make_unique<ServerEvent>(dataCenter.get(), serverCommu.get()))
{
    serverCommu->init(serverEvent.get());
    serverEvent->initDanMuHandlers();
    dataCenter->resetGameList();
}

BenchSession::~BenchSession()
{
    // The sender goes first: it drops its requests before their slots go.
    serverCommu->disconnectDanmuServer();
    // Left to the members' reverse order, serverEvent would go first. The data center, which both
    // were given, outlives them as the remaining member.
    serverCommu.reset();
    serverEvent.reset();
}

bool logInAnchor(ServerCommu& serverCommu, const DataCenter& dataCenter)
{
    serverCommu.reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    if (!spinUntil([&] { return dataCenter.isLogined(); }, kLoginLimitMs))
        return false;
    // The uid comes with the login, hence the wait above. The chat link is not waited for: a
    // caller that needs it must do so itself.
    serverCommu.reqAnchorInfo(dataCenter.userInfo().uid);
    return true;
}

} // namespace hostshellbench
