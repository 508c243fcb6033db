#include "httptransfer.h"

#include "curlhandles.h"
#include "curlmulti.h"
#include "tlsconfiguration.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace wirekit {

namespace {

HttpTransfer::Failure failureOf(HttpReplyReader::Refusal refusal)
{
    switch (refusal) {
    case HttpReplyReader::Refusal::None: return HttpTransfer::Failure::None;
    case HttpReplyReader::Refusal::HeaderTooLarge: return HttpTransfer::Failure::HeaderTooLarge;
    case HttpReplyReader::Refusal::BodyTooLarge: return HttpTransfer::Failure::BodyTooLarge;
    case HttpReplyReader::Refusal::Malformed: return HttpTransfer::Failure::Malformed;
    case HttpReplyReader::Refusal::CutShort: return HttpTransfer::Failure::Connection;
    }
    return HttpTransfer::Failure::Connection;
}

HttpTransfer::Failure failureOf(CURLcode code, bool headersDone)
{
    switch (code) {
    case CURLE_OK: return HttpTransfer::Failure::None;
    case CURLE_OPERATION_TIMEDOUT: return HttpTransfer::Failure::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return HttpTransfer::Failure::Malformed;
    case CURLE_OUT_OF_MEMORY:
        return headersDone ? HttpTransfer::Failure::Connection : HttpTransfer::Failure::HeaderTooLarge;
    default: return HttpTransfer::Failure::Connection;
    }
}

const char* refusalText(HttpReplyReader::Refusal refusal)
{
    switch (refusal) {
    case HttpReplyReader::Refusal::None: return "no reply";
    case HttpReplyReader::Refusal::HeaderTooLarge: return "reply header too large";
    case HttpReplyReader::Refusal::BodyTooLarge: return "reply too large";
    case HttpReplyReader::Refusal::Malformed: return "malformed reply";
    // As a socket that closed in the middle says it.
    case HttpReplyReader::Refusal::CutShort: return "RemoteHostClosedError";
    }
    return "no reply";
}

// Why curl ended a transfer, in the words the pools have always used (a
// socket error's name); never curl's own message, which may hold the address.
QString curlFailureText(CURLcode code, long proxyStatus, bool headersDone)
{
    switch (code) {
    case CURLE_OK: return {};
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("time-out");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("HostNotFoundError");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("ProxyNotFoundError");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("ConnectionRefusedError");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED: return QStringLiteral("SslHandshakeFailedError");
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        if (proxyStatus >= 300)
            return QStringLiteral("the proxy refused the tunnel (HTTP status %1)").arg(proxyStatus);
        return QStringLiteral("RemoteHostClosedError");
    case CURLE_UNSUPPORTED_PROTOCOL:  // HTTP/0.9: no status line at all
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return QStringLiteral("malformed reply");
    case CURLE_OUT_OF_MEMORY:
        // curl's own bound on one header line (100 KiB) comes before memory runs out.
        if (!headersDone)
            return QStringLiteral("reply header too large");
        break;
    default: break;
    }
    return QStringLiteral("curl error %1: %2").arg(int(code)).arg(QString::fromLatin1(curl_easy_strerror(code)));
}

bool hasScheme(const QUrl& url, HttpTransferRequest::Schemes schemes)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && schemes == HttpTransferRequest::Schemes::HttpOrHttps;
}

} // namespace

class HttpTransferPrivate final : public CurlMulti::Client {
public:
    explicit HttpTransferPrivate(HttpTransfer* owner) : owner(owner) {}

    void start(const HttpTransferRequest& request);
    bool configure();
    void stop();
    void fail(HttpTransfer::Failure why, const QString& text);
    void transferDone(CURLcode result) override;
    void finish(CURLcode result);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onPrerequest(void* self, char* peerAddress, char* localAddress, int peerPort, int localPort);
    void noteReceiving();

    HttpTransfer* owner;
    HttpTransferRequest request;
    QPointer<CurlMulti> multi;
    CurlEasy easy;
    CurlList headers;
    QByteArray encodedUrl;
    HttpReplyReader reader;
    QElapsedTimer clock;
    bool running = false;
    bool receivingNoted = false;
    // The pre-request check refused a kept connection; the request goes once more over a fresh one.
    bool spoiltConnection = false;
    bool sentFresh = false;
    // Tells a late queued report from the current request.
    quint64 serial = 0;

    bool succeeded = false;
    HttpTransfer::Failure failure = HttpTransfer::Failure::None;
    int status = 0;
    QByteArray body;
    QString failureText;
};

void HttpTransferPrivate::start(const HttpTransferRequest& what)
{
    stop();
    request = what;
    reader = HttpReplyReader(request.limits);
    succeeded = false;
    failure = HttpTransfer::Failure::None;
    status = 0;
    body.clear();
    failureText.clear();
    receivingNoted = false;
    spoiltConnection = false;
    sentFresh = false;
    running = true;
    clock.start();
    if (!request.url.isValid() || request.url.host().isEmpty() || !hasScheme(request.url, request.schemes)) {
        fail(HttpTransfer::Failure::UnusableUrl, QStringLiteral("unusable url"));
        return;
    }
    multi = CurlMulti::instance();
    easy.reset(curl_easy_init());
    if (!multi || !easy || !configure() || !multi->add(easy.get(), this)) {
        easy.reset();
        fail(HttpTransfer::Failure::Connection, QStringLiteral("the request could not be made"));
    }
}

bool HttpTransferPrivate::configure()
{
    CURL* handle = easy.get();
    encodedUrl = request.url.toEncoded();
    const bool post = request.method == HttpTransferRequest::Method::Post;
    const char* schemes = request.schemes == HttpTransferRequest::Schemes::HttpsOnly ? "https" : "http,https";

    headers.reset();
    // Bodies come as the server stores them (the platform's are gzip of their own).
    bool listed = appendToList(headers, "Accept-Encoding: identity");
    // No waiting for "100 Continue", and no request sent again after a 417.
    listed = listed && appendToList(headers, "Expect:");
    if (post) {
        const QByteArray contentType = request.contentType.isEmpty()
            ? QByteArray("Content-Type:")
            : "Content-Type: " + request.contentType;
        listed = listed && appendToList(headers, contentType.constData());
        // The connection ends with the POST: it carries nothing else.
        listed = listed && appendToList(headers, "Connection: close");
    }
    if (!listed)
        return false;

    // The proxy options are left alone: curl takes the proxy from the environment.
    bool set = curl_easy_setopt(handle, CURLOPT_URL, encodedUrl.constData()) == CURLE_OK;
    set = set && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, schemes) == CURLE_OK;
    set = set && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, schemes) == CURLE_OK;
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A lookup still running when the request ends is left to its thread,
    // not waited for.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(std::max(1, request.timeoutMs)));
    curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, tuning::kIdleConnectionSeconds);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Chunks and codings reach the reader as they came, so that it counts them.
    curl_easy_setopt(handle, CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // The proxy's answer to a tunnel request is no part of the reply.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // The system's authorities are looked up in their folder as a handshake
    // needs them, as Qt does; their bundle file would be parsed whole, on
    // this thread, for every connection (some 50 ms).
    char* systemAuthorities = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &systemAuthorities) == CURLE_OK && systemAuthorities)
        curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    const QByteArray addedAuthorities = addedCertificateAuthoritiesPem();
    if (!addedAuthorities.isEmpty()) {
        curl_blob blob{const_cast<char*>(addedAuthorities.constData()), size_t(addedAuthorities.size()),
                       CURL_BLOB_COPY};
        set = set && curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
    }

    if (post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        // curl sends a request again when a kept connection dies before an
        // answer, even after the server read it: a POST never meets a kept one.
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpTransferPrivate::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpTransferPrivate::onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &HttpTransferPrivate::onPrerequest);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, this);
    return set;
}

void HttpTransferPrivate::stop()
{
    ++serial;
    running = false;
    if (easy && multi)
        multi->remove(easy.get());
    easy.reset();
}

void HttpTransferPrivate::fail(HttpTransfer::Failure why, const QString& text)
{
    failure = why;
    failureText = text;
    // Reported from the event loop: whoever started the request may still be setting it up.
    QTimer::singleShot(0, owner, [this, expected = serial] {
        if (expected != serial || !running)
            return;
        running = false;
        Q_EMIT owner->finished();
    });
}

void HttpTransferPrivate::noteReceiving()
{
    if (receivingNoted)
        return;
    receivingNoted = true;
    // Not from inside curl's callback: a receiver may stop the transfer.
    QTimer::singleShot(0, owner, [this, expected = serial] {
        if (expected == serial && running)
            Q_EMIT owner->receiving();
    });
}

size_t HttpTransferPrivate::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* d = static_cast<HttpTransferPrivate*>(self);
    const size_t bytes = size * count;
    d->noteReceiving();
    const auto result = d->reader.takeHeaderLine(data, static_cast<qint64>(bytes));
    return result == HttpReplyReader::Result::Refused ? 0 : bytes;
}

size_t HttpTransferPrivate::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* d = static_cast<HttpTransferPrivate*>(self);
    const size_t bytes = size * count;
    const auto result = d->reader.takeBody(data, static_cast<qint64>(bytes));
    return result == HttpReplyReader::Result::Refused ? 0 : bytes;
}

int HttpTransferPrivate::onPrerequest(void* self, char* peerAddress, char*, int peerPort, int localPort)
{
    auto* d = static_cast<HttpTransferPrivate*>(self);
    if (d->multi && d->multi->sockets().keptConnectionIsSpoilt(localPort, peerAddress, peerPort)) {
        d->spoiltConnection = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

void HttpTransferPrivate::transferDone(CURLcode result)
{
    if (result == CURLE_ABORTED_BY_CALLBACK && spoiltConnection && !sentFresh && multi) {
        // Nothing was sent: the same request goes over a fresh connection,
        // within what is left of its time.
        qDebug("HttpTransfer: a kept connection received bytes nobody asked for; it is closed and the request "
               "goes over a fresh one");
        spoiltConnection = false;
        sentFresh = true;
        reader = HttpReplyReader(request.limits);
        const qint64 leftMs = std::max<qint64>(1, request.timeoutMs - clock.elapsed());
        curl_easy_setopt(easy.get(), CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, long(leftMs));
        if (multi->add(easy.get(), this))
            return;
    }
    finish(result);
}

void HttpTransferPrivate::finish(CURLcode result)
{
    long proxyStatus = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (result == CURLE_OK)
        reader.finish();
    easy.reset();
    running = false;
    ++serial;
    status = reader.status();
    body = reader.takeBody();
    succeeded = result == CURLE_OK && reader.result() == HttpReplyReader::Result::Complete;
    if (reader.result() == HttpReplyReader::Result::Refused) {
        failure = failureOf(reader.refusal());
        failureText = QString::fromLatin1(refusalText(reader.refusal()));
    } else {
        failure = failureOf(result, reader.hasHeaders());
        failureText = curlFailureText(result, proxyStatus, reader.hasHeaders());
    }
    Q_EMIT owner->finished();
}

HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent), m_d(std::make_unique<HttpTransferPrivate>(this)) {}

HttpTransfer::~HttpTransfer()
{
    m_d->stop();
}

void HttpTransfer::start(const HttpTransferRequest& request) { m_d->start(request); }
void HttpTransfer::stop() { m_d->stop(); }
bool HttpTransfer::isRunning() const { return m_d->running; }
bool HttpTransfer::succeeded() const { return m_d->succeeded; }
int HttpTransfer::status() const { return m_d->status; }
QByteArray HttpTransfer::takeBody() { return std::exchange(m_d->body, QByteArray()); }
HttpTransfer::Failure HttpTransfer::failure() const { return m_d->failure; }
QString HttpTransfer::failureText() const { return m_d->failureText; }

} // namespace wirekit
