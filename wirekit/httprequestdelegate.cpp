/*
 * Holds the settings and outcome of one HTTP request for the connection that runs it. The setters
 * store values in the private object and send nothing; a negative time-out is raised to 0. Each
 * new delegate gets a default task id from a counter shared by all of them, and onData() reports
 * the end by emitting done().
 */
#include "httprequestdelegate.h"

#include "wirekittuning.h"

#include <algorithm>
#include <atomic>

namespace {

// Ids run 1 .. kHttpIdWrap + 1, then start again at 1.
std::atomic<unsigned int> taskIdCounter{0};

// Delegates may be created on several threads: when another one changes the counter first, the
// exchange fails and reloads current, and next is worked out again. With the counter at
// kHttpIdWrap this returns kHttpIdWrap + 1, and the call after that returns 1.
unsigned int nextTaskId()
{
    unsigned int current = taskIdCounter.load();
    unsigned int next;
    do {
        next = current <= wirekit::tuning::kHttpIdWrap ? current + 1 : 1;
    } while (!taskIdCounter.compare_exchange_weak(current, next));
    return next;
}

constexpr unsigned int kDefaultPort = 80;

} // namespace

class HttpRequestDelegatePrivate {
public:
    explicit HttpRequestDelegatePrivate(HttpRequestDelegate* owner)
        : owner(owner), taskId(QString::number(nextTaskId()))
    {
    }

    HttpRequestDelegate* owner;
    QByteArray postData;
    QString taskId;
    QString url;
    unsigned int port = kDefaultPort;
    bool forcePost = true;
    bool explicitPort = false;
    qint64 maxReplyBytes = 0;
    int requestTimeoutMs = 0;
    QString targetFile;
    int httpStatus = 0;
    QString errorText;
};

HttpRequestDelegate::HttpRequestDelegate()
    : m_d(std::make_unique<HttpRequestDelegatePrivate>(this))
{
}

HttpRequestDelegate::~HttpRequestDelegate() = default;

void HttpRequestDelegate::setUrl(const QString& url) { m_d->url = url; }
QString HttpRequestDelegate::url() const { return m_d->url; }

void HttpRequestDelegate::setPort(unsigned int port)
{
    m_d->port = port;
    // Set even when the port given is 80, so that hasExplicitPort() tells a chosen 80 from the
    // untouched default. Nothing sets it back.
    m_d->explicitPort = true;
}

unsigned int HttpRequestDelegate::port() const { return m_d->port; }
bool HttpRequestDelegate::hasExplicitPort() const { return m_d->explicitPort; }

void HttpRequestDelegate::setPostData(const QByteArray& postData) { m_d->postData = postData; }
QByteArray HttpRequestDelegate::postData() const { return m_d->postData; }

void HttpRequestDelegate::setTaskId(const QString& taskId) { m_d->taskId = taskId; }
QString HttpRequestDelegate::taskId() const { return m_d->taskId; }

void HttpRequestDelegate::setForcePost(bool forcePost) { m_d->forcePost = forcePost; }
bool HttpRequestDelegate::isForcePost() const { return m_d->forcePost; }

void HttpRequestDelegate::setMaxReplyBytes(qint64 maxReplyBytes) { m_d->maxReplyBytes = maxReplyBytes; }
qint64 HttpRequestDelegate::maxReplyBytes() const { return m_d->maxReplyBytes; }

void HttpRequestDelegate::setRequestTimeoutMs(int timeoutMs) { m_d->requestTimeoutMs = std::max(0, timeoutMs); }
int HttpRequestDelegate::requestTimeoutMs() const { return m_d->requestTimeoutMs; }

void HttpRequestDelegate::setTargetFile(const QString& path) { m_d->targetFile = path; }
QString HttpRequestDelegate::targetFile() const { return m_d->targetFile; }

int HttpRequestDelegate::httpStatus() const { return m_d->httpStatus; }
QString HttpRequestDelegate::errorText() const { return m_d->errorText; }
void HttpRequestDelegate::setErrorText(const QString& errorText) { m_d->errorText = errorText; }
void HttpRequestDelegate::setHttpStatus(int httpStatus) { m_d->httpStatus = httpStatus; }

// Receivers connected directly run inside this call, and httpStatus() and errorText() give them
// whatever was stored before it.
void HttpRequestDelegate::onData(bool ok, const QByteArray& data)
{
    Q_EMIT done(this, ok, data);
}
