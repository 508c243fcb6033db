#pragma once
// One HTTP or HTTPS request over libcurl on the application's multi handle
// (CurlMulti, the GUI thread's event loop), its reply read within the
// bounds of an HttpReplyReader. Every request of the program goes this way.
//
// What every request does: HTTP/1.1, http and https only, no redirect
// followed, verified TLS 1.2 or later, the body as the server stores it
// (Accept-Encoding: identity, nothing decoded), the proxy the environment
// names as curl reads it (http_proxy, https_proxy, all_proxy, no_proxy;
// plain http through a proxy is a proxied request, https a tunnel), host
// names looked up on curl's threaded resolver and every address of a host
// tried (IPv6 and IPv4 raced), one time-out for the whole request. A GET
// may go over a kept connection (and is sent again over a fresh one when
// that connection turns out dead, as curl does); a POST goes over a
// connection of its own, closed with it, so it is never sent twice. A kept
// connection on which bytes came unasked is never used again.

#include "httpreplyreader.h"
#include "wirekit_global.h"
#include "wirekittuning.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace wirekit {

struct HttpTransferRequest {
    enum class Method { Get = 1, Post };
    enum class Schemes { HttpOrHttps = 1, HttpsOnly };

    QUrl url;  // scheme, host, port, path and query, as requestUrl() makes it
    Method method = Method::Get;
    QByteArray body;         // sent by a POST
    QByteArray contentType;  // of a POST's body; empty sends none
    HttpReplyLimits limits;
    int timeoutMs = tuning::kDefaultRequestTimeoutMs;
    // Any other scheme fails as an unusable URL without being sent.
    Schemes schemes = Schemes::HttpOrHttps;
};

class HttpTransferPrivate;

class WIREKIT_EXPORT HttpTransfer : public QObject {
    Q_OBJECT
public:
    // What ended a transfer that failed.
    enum class Failure {
        None = 0,
        UnusableUrl,     // not sent: no host, or a scheme not allowed
        TimedOut,        // not done within the request's time-out
        HeaderTooLarge,  // the reply's framing passed its bound
        BodyTooLarge,    // the body passed, or announced more than, its bound
        Malformed,       // no HTTP/1.x reply
        Connection,      // no connection, no verified TLS, or it ended too soon
    };

    explicit HttpTransfer(QObject* parent = nullptr);
    // Stops a running request at once; no finished().
    ~HttpTransfer() override;

    // Sends the request (a running one is stopped first); finished()
    // follows, never inside this call.
    void start(const HttpTransferRequest& request);
    // Stops the running request at once; no finished().
    void stop();
    bool isRunning() const;

    // The outcome, valid from finished() on.
    // The reply arrived whole within its bounds (whatever its status).
    bool succeeded() const;
    // The final reply's status, 0 when none arrived.
    int status() const;
    // The body that arrived, also on failure; taken out by the call.
    QByteArray takeBody();
    Failure failure() const;
    // Why the transfer failed, without the URL: "time-out", "unusable url",
    // "reply header too large", "reply too large", "malformed reply", or the
    // connection's reason (HostNotFoundError, ConnectionRefusedError,
    // SslHandshakeFailedError, RemoteHostClosedError, ...); empty when the
    // reply is complete.
    QString failureText() const;

signals:
    // The first bytes of the reply arrived.
    void receiving();
    // The request ended: complete, refused or failed. A receiver may delete
    // the transfer.
    void finished();

private:
    std::unique_ptr<HttpTransferPrivate> m_d;
};

} // namespace wirekit
