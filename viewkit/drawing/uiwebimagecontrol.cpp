#include "uiwebimagecontrol.h"

#include "uiimagecontrol_p.h"
#include "viewkitlog.h"
#include "viewkittuning.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

class UIWebImageControlPrivate : public UIImageControlPrivate {
public:
    QString imageUrl;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
};

TypeElement<UIControlCreator> UIWebImageControl::s_creatorUIWebImageControl(
    L"UIWebImageControl", &UIWebImageControl::creatorOfUIWebImageControl);

namespace {

bool hasWebScheme(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

UIWebImageControl::UIWebImageControl(QGraphicsItem* parent)
    : UIImageControl(*new UIWebImageControlPrivate, parent)
{
    d_func()->network = new QNetworkAccessManager(this);
}

UIWebImageControl::~UIWebImageControl()
{
    cancelDownload();
}

UIControl* UIWebImageControl::creatorOfUIWebImageControl(UIControl* parent)
{
    return new UIWebImageControl(parent);
}

void UIWebImageControl::setImageUrl(const QString& url)
{
    UIWebImageControlPrivate* d = d_func();
    if (url == d->imageUrl)
        return;
    cancelDownload();
    d->imageUrl = hasWebScheme(url) ? url : QStringLiteral("http://") + url;

    QNetworkRequest request{QUrl(d->imageUrl)};
    // Image hosts redirect to their CDN; never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(viewkittuning::webImageMaxRedirects);
    d->reply = d->network->get(request);
    connect(d->reply, &QNetworkReply::finished, this, &UIWebImageControl::on_downloadDone);
    connect(d->reply, &QNetworkReply::downloadProgress, this, &UIWebImageControl::onDownloadProgress);
}

QString UIWebImageControl::imageUrl() const
{
    return d_func()->imageUrl;
}

void UIWebImageControl::setImagePath(const QString& path)
{
    cancelDownload();
    UIImageControl::setImagePath(path);
}

void UIWebImageControl::on_downloadDone()
{
    UIWebImageControlPrivate* d = d_func();
    QNetworkReply* reply = d->reply;
    if (!reply || sender() != reply)
        return;
    d->reply = nullptr;
    reply->deleteLater();
    disconnect(reply, nullptr, this, nullptr);

    if (reply->error() != QNetworkReply::NoError) {
        // Not errorString(): it repeats the whole address.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fail(QStringLiteral("network error %1 (HTTP status %2)")
                 .arg(QLatin1String(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())))
                 .arg(status));
        return;
    }
    if (!setImageData(reply->readAll())) {
        fail(QStringLiteral("the body is no image"));
        return;
    }
    Q_EMIT downloadDone();
}

void UIWebImageControl::onDownloadProgress(qint64 received, qint64 total)
{
    if (received <= viewkittuning::webImageMaxBodyBytes && total <= viewkittuning::webImageMaxBodyBytes)
        return;
    cancelDownload();
    fail(QStringLiteral("the body is larger than %1 bytes").arg(viewkittuning::webImageMaxBodyBytes));
}

void UIWebImageControl::cancelDownload()
{
    UIWebImageControlPrivate* d = d_func();
    QNetworkReply* reply = d->reply;
    if (!reply)
        return;
    d->reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void UIWebImageControl::fail(const QString& reason)
{
    // Query strings of image addresses may carry access tokens: leave them out.
    const QString where = QUrl(d_func()->imageUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    qCWarning(lcViewkit, "web image %s not shown: %s", qUtf8Printable(where), qUtf8Printable(reason));
    Q_EMIT downloadFailed(reason);
}
