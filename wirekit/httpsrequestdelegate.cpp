#include "httpsrequestdelegate.h"

#include "wirekittuning.h"

#include <QUrl>

#include <atomic>

namespace {

// Ids run 1 .. kHttpsIdLimit, then 0, 1, ...
std::atomic<unsigned int> taskIdCounter{0};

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

void HttpsRequestDelegate::setUrl(const QString& url) { d_func()->url = QUrl(url); }
QString HttpsRequestDelegate::url() const { return d_func()->url.toString(); }

void HttpsRequestDelegate::setPort(unsigned int port) { d_func()->url.setPort(static_cast<int>(port)); }
unsigned int HttpsRequestDelegate::port() const { return static_cast<unsigned int>(d_func()->url.port()); }

void HttpsRequestDelegate::setPostData(const QByteArray& postData) { d_func()->postData = postData; }
QByteArray HttpsRequestDelegate::postData() const { return d_func()->postData; }

void HttpsRequestDelegate::setContentType(const QString& contentType) { d_func()->contentType = contentType; }
QString HttpsRequestDelegate::contentType() const { return d_func()->contentType; }

void HttpsRequestDelegate::setTaskId(const QString& taskId) { d_func()->taskId = taskId; }
QString HttpsRequestDelegate::taskId() const { return d_func()->taskId; }

void HttpsRequestDelegate::setForcePost(bool forcePost) { d_func()->forcePost = forcePost; }
bool HttpsRequestDelegate::isForcePost() const { return d_func()->forcePost; }

int HttpsRequestDelegate::httpStatus() const { return d_func()->httpStatus; }
QString HttpsRequestDelegate::errorText() const { return d_func()->errorText; }
void HttpsRequestDelegate::setErrorText(const QString& errorText) { d_func()->errorText = errorText; }
void HttpsRequestDelegate::setHttpStatus(int httpStatus) { d_func()->httpStatus = httpStatus; }

void HttpsRequestDelegate::onData(bool ok, const QByteArray& data)
{
    Q_EMIT done(this, ok, data);
}
