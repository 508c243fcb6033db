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

// The caches of one process: host and port of each endpoint and the test switch.
struct EndpointCache {
    QString installFolderOverride;
    QString testSwitch;
    QString liveHost, livePort;
    QString danmuHost, danmuPort;
    QString accountHost, accountPort;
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

const QString& cachedPart(QString& slot, const wchar_t* key, const char* defaultEndpoint, bool port)
{
    if (slot.isEmpty())
        slot = getServerAddressPart(L"Url", key, QString::fromLatin1(defaultEndpoint).toStdWString(), port);
    return slot;
}

// The port of an endpoint in decimal; a text that is not a number reads as
// 0 and is logged once, when it is first cached.
unsigned int cachedPort(QString& slot, const wchar_t* key, const char* defaultEndpoint)
{
    const bool fresh = slot.isEmpty();
    const QString& text = cachedPart(slot, key, defaultEndpoint, true);
    bool ok = false;
    const unsigned int port = text.toUInt(&ok, 10);
    if (!ok && fresh)
        logError("EndpointSettings port of %ls is not a number: \"%s\", port 0 is used", key, text.toUtf8().constData());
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
    return cachedPart(cache().liveHost, L"url_livetavix", protocol::tuning::kDefaultLiveEndpoint, false);
}

unsigned int getLiveServerPort()
{
    return cachedPort(cache().livePort, L"url_livetavix", protocol::tuning::kDefaultLiveEndpoint);
}

QString getDanmuServerHost()
{
    return cachedPart(cache().danmuHost, L"url_chattavix", protocol::tuning::kDefaultDanmuEndpoint, false);
}

unsigned int getDanmuServerPort()
{
    return cachedPort(cache().danmuPort, L"url_chattavix", protocol::tuning::kDefaultDanmuEndpoint);
}

QString getAccountServerHost()
{
    return cachedPart(cache().accountHost, L"url_accountlogin", protocol::tuning::kDefaultAccountEndpoint, false);
}

unsigned int getAccountServerPort()
{
    return cachedPort(cache().accountPort, L"url_accountlogin", protocol::tuning::kDefaultAccountEndpoint);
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
