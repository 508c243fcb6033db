#include "endpointsettings.h"

#include "protocolsettings.h"
#include "protocoltuning.h"
#include "rejectedvalue.h"

#include "ansicodepage.h"
#include "inifile.h"
#include "logger.h"
#include "pubfunc.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace {

// The Windows profile call reads into a 1024-byte buffer.
constexpr size_t kProfileValueBytes = 1023;
constexpr unsigned int kMaxPort = 65535;
// The most digits a port in 1 .. 65535 has.
constexpr qsizetype kMaxPortDigits = 5;

// Host and port of one endpoint, cached together once resolved (a refused
// one too, as empty), so that a later change of config.ini can neither pair
// the old host with a new port nor change the endpoint before the next start.
struct Endpoint {
    QString host;
    QString port;
    bool resolved = false;
};

// The caches of one process: the three endpoints, the test switch and the
// keys whose refusal is logged already.
struct EndpointCache {
    QString installFolderOverride;
    QString testSwitch;
    Endpoint live;
    Endpoint danmu;
    Endpoint account;
    QSet<QString> reportedKeys;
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

// The value as the file holds it (ANSI bytes, cut as the profile call cuts
// it), or nothing when the file, the section or the key is missing.
std::optional<std::string> findProfileBytes(const std::wstring& section, const std::wstring& key)
{
    const kxplat::IniFile ini(getConfigFilePath().toStdString());
    return ini.find(kxplat::wideToAnsi(section), kxplat::wideToAnsi(key), kProfileValueBytes);
}

QString readProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue)
{
    const std::optional<std::string> value = findProfileBytes(section, key);
    return value ? fromWide(kxplat::ansiToWide(*value)) : fromWide(defaultValue);
}

// A host name or address as a URL's authority takes it: letters, digits,
// dots, hyphens and underscores. Anything else (a blank, a slash, an "@")
// would change where a request goes.
bool isHost(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool letterOrDigit =
            (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
        if (!letterOrDigit && unit != u'.' && unit != u'-' && unit != u'_')
            return false;
    }
    return true;
}

bool isPort(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxPortDigits)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    const unsigned int port = text.toUInt();
    return port >= 1 && port <= kMaxPort;
}

// Why `half` is not "host:port", or null when it is.
const char* halfFault(const QString& half)
{
    const QStringList parts = half.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return "is not host:port";
    if (!isHost(parts.at(0)))
        return "has no usable host";
    if (!isPort(parts.at(1)))
        return "has no port from 1 to 65535";
    return nullptr;
}

// Why `value` is not a normal and a test half joined by "|", each
// "host:port", or empty when it is; `halves` then holds the two.
std::string valueFault(const QString& value, QStringList& halves)
{
    halves = value.split(QLatin1Char('|'));
    if (halves.size() != 2)
        return "is not two halves joined by \"|\"";
    if (const char* fault = halfFault(halves.at(0)))
        return std::string("its normal half ") + fault;
    if (const char* fault = halfFault(halves.at(1)))
        return std::string("its test half ") + fault;
    return {};
}

// Logs, once per key and process, why an endpoint is not taken from the
// file, and what takes its place: while testing nothing does.
void reportOnce(const std::wstring& section, const std::wstring& key, const std::string& why, bool testing)
{
    const QString name = fromWide(key);
    if (cache().reportedKeys.contains(name))
        return;
    cache().reportedKeys.insert(name);
    const QByteArray sectionText = fromWide(section).toUtf8();
    if (testing)
        logError("EndpointSettings [%s] %s %s while [Test] on=1: no built-in endpoint takes its place, so nothing is "
                 "sent there",
                 sectionText.constData(), name.toUtf8().constData(), why.c_str());
    else
        logError("EndpointSettings [%s] %s %s: the built-in endpoint is used", sectionText.constData(),
                 name.toUtf8().constData(), why.c_str());
}

const Endpoint& cachedEndpoint(Endpoint& endpoint, const wchar_t* key, const char* defaultEndpoint)
{
    if (!endpoint.resolved) {
        const std::wstring fallback = QString::fromLatin1(defaultEndpoint).toStdWString();
        endpoint.host = getServerAddressPart(L"Url", key, fallback, false);
        endpoint.port = getServerAddressPart(L"Url", key, fallback, true);
        endpoint.resolved = true;
    }
    return endpoint;
}

// The port of an endpoint: checked when read, so a number 1 .. 65535, or 0
// when the endpoint was refused.
unsigned int cachedPort(Endpoint& endpoint, const wchar_t* key, const char* defaultEndpoint)
{
    return cachedEndpoint(endpoint, key, defaultEndpoint).port.toUInt();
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
    const bool testing = isTestServerOn();
    if (const std::optional<std::string> bytes = findProfileBytes(section, key)) {
        QStringList halves;
        const std::string fault = valueFault(fromWide(kxplat::ansiToWide(*bytes)), halves);
        if (fault.empty())
            return testing ? halves.at(1) : halves.at(0);
        reportOnce(section, key, "is refused (a value " + protocol::rejectedValueForLog(*bytes) + ": " + fault + ")",
                   testing);
    } else if (testing) {
        reportOnce(section, key, "is missing", testing);
    }
    // A sandbox's password must never reach the platform itself.
    return testing ? QString() : fromWide(defaultValue);
}

QString getServerAddressPart(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                             bool port)
{
    const QString half = readServerConfig(section, key, defaultValue);
    if (halfFault(half))
        return {};
    const QStringList parts = half.split(QLatin1Char(':'));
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
