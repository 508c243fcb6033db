/*
 * Builds web addresses and the support contact from the [Web] section of the configuration file,
 * with a built-in default for each. Both functions read through readSetting(), which opens the
 * file anew on each call, so no value is kept between calls.
 */
#include "livewebsite.h"

#include "endpointsettings.h"

#include "inifile.h"
#include "logger.h"

namespace {

const char* const kSection = "Web";
const char* const kDefaultSite = "https://live.tavix.tv";
const char* const kDefaultSupportContact = "600080000";

std::string readSetting(const char* key, const char* defaultValue)
{
    const kxplat::IniFile ini(getConfigFilePath().toStdString());
    return ini.readString(kSection, key, defaultValue);
}

} // namespace

namespace livewebsite {

QUrl page(const QString& path)
{
    QUrl site(QString::fromUtf8(readSetting("live_site", kDefaultSite)).trimmed());
    const QString scheme = site.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!site.isValid() || site.host().isEmpty() || !web) {
        logWarning("livewebsite::page the live_site setting is no http or https address; the default is used");
        site = QUrl(QLatin1String(kDefaultSite));
    }
    site.setPath(path);
    return site;
}

QString supportContact()
{
    return QString::fromUtf8(readSetting("support_contact", kDefaultSupportContact)).trimmed();
}

} // namespace livewebsite
