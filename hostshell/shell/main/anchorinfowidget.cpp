/*
 * Shows the anchor's head image, nickname and subscriber count from DataCenter's user info and
 * keeps them up to date. Each change of the info runs refresh(); the first one seen while logged
 * in also starts a repeating timer that asks ServerCommu for newer data. The picture is downloaded
 * in the background, and headImageUrl records which answer is still wanted. init() has to come
 * before any refresh, since dataCenter is used there without a check.
 */
#include "anchorinfowidget.h"

#include "livewebsite.h"
#include "shelltuning.h"

#include "datacenter.h"
#include "servercommu.h"

#include "httpdownloader.h"
#include "httprequestdelegate.h"
#include "logger.h"
#include "uichildlookup.h"
#include "uicontrol_p.h"
#include "uilabelcontrol.h"
#include "uiwebimagecontrol.h"
#include "viewkittuning.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

namespace {
const QString kDefaultHeadImage = QStringLiteral(":/theme/default_headimage.png");
} // namespace

class AnchorInfoWidgetPrivate : public UIControlPrivate {
public:
    DataCenter* dataCenter = nullptr;
    ServerCommu* serverCommu = nullptr;
    UIWebImageControl* headImageControl = nullptr;
    UILabelControl* nickNameLabel = nullptr;
    UILabelControl* subscriberCountLabel = nullptr;
    QTimer* updateAnchorInfoTimer = nullptr;  // a child of the widget
    // The head image's address asked for last; empty while the default shows.
    QString headImageUrl;
};

AnchorInfoWidget::AnchorInfoWidget(QGraphicsItem* parent) : UIControl(*new AnchorInfoWidgetPrivate, parent)
{
    AnchorInfoWidgetPrivate* d = d_func();
    d->updateAnchorInfoTimer = new QTimer(this);
    // Repeats once started; on_sigUserInfoChanged() starts it, not the constructor.
    d->updateAnchorInfoTimer->setInterval(shell::tuning::kAnchorRefreshMs);
    connect(d->updateAnchorInfoTimer, &QTimer::timeout, this, &AnchorInfoWidget::on_updateAnchorInfoTimer_timeout);
}

AnchorInfoWidget::~AnchorInfoWidget() = default;

UIControl* AnchorInfoWidget::creatorOfAnchorInfoWidget(UIControl* parent)
{
    return new AnchorInfoWidget(parent);
}

void AnchorInfoWidget::ui_setup()
{
    AnchorInfoWidgetPrivate* d = d_func();
    d->headImageControl = findRequiredChild<UIWebImageControl>(this, QStringLiteral("headImageControl"));
    d->nickNameLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("nickNameLabel"));
    d->subscriberCountLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("subscriberCountLabel"));
    if (d->headImageControl)
        connect(d->headImageControl, &UIImageControl::clicked, this, &AnchorInfoWidget::on_headImageControl_clicked);
}

// Meant to be called once: each call connects the signal again, and the handler would then run
// more than once per change.
void AnchorInfoWidget::init(DataCenter* dataCenter, ServerCommu* serverCommu)
{
    AnchorInfoWidgetPrivate* d = d_func();
    d->dataCenter = dataCenter;
    d->serverCommu = serverCommu;
    connect(dataCenter, &DataCenter::sigUserInfoChanged, this, &AnchorInfoWidget::on_sigUserInfoChanged);
}

bool AnchorInfoWidget::isRefreshTimerActive() const
{
    return d_func()->updateAnchorInfoTimer->isActive();
}

void AnchorInfoWidget::on_sigUserInfoChanged()
{
    AnchorInfoWidgetPrivate* d = d_func();
    // start() on a running QTimer begins the interval anew, so without the isActive() test
    // frequent changes could keep putting off the next request.
    if (!d->updateAnchorInfoTimer->isActive() && d->dataCenter->isLogined())
        d->updateAnchorInfoTimer->start();
    refresh();
}

void AnchorInfoWidget::refresh()
{
    AnchorInfoWidgetPrivate* d = d_func();
    if (!d->headImageControl || !d->nickNameLabel || !d->subscriberCountLabel)
        return;
    const UserInfo user = d->dataCenter->userInfo();
    const bool known = user.uid != 0;
    if (known && !user.avatar.isEmpty()) {
        showHeadImage(user.avatar);
    } else {
        // Also drops a download still under way: its task id no longer matches, so a late picture
        // cannot replace the default one.
        d->headImageUrl.clear();
        d->headImageControl->setImagePath(kDefaultHeadImage);
    }
    d->nickNameLabel->setText(known && !user.nickname.isEmpty() ? user.nickname : tr("loading..."));
    d->subscriberCountLabel->setText(tr("subscriber:%1").arg(known ? user.fans : 0));
}

void AnchorInfoWidget::showHeadImage(const QString& address)
{
    AnchorInfoWidgetPrivate* d = d_func();
    const bool web = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString url = web ? address : QStringLiteral("http://") + address;
    // The same address again starts nothing.
    if (url == d->headImageUrl)
        return;
    // Recorded before the download starts, because on_headImageDownloaded() compares each answer
    // with it.
    d->headImageUrl = url;
    // The bounds of the toolkit's own web pictures.
    DownloadLimits limits;
    limits.maxBytes = viewkit::tuning::webImageMaxBodyBytes;
    limits.timeoutMs = viewkit::tuning::webImageTransferTimeoutMs;
    // The completed address doubles as the task id, which is how the answer is later matched to
    // the picture wanted.
    HttpRequestDelegate* download = HttpDownloader::get(url, this, &AnchorInfoWidget::on_headImageDownloaded, limits);
    if (download)
        download->setTaskId(url);
}

// Answers may come in another order than the requests. If A is asked for and then B, headImageUrl
// holds B, so A's answer is dropped whenever it arrives. A failed download is logged and leaves
// the picture as it was.
void AnchorInfoWidget::on_headImageDownloaded(HttpRequestDelegate* download, bool succeeded, const QByteArray& body)
{
    AnchorInfoWidgetPrivate* d = d_func();
    // An address asked for before the last one.
    if (!download || download->taskId() != d->headImageUrl || !d->headImageControl)
        return;
    if (!succeeded) {
        // Picture addresses may carry access tokens in their queries.
        logWarning("AnchorInfoWidget::on_headImageDownloaded %s not shown: %s (http status %d)",
                   QUrl(d->headImageUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toUtf8().constData(),
                   download->errorText().toUtf8().constData(), download->httpStatus());
        return;
    }
    d->headImageControl->showPictureBytes(body);
}

void AnchorInfoWidget::on_headImageControl_clicked()
{
    QDesktopServices::openUrl(livewebsite::page(QStringLiteral("/user.info")));
}

void AnchorInfoWidget::on_updateAnchorInfoTimer_timeout()
{
    AnchorInfoWidgetPrivate* d = d_func();
    // The uid is read at each tick, so the request follows the user known at that moment. The
    // timer starts only from a DataCenter signal, which init() connects, so both pointers have
    // been set by then.
    d->serverCommu->reqUpdateAnchorInfo(d->dataCenter->userInfo().uid);
}
