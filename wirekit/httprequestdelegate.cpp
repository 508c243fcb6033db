#include "httprequestdelegate.h"

#include "wirekittuning.h"

#include <algorithm>
#include <atomic>

namespace {

// Ids run 1 .. kHttpIdWrap + 1, then start again at 1.
std::atomic<unsigned int> taskIdCounter{0};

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

void HttpRequestDelegate::setUrl(const QString& url) { d_func()->url = url; }
QString HttpRequestDelegate::url() const { return d_func()->url; }

void HttpRequestDelegate::setPort(unsigned int port)
{
    Q_D(HttpRequestDelegate);
    d->port = port;
    d->explicitPort = true;
}

unsigned int HttpRequestDelegate::port() const { return d_func()->port; }
bool HttpRequestDelegate::hasExplicitPort() const { return d_func()->explicitPort; }

void HttpRequestDelegate::setPostData(const QByteArray& postData) { d_func()->postData = postData; }
QByteArray HttpRequestDelegate::postData() const { return d_func()->postData; }

void HttpRequestDelegate::setTaskId(const QString& taskId) { d_func()->taskId = taskId; }
QString HttpRequestDelegate::taskId() const { return d_func()->taskId; }

void HttpRequestDelegate::setForcePost(bool forcePost) { d_func()->forcePost = forcePost; }
bool HttpRequestDelegate::isForcePost() const { return d_func()->forcePost; }

void HttpRequestDelegate::setMaxReplyBytes(qint64 maxReplyBytes) { d_func()->maxReplyBytes = maxReplyBytes; }
qint64 HttpRequestDelegate::maxReplyBytes() const { return d_func()->maxReplyBytes; }

void HttpRequestDelegate::setRequestTimeoutMs(int timeoutMs) { d_func()->requestTimeoutMs = std::max(0, timeoutMs); }
int HttpRequestDelegate::requestTimeoutMs() const { return d_func()->requestTimeoutMs; }

void HttpRequestDelegate::setTargetFile(const QString& path) { d_func()->targetFile = path; }
QString HttpRequestDelegate::targetFile() const { return d_func()->targetFile; }

int HttpRequestDelegate::httpStatus() const { return d_func()->httpStatus; }
QString HttpRequestDelegate::errorText() const { return d_func()->errorText; }
void HttpRequestDelegate::setErrorText(const QString& errorText) { d_func()->errorText = errorText; }
void HttpRequestDelegate::setHttpStatus(int httpStatus) { d_func()->httpStatus = httpStatus; }

void HttpRequestDelegate::onData(bool ok, const QByteArray& data)
{
    Q_EMIT done(this, ok, data);
}
