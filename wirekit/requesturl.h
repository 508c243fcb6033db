#pragma once
// How a caller's URL becomes the address a request goes to, how a URL may
// appear in a log line, and how a failed request says why.

#include <QString>
#include <QUrl>

namespace wirekit {

// The address of a request: the caller's URL with its scheme (http when it
// names none), host, path ("/" when empty) and query. The port is the URL's
// when it names one, else fallbackPort when it is not 0, else the scheme's.
// Invalid when there is no host, the scheme is neither http nor https, or
// the port does not fit.
QUrl requestUrl(const QString& url, unsigned int fallbackPort);

// Log form of a URL: no user name or password, no query, no fragment, since
// tickets and tokens travel there.
QString urlForLog(const QUrl& url);
QString urlForLog(const QString& url);

bool isSuccessStatus(int httpStatus);

// Why a finished request failed, without its URL: "HTTP status N" when a
// reply with another status than 2xx came, else `transportFailure` (the
// connection's own reason: ConnectionRefusedError, SslHandshakeFailedError,
// "reply header too large", ...), else "no reply" when no status came;
// empty for a success.
QString failureText(const QString& transportFailure, int httpStatus);

} // namespace wirekit
