// What the sandbox test runs in place of the program: a client of the
// session layer that reads config.ini as the program does and checks what
// the sandbox offers (the demo account, the room, viewers' chat, a push
// address on the sandbox's RTMP server, a speed-test sink on loopback). A
// first run ends as the program does after a logout: it starts itself again
// with "-code:100" and ends with 0. The second one logs in again and says so.
//
//   sandbox_probe INSTALL_FOLDER [-code:100]
#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"
#include "serverevent.h"

#include "logger.h"
#include "loopback.h"
#include "qtwait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 20000;
// What the program adds to its command line when it starts itself again.
const char* const kRestartOption = "-code:100";

int fail(const char* what)
{
    std::fprintf(stderr, "sandbox_probe: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    initModuleLog(ModuleLog::Application);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return fail("usage: sandbox_probe INSTALL_FOLDER [-code:100]");
    const bool restarted = args.contains(QLatin1String(kRestartOption));
    resetEndpointSettingsForTesting(args.at(1));
    if (!isTestServerOn())
        return fail("config.ini does not select its test endpoints");

    DataCenter dataCenter;
    ServerCommu serverCommu(&dataCenter);
    ServerEvent serverEvent(&dataCenter, &serverCommu);
    serverCommu.init(&serverEvent);
    serverEvent.initDanMuHandlers();
    dataCenter.resetGameList();
    using testsupport::waitFor;

    // Only the demo account logs in.
    serverCommu.reqLogin(QStringLiteral("demo"), QStringLiteral("wrong-password"), QString(), QString());
    if (!waitFor([&] { return dataCenter.loginCache().errorCode == QLatin1String("50065"); }, kWaitMs))
        return fail("a wrong password was not refused");
    serverCommu.reqLogin(QStringLiteral("demo"), QStringLiteral("demo1234"), QString(), QString());
    if (!waitFor([&] { return dataCenter.isLogined(); }, kWaitMs))
        return fail("demo / demo1234 did not log in");
    if (restarted) {
        std::printf("sandbox_probe: logged in again after the logout\n");
        return 0;
    }

    int chatLines = 0;
    QObject::connect(&serverEvent, &ServerEvent::sigChatMessageNotice, [&] { ++chatLines; });
    bool started = false;
    QString pushUrl;
    QString pushCode;
    QObject::connect(&serverEvent, &ServerEvent::sigStartLive, [&](bool ok, QString, QString url, QString code) {
        started = ok;
        pushUrl = url;
        pushCode = code;
    });
    serverCommu.reqAnchorInfo(dataCenter.userInfo().uid);
    serverCommu.reqGameList();
    if (!waitFor([&] { return dataCenter.isDanMuLogined(); }, kWaitMs))
        return fail("the chat of the room did not log in");
    if (dataCenter.userInfo().roomId != 777 || dataCenter.userInfo().nickname != QLatin1String("demo"))
        return fail("the anchor is not demo of room 777");
    if (!waitFor([&] { return dataCenter.gameList().size() == 6; }, kWaitMs))
        return fail("the game list is not others and five games");
    if (!waitFor([&] { return chatLines > 0; }, kWaitMs))
        return fail("no viewer wrote in the chat");

    serverCommu.reqStartLive(dataCenter.userInfo().uid);
    if (!waitFor([&] { return started; }, kWaitMs))
        return fail("the live did not start");
    const QUrl url(pushUrl);
    if (url.scheme() != QLatin1String("rtmp") || url.host() != QLatin1String("127.0.0.1") ||
        url.path() != QLatin1String("/live") || pushCode != QLatin1String("demo777"))
        return fail("the push address is not the sandbox's");
    const int rtmp = testsupport::connectToLoopback(url.port());
    if (rtmp < 0)
        return fail("nothing listens at the push address");
    ::close(rtmp);
    if (getServerAddressPart(L"Url", L"url_speedtest", L"", false) != QLatin1String("127.0.0.1"))
        return fail("the upload speed test would leave the machine");
    const int sink = testsupport::connectToLoopback(getServerAddressPart(L"Url", L"url_speedtest", L"", true).toInt());
    if (sink < 0)
        return fail("nothing takes the upload speed test");
    ::close(sink);

    serverCommu.disconnectDanmuServer();
    // As a logout does: the program starts itself again and ends with 0.
    if (!QProcess::startDetached(app.applicationFilePath(), {args.at(1), QLatin1String(kRestartOption)}))
        return fail("cannot start again");
    return 0;
}
