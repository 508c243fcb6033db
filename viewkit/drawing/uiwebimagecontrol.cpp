/*
 * Downloads a picture over HTTP and shows it through the image control it derives from.
 * setImageUrl starts the one transfer object, whose finished signal leads to on_downloadDone, then
 * to showPictureBytes and showBody, which checks the size and decodes. A new address, a local path
 * or bytes handed over stop a running transfer first, so an older download does not compete with
 * them. Failures met on this way end in fail, which logs, emits downloadFailed and leaves the
 * shown picture as it was.
 */
#include "uiwebimagecontrol.h"

#include "uiimagecontrol_p.h"
#include "viewkitlog.h"
#include "viewkittuning.h"

#include "httptransfer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QUrl>

class UIWebImageControlPrivate : public UIImageControlPrivate {
public:
    QString imageUrl;
    wirekit::HttpTransfer* transfer = nullptr;  // runs while a download does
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

bool isRedirect(int status)
{
    return status >= 300 && status <= 399;
}

} // namespace

UIWebImageControl::UIWebImageControl(QGraphicsItem* parent)
    : UIImageControl(*new UIWebImageControlPrivate, parent)
{
    UIWebImageControlPrivate* d = d_func();
    d->transfer = new wirekit::HttpTransfer(this);
    connect(d->transfer, &wirekit::HttpTransfer::finished, this, &UIWebImageControl::on_downloadDone);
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
    // A bare host/a.png gets plain http in front, and imageUrl() then returns the longer form.
    d->imageUrl = hasWebScheme(url) ? url : QStringLiteral("http://") + url;

    wirekit::HttpTransferRequest request;
    request.url = QUrl(d->imageUrl);
    request.limits.maxBodyBytes = viewkit::tuning::webImageMaxBodyBytes;
    // The timeout is read here, so a later setTransferTimeoutMs counts from the next start.
    request.timeoutMs = d->transferTimeoutMs;
    d->transfer->start(request);
}

QString UIWebImageControl::imageUrl() const
{
    return d_func()->imageUrl;
}

void UIWebImageControl::setImagePath(const QString& path)
{
    // A reply arriving later would otherwise replace the local picture.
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
    if (sender() != d->transfer)
        return;
    wirekit::HttpTransfer& transfer = *d->transfer;
    using Failure = wirekit::HttpTransfer::Failure;
    // Timeout and oversize are tested before succeeded() to give them messages that name their
    // limits.
    if (transfer.failure() == Failure::TimedOut) {
        fail(QStringLiteral("no picture within %1 ms").arg(d->transferTimeoutMs));
        return;
    }
    if (transfer.failure() == Failure::BodyTooLarge) {
        fail(QStringLiteral("the body is larger than %1 bytes").arg(viewkit::tuning::webImageMaxBodyBytes));
        return;
    }
    if (!transfer.succeeded()) {
        fail(transfer.failureText());
        return;
    }
    // A redirecting reply's body is the picture, as a success's is.
    const int status = transfer.status();
    // Statuses 200 to 399 pass, so 302 goes on to the decoder and 404 fails.
    if ((status < 200 || status > 299) && !isRedirect(status)) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    // The body is taken before showPictureBytes stops the transfer. That method reports its own
    // failures, so only success is signalled here.
    if (showPictureBytes(transfer.takeBody()))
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
    // Asks for the size without decoding the pixels; it is also invalid when the format cannot
    // tell its size that way.
    const QSize size = reader.size();
    if (!size.isValid()) {
        reason = QStringLiteral("the body is no image");
        return false;
    }
    // Widened to 64 bits first: 100000 x 100000 is 10000000000, too much for a 32-bit int.
    // Refusing here spares the memory of decoding.
    if (qint64(size.width()) * size.height() > viewkit::tuning::webImageMaxPixels) {
        reason = QStringLiteral("the picture of %1 x %2 is larger than %3 pixels")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(viewkit::tuning::webImageMaxPixels);
        return false;
    }
    const QSize bound(viewkit::tuning::webImageMaxEdgePx, viewkit::tuning::webImageMaxEdgePx);
    // The longer edge is brought down to the bound: with a bound of 1000, say, 4000 x 2000 becomes
    // 1000 x 500.
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        reason = QStringLiteral("the picture does not decode: %1").arg(reader.errorString());
        return false;
    }
    // setPixmap also clears the image path, so a downloaded picture has none.
    setPixmap(QPixmap::fromImage(picture));
    return true;
}

void UIWebImageControl::cancelDownload()
{
    d_func()->transfer->stop();
}

void UIWebImageControl::fail(const QString& reason)
{
    // Query strings of image addresses may carry access tokens: leave them out.
    const QString where = QUrl(d_func()->imageUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    qCWarning(lcViewkit, "web image %s not shown: %s", qUtf8Printable(where), qUtf8Printable(reason));
    Q_EMIT downloadFailed(reason);
}
