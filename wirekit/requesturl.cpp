/*
 * Cleans up a caller's URL before it is requested, trims URLs for the log, and words the reason a
 * request failed. The functions keep no state; an empty QUrl is how requestUrl() reports an
 * address it refuses.
 */
#include "requesturl.h"

namespace wirekit {

namespace {
constexpr unsigned int kMaxPort = 65535;
}

QUrl requestUrl(const QString& url, unsigned int fallbackPort)
{
    QString text = url.trimmed();
    // "host:port/path" would otherwise read "host" as the scheme.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));

    QUrl target(text);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    target.setScheme(scheme);
    target.setFragment(QString());
    target.setUserInfo(QString());
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    if (target.port() < 0 && fallbackPort != 0) {
        if (fallbackPort > kMaxPort)
            return QUrl();
        target.setPort(static_cast<int>(fallbackPort));
    }
    return target;
}

QString urlForLog(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString urlForLog(const QString& url)
{
    // A string that does not parse is still cut at its query.
    const QUrl parsed(url);
    if (parsed.isValid())
        return urlForLog(parsed);
    return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
}

bool isSuccessStatus(int httpStatus)
{
    return httpStatus >= 200 && httpStatus <= 299;
}

QString failureText(const QString& transportFailure, int httpStatus)
{
    // A reply that came says it with its status.
    if (httpStatus != 0 && !isSuccessStatus(httpStatus))
        return QStringLiteral("HTTP status %1").arg(httpStatus);
    // Reached with a 2xx status or none: a 200 reply cut short gives the connection's reason, and
    // status 0 without a reason gives "no reply".
    if (!transportFailure.isEmpty())
        return transportFailure;
    if (!isSuccessStatus(httpStatus))
        return QStringLiteral("no reply");
    return {};
}

} // namespace wirekit
