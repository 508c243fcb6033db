#include "endpointsettings.h"

#include "protocolsettings.h"
#include "protocoltuning.h"

#include "ansicodepage.h"
#include "inifile.h"
#include "logger.h"
#include "pubfunc.h"

#include <QStringList>

namespace {

// The Windows profile call reads into a 1024-byte buffer.
constexpr size_t kProfileValueBytes = 1023;

// Host and port of one endpoint, cached together once both are known, so
// that a later change of config.ini cannot pair the old host with a new port.
struct Endpoint {
    QString host;
    QString port;
    bool portChecked = false;
};

// The caches of one process: the three endpoints and the test switch.
struct EndpointCache {
    QString installFolderOverride;
    QString testSwitch;
    Endpoint live;
    Endpoint danmu;
    Endpoint account;
};

EndpointCache& cache()
{
    static EndpointCache instance;
    return instance;
}

QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

QString readProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue)
{
    const kxplat::IniFile ini(getConfigFilePath().toStdString());
    const std::string value = ini.readString(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key),
                                             kxplat::wideToAnsi(defaultValue), kProfileValueBytes);
    return fromWide(kxplat::ansiToWide(value));
}

const Endpoint& cachedEndpoint(Endpoint& endpoint, const wchar_t* key, const char* defaultEndpoint)
{
    if (endpoint.host.isEmpty() || endpoint.port.isEmpty()) {
        const std::wstring fallback = QString::fromLatin1(defaultEndpoint).toStdWString();
        endpoint.host = getServerAddressPart(L"Url", key, fallback, false);
        endpoint.port = getServerAddressPart(L"Url", key, fallback, true);
    }
    return endpoint;
}

// The port of an endpoint in decimal; a text that is not a number reads as
// 0 and is logged once.
unsigned int cachedPort(Endpoint& endpoint, const wchar_t* key, const char* defaultEndpoint)
{
    const QString& text = cachedEndpoint(endpoint, key, defaultEndpoint).port;
    bool ok = false;
    const unsigned int port = text.toUInt(&ok, 10);
    if (!ok && !endpoint.portChecked)
        logError("EndpointSettings port of %ls is not a number: \"%s\", port 0 is used", key, text.toUtf8().constData());
    endpoint.portChecked = true;
    return ok ? port : 0;
}

} // namespace

QString getConfigFilePath()
{
    const QString folder = cache().installFolderOverride.isEmpty()
        ? fromWide(pubfunc::getAppExePath(1))
        : cache().installFolderOverride;
    return folder + QStringLiteral("/config.ini");
}

bool isTestServerOn()
{
    QString& value = cache().testSwitch;
    if (value.isEmpty())
        value = readProfileString(L"Test", L"on", L"0");
    return value == QLatin1String("1");
}

QString readServerConfig(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue)
{
    const QStringList halves = readProfileString(section, key, defaultValue).split(QLatin1Char('|'));
    if (halves.size() != 2)
        return fromWide(defaultValue);
    return isTestServerOn() ? halves.at(1) : halves.at(0);
}

QString getServerAddressPart(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                             bool port)
{
    QStringList parts = readServerConfig(section, key, defaultValue).split(QLatin1Char(':'));
    if (parts.size() != 2) {
        parts = fromWide(defaultValue).split(QLatin1Char(':'));
        if (parts.size() != 2)
            return {};
    }
    return port ? parts.at(1) : parts.at(0);
}

QString getLiveServerHost()
{
    return cachedEndpoint(cache().live, L"url_livetavix", protocol::tuning::kDefaultLiveEndpoint).host;
}

unsigned int getLiveServerPort()
{
    return cachedPort(cache().live, L"url_livetavix", protocol::tuning::kDefaultLiveEndpoint);
}

QString getDanmuServerHost()
{
    return cachedEndpoint(cache().danmu, L"url_chattavix", protocol::tuning::kDefaultDanmuEndpoint).host;
}

unsigned int getDanmuServerPort()
{
    return cachedPort(cache().danmu, L"url_chattavix", protocol::tuning::kDefaultDanmuEndpoint);
}

QString getAccountServerHost()
{
    return cachedEndpoint(cache().account, L"url_accountlogin", protocol::tuning::kDefaultAccountEndpoint).host;
}

unsigned int getAccountServerPort()
{
    return cachedPort(cache().account, L"url_accountlogin", protocol::tuning::kDefaultAccountEndpoint);
}

QString getSingleInstanceUuid()
{
    return QString::fromStdString(pubfunc::singleInstanceUuid());
}

void resetEndpointSettingsForTesting(const QString& installFolder)
{
    cache() = EndpointCache();
    cache().installFolderOverride = installFolder;
    protocol::ProtocolSettings::resetCurrentForTesting();
}
