/*
 * Holds the settings and outcome of one HTTPS request. The URL and port share one QUrl, so the
 * order of setUrl() and setPort() matters, while the other setters store their values
 * independently. HttpsConnection reads the settings when a slot takes the delegate, and stores the
 * status and error text before it calls onData() to emit done().
 */
#include "httpsrequestdelegate.h"

#include "wirekittuning.h"

#include <QUrl>

#include <atomic>

namespace {

// Ids run 1 .. kHttpsIdLimit, then 0, 1, ...
std::atomic<unsigned int> taskIdCounter{0};

// This counter is separate from the one for HTTP delegates, so both kinds can carry the same
// number. At kHttpsIdLimit the next id is 0.
unsigned int nextTaskId()
{
    unsigned int current = taskIdCounter.load();
    unsigned int next;
    do {
        next = current + 1 > wirekit::tuning::kHttpsIdLimit ? 0 : current + 1;
    } while (!taskIdCounter.compare_exchange_weak(current, next));
    return next;
}

} // namespace

class HttpsRequestDelegatePrivate {
public:
    explicit HttpsRequestDelegatePrivate(HttpsRequestDelegate* owner)
        : owner(owner), taskId(QString::number(nextTaskId()))
    {
    }

    HttpsRequestDelegate* owner;
    QUrl url;
    QByteArray postData;
    QString contentType = QStringLiteral("application/x-www-form-urlencoded");
    QString taskId;
    bool forcePost = false;
    int httpStatus = 0;
    QString errorText;
};

HttpsRequestDelegate::HttpsRequestDelegate()
    : m_d(std::make_unique<HttpsRequestDelegatePrivate>(this))
{
}

HttpsRequestDelegate::~HttpsRequestDelegate() = default;

// Replaces the whole QUrl, and with it a port set earlier: setPort() has to come after setUrl() to
// take effect.
void HttpsRequestDelegate::setUrl(const QString& url) { m_d->url = QUrl(url); }
QString HttpsRequestDelegate::url() const { return m_d->url.toString(); }

void HttpsRequestDelegate::setPort(unsigned int port) { m_d->url.setPort(static_cast<int>(port)); }
// Without a port in the URL, QUrl::port() gives -1, which becomes 4294967295 with a 32-bit
// unsigned int, not 443.
unsigned int HttpsRequestDelegate::port() const { return static_cast<unsigned int>(m_d->url.port()); }

void HttpsRequestDelegate::setPostData(const QByteArray& postData) { m_d->postData = postData; }
QByteArray HttpsRequestDelegate::postData() const { return m_d->postData; }

void HttpsRequestDelegate::setContentType(const QString& contentType) { m_d->contentType = contentType; }
QString HttpsRequestDelegate::contentType() const { return m_d->contentType; }

void HttpsRequestDelegate::setTaskId(const QString& taskId) { m_d->taskId = taskId; }
QString HttpsRequestDelegate::taskId() const { return m_d->taskId; }

void HttpsRequestDelegate::setForcePost(bool forcePost) { m_d->forcePost = forcePost; }
bool HttpsRequestDelegate::isForcePost() const { return m_d->forcePost; }

int HttpsRequestDelegate::httpStatus() const { return m_d->httpStatus; }
QString HttpsRequestDelegate::errorText() const { return m_d->errorText; }
void HttpsRequestDelegate::setErrorText(const QString& errorText) { m_d->errorText = errorText; }
void HttpsRequestDelegate::setHttpStatus(int httpStatus) { m_d->httpStatus = httpStatus; }

void HttpsRequestDelegate::onData(bool ok, const QByteArray& data)
{
    Q_EMIT done(this, ok, data);
}
