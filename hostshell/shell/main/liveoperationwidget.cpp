/*
 * Shows the live buttons that fit the account and the live state, and passes clicks on to the live
 * logic, the facade bridge or the browser. ui_setup() finds the buttons and connects their clicks;
 * init() supplies the objects the slots use and must run before a click that needs them. Pages and
 * enabled states are set only in refresh(), which runs on the store's two signals, so a click
 * changes no button by itself. The preview and layer buttons first pass through openPreview(),
 * which checks the live state.
 */
#include "liveoperationwidget.h"

#include "castkitproxy.h"
#include "livelogic.h"
#include "livewebsite.h"

#include "datacenter.h"

#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uicontrol_p.h"
#include "uilabelcontrol.h"
#include "uistackedcontrol.h"
#include "uitooltip.h"

#include <QDesktopServices>
#include <QPointer>

namespace {

constexpr int kApplyDescriptionHeight = 42;

} // namespace

class LiveOperationWidgetPrivate : public UIControlPrivate {
public:
    // The three session objects are borrowed from init() and stay null until then. The controls
    // below them are found in ui_setup() and stay null when the layout lacks them.
    DataCenter* dataCenter = nullptr;
    LiveLogic* liveLogic = nullptr;
    CastkitProxy* castkitProxy = nullptr;
    UIStackedControl* startLiveStackedControl = nullptr;
    UIControl* applyDescriptionControl = nullptr;
    UIButtonControl* previewButton = nullptr;
    UIButtonControl* settingButton = nullptr;
    UIButtonControl* roomManagerButton = nullptr;
    UIButtonControl* addCameraButton = nullptr;
    UIButtonControl* addTextButton = nullptr;
    UIButtonControl* addImageButton = nullptr;
    // Made once; it deletes itself when closed.
    QPointer<TipMessageWindow> tip;
};

LiveOperationWidget::LiveOperationWidget(QGraphicsItem* parent)
    : UIControl(*new LiveOperationWidgetPrivate, parent)
{
}

LiveOperationWidget::~LiveOperationWidget() = default;

UIControl* LiveOperationWidget::creatorOfLiveOperationWidget(UIControl* parent)
{
    return new LiveOperationWidget(parent);
}

void LiveOperationWidget::ui_setup()
{
    LiveOperationWidgetPrivate* d = d_func();
    // Finds a button by its object name and connects its click to the slot. A button that is not
    // found gives null and no connection, and the rest of the setup goes on. The four buttons of
    // the stack's pages need no stored pointer, since refresh() switches their pages instead.
    const auto button = [this](const char* name, void (LiveOperationWidget::*slot)()) {
        auto* found = findRequiredChild<UIButtonControl>(this, QLatin1String(name));
        if (found)
            connect(found, &UIButtonControl::clicked, this, slot);
        return found;
    };
    button("startLiveButton", &LiveOperationWidget::on_startLiveButton_clicked);
    button("cancelLiveButton", &LiveOperationWidget::on_cancelLiveButton_clicked);
    button("stopLiveButton", &LiveOperationWidget::on_stopLiveButton_clicked);
    button("applyLiveButton", &LiveOperationWidget::on_applyButton_clicked);
    d->previewButton = button("previewButton", &LiveOperationWidget::on_previewButton_clicked);
    d->settingButton = button("settingButton", &LiveOperationWidget::on_settingButton_clicked);
    d->roomManagerButton = button("roomManagerButton", &LiveOperationWidget::on_roomManagerButton_clicked);
    d->addCameraButton = button("addCameraButton", &LiveOperationWidget::on_addCameraButton_clicked);
    d->addTextButton = button("addTextButton", &LiveOperationWidget::on_addTextButton_clicked);
    d->addImageButton = button("addImageButton", &LiveOperationWidget::on_addImageButton_clicked);
    d->startLiveStackedControl = findRequiredChild<UIStackedControl>(this, QStringLiteral("startLiveStackedControl"));
    d->applyDescriptionControl = findRequiredChild<UIControl>(this, QStringLiteral("applyDescriptionControl"));
    // A disabled button says why in its tooltip.
    if (UIToolTip* toolTip = toolTipInstance()) {
        for (UIButtonControl* companion : companionButtons())
            toolTip->attachWidget(companion);
    }
    // The access text may go without the contact line.
    if (auto* contact = findOptionalChild<UILabelControl>(this, QStringLiteral("supportContactLabel")))
        contact->setAdjustText(livewebsite::supportContact());
}

// Call it once: a second call would connect the signals again, and each change would then run
// refresh() twice. It draws nothing itself; the next signal of the store does.
void LiveOperationWidget::init(DataCenter* dataCenter, LiveLogic* liveLogic, CastkitProxy* castkitProxy)
{
    LiveOperationWidgetPrivate* d = d_func();
    d->dataCenter = dataCenter;
    d->liveLogic = liveLogic;
    d->castkitProxy = castkitProxy;
    connect(dataCenter, &DataCenter::sigUserInfoChanged, this, &LiveOperationWidget::on_sigUserInfoChanged);
    connect(dataCenter, &DataCenter::sigLiveStateChanged, this, &LiveOperationWidget::on_sigLiveStateChanged);
}

void LiveOperationWidget::on_sigUserInfoChanged()
{
    refresh();
}

void LiveOperationWidget::on_sigLiveStateChanged()
{
    refresh();
}

// Draws the whole widget from the store, whichever signal came, so the order of account and state
// changes does not matter. If a single control is missing, nothing is changed at all.
void LiveOperationWidget::refresh()
{
    LiveOperationWidgetPrivate* d = d_func();
    if (!d->startLiveStackedControl || !d->applyDescriptionControl || !d->previewButton || !d->settingButton ||
        !d->roomManagerButton || !d->addCameraButton || !d->addTextButton || !d->addImageButton)
        return;
    const DataCenter* dataCenter = d->dataCenter;
    const bool anchor = dataCenter->userInfo().isAnchor;
    const int state = dataCenter->liveState();

    d->applyDescriptionControl->setVisible(!anchor);
    // Hiding the text is paired with height 0, so its fixed height of 42 does not remain for an
    // anchor.
    d->applyDescriptionControl->setFixHeight(anchor ? 0 : kApplyDescriptionHeight);
    // An anchor's preview and layer buttons answer before the capture runs
    // too, with the tip that the live has not started; an account that may
    // not go live finds every companion button disabled, each saying why.
    const QString why = anchor ? QString() : tr("you have no access to live");
    for (UIButtonControl* button : companionButtons()) {
        // The reason is written on every pass, so an account that becomes an anchor gets its
        // buttons enabled and the old tooltip replaced by an empty one.
        button->setEnabled(anchor);
        button->setToolTip(why);
    }
    if (!anchor) {
        // The access check comes before the state: without access the apply page shows whatever
        // the live state is.
        d->startLiveStackedControl->setCurrentIndex(ApplyPage);
        return;
    }
    // The cancel button stays until the platform has started the live.
    if (state == DataCenter::kLiveIdle)
        d->startLiveStackedControl->setCurrentIndex(StartPage);
    else if (state == DataCenter::kLiveSetupOpen)
        d->startLiveStackedControl->setCurrentIndex(CancelPage);
    else if (state == DataCenter::kLiving)
        d->startLiveStackedControl->setCurrentIndex(StopPage);
}

void LiveOperationWidget::on_startLiveButton_clicked()
{
    d_func()->liveLogic->prepareLive();
}

// Cancel and stop make the same call on the live logic; they differ only in the page that offers
// them.
void LiveOperationWidget::on_cancelLiveButton_clicked()
{
    d_func()->liveLogic->stopLive();
}

void LiveOperationWidget::on_stopLiveButton_clicked()
{
    d_func()->liveLogic->stopLive();
}

// Opens the apply page in the system's browser; no session object is needed for it.
void LiveOperationWidget::on_applyButton_clicked()
{
    QDesktopServices::openUrl(livewebsite::page(QStringLiteral("/anchor.apply")));
}

void LiveOperationWidget::on_settingButton_clicked()
{
    d_func()->liveLogic->showVideoSettingWindow(true);
}

void LiveOperationWidget::on_roomManagerButton_clicked()
{
    d_func()->liveLogic->showRoomManagerWindow(true);
}

// The one list of buttons that depend on access. ui_setup() attaches tooltips by it and refresh()
// enables by it, so a new companion button belongs here and in the null test of refresh(). An
// entry is null if its lookup failed.
std::array<UIButtonControl*, 6> LiveOperationWidget::companionButtons() const
{
    const LiveOperationWidgetPrivate* d = d_func();
    return {d->previewButton, d->settingButton, d->roomManagerButton, d->addCameraButton, d->addTextButton,
            d->addImageButton};
}

// Compares with "less than", so every state from kLiveCaptureRunning upward opens the preview. In
// an earlier state the tip is shown instead, and false tells the layer slots to add nothing.
bool LiveOperationWidget::openPreview()
{
    LiveOperationWidgetPrivate* d = d_func();
    if (d->dataCenter->liveState() < DataCenter::kLiveCaptureRunning) {
        showLiveNotStartedTip();
        return false;
    }
    d->liveLogic->showPreviewWindow(true);
    return true;
}

void LiveOperationWidget::on_previewButton_clicked()
{
    openPreview();
}

void LiveOperationWidget::on_addCameraButton_clicked()
{
    // The preview is asked for first and the layer added after it; the text and picture slots keep
    // the same order.
    if (openPreview())
        d_func()->castkitProxy->addCameraLayer();
}

void LiveOperationWidget::on_addTextButton_clicked()
{
    if (openPreview())
        d_func()->castkitProxy->addTextLayer();
}

void LiveOperationWidget::on_addImageButton_clicked()
{
    if (openPreview())
        d_func()->castkitProxy->addPictureLayer();
}

void LiveOperationWidget::showLiveNotStartedTip()
{
    LiveOperationWidgetPrivate* d = d_func();
    // The QPointer turns null by itself once the tip is deleted, so a later click makes a new one,
    // while a tip that still exists is used again with the texts it already has.
    if (!d->tip) {
        // The window that shows this widget becomes the tip's parent. The cast gives null if that
        // view is no UIBaseWindow.
        d->tip = TipMessageWindow::createWindow(qobject_cast<UIBaseWindow*>(graphicsView()));
        if (!d->tip)
            return;
        d->tip->setContent(tr("live is not started yet"), tr("please start live first"), false, tr("live tip"));
    }
    d->tip->showModalAsync(true, true);
}
