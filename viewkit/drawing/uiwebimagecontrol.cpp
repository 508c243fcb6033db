#include "uiwebimagecontrol.h"

#include "uiimagecontrol_p.h"
#include "viewkitlog.h"
#include "viewkittuning.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class UIWebImageControlPrivate : public UIImageControlPrivate {
public:
    QString imageUrl;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    QTimer* deadline = nullptr;  // runs while a download does
    int transferTimeoutMs = viewkit::tuning::webImageTransferTimeoutMs;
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
    UIWebImageControlPrivate* d = d_func();
    d->network = new QNetworkAccessManager(this);
    d->deadline = new QTimer(this);
    d->deadline->setSingleShot(true);
    connect(d->deadline, &QTimer::timeout, this, &UIWebImageControl::onTransferTimedOut);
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
    request.setMaximumRedirectsAllowed(viewkit::tuning::webImageMaxRedirects);
    d->reply = d->network->get(request);
    connect(d->reply, &QNetworkReply::finished, this, &UIWebImageControl::on_downloadDone);
    connect(d->reply, &QNetworkReply::downloadProgress, this, &UIWebImageControl::onDownloadProgress);
    d->deadline->start(d->transferTimeoutMs);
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

void UIWebImageControl::setTransferTimeoutMs(int timeoutMs)
{
    d_func()->transferTimeoutMs = timeoutMs;
}

int UIWebImageControl::transferTimeoutMs() const
{
    return d_func()->transferTimeoutMs;
}

void UIWebImageControl::on_downloadDone()
{
    UIWebImageControlPrivate* d = d_func();
    QNetworkReply* reply = d->reply;
    if (!reply || sender() != reply)
        return;
    d->reply = nullptr;
    d->deadline->stop();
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
    if (showPictureBytes(reply->readAll()))
        Q_EMIT downloadDone();
}

bool UIWebImageControl::showPictureBytes(const QByteArray& bytes)
{
    cancelDownload();
    QString reason;
    if (!showBody(bytes, reason)) {
        fail(reason);
        return false;
    }
    return true;
}

bool UIWebImageControl::showBody(const QByteArray& body, QString& reason)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) {
        reason = QStringLiteral("the body is no image");
        return false;
    }
    if (qint64(size.width()) * size.height() > viewkit::tuning::webImageMaxPixels) {
        reason = QStringLiteral("the picture of %1 x %2 is larger than %3 pixels")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(viewkit::tuning::webImageMaxPixels);
        return false;
    }
    const QSize bound(viewkit::tuning::webImageMaxEdgePx, viewkit::tuning::webImageMaxEdgePx);
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        reason = QStringLiteral("the picture does not decode: %1").arg(reader.errorString());
        return false;
    }
    setPixmap(QPixmap::fromImage(picture));
    return true;
}

void UIWebImageControl::onDownloadProgress(qint64 received, qint64 total)
{
    if (received <= viewkit::tuning::webImageMaxBodyBytes && total <= viewkit::tuning::webImageMaxBodyBytes)
        return;
    cancelDownload();
    fail(QStringLiteral("the body is larger than %1 bytes").arg(viewkit::tuning::webImageMaxBodyBytes));
}

void UIWebImageControl::onTransferTimedOut()
{
    if (!d_func()->reply)
        return;
    cancelDownload();
    fail(QStringLiteral("no picture within %1 ms").arg(d_func()->deadline->interval()));
}

void UIWebImageControl::cancelDownload()
{
    UIWebImageControlPrivate* d = d_func();
    d->deadline->stop();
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
