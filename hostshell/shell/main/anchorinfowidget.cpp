#include "anchorinfowidget.h"

#include "livewebsite.h"
#include "shelltuning.h"

#include "datacenter.h"
#include "servercommu.h"

#include "uichildlookup.h"
#include "uicontrol_p.h"
#include "uilabelcontrol.h"
#include "uiwebimagecontrol.h"

#include <QDesktopServices>
#include <QTimer>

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
};

AnchorInfoWidget::AnchorInfoWidget(QGraphicsItem* parent) : UIControl(*new AnchorInfoWidgetPrivate, parent)
{
    AnchorInfoWidgetPrivate* d = d_func();
    d->updateAnchorInfoTimer = new QTimer(this);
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
    if (known && !user.avatar.isEmpty())
        d->headImageControl->setImageUrl(user.avatar);
    else
        d->headImageControl->setImagePath(kDefaultHeadImage);
    d->nickNameLabel->setText(known && !user.nickname.isEmpty() ? user.nickname : tr("loading..."));
    d->subscriberCountLabel->setText(tr("subscriber:%1").arg(known ? user.fans : 0));
}

void AnchorInfoWidget::on_headImageControl_clicked()
{
    QDesktopServices::openUrl(livewebsite::page(QStringLiteral("/user.info")));
}

void AnchorInfoWidget::on_updateAnchorInfoTimer_timeout()
{
    AnchorInfoWidgetPrivate* d = d_func();
    d->serverCommu->reqUpdateAnchorInfo(d->dataCenter->userInfo().uid);
}
