/*
 * Runs a volume tip as a loop through the session store: the slider and the button write the
 * store, its signal calls refresh(), and refresh() sets the controls from what was stored. The
 * channel given at construction selects which input is read and written. init() connects the
 * store, and until then refresh() and both control slots do nothing. Separately, a timer started
 * with each show hides the tip when the cursor is outside it.
 */
#include "volumesettingtip.h"

#include "shelltuning.h"

#include "datacenter.h"

#include "uibuttoncontrol.h"
#include "uibasewindow_p.h"
#include "uichildlookup.h"
#include "uislidercontrol.h"
#include "xmluibuilder.h"

#include <QCursor>
#include <QTimer>

class VolumeSettingTipPrivate : public UIBaseWindowPrivate {
public:
    explicit VolumeSettingTipPrivate(SoundChannel channel) : channel(channel) {}

    SoundChannel channel;
    DataCenter* dataCenter = nullptr;
    UISliderControl* sliderControl = nullptr;
    UIButtonControl* settingButton = nullptr;
    QTimer checkHideTimer;
};

VolumeSettingTip::VolumeSettingTip(SoundChannel channel, QWidget* parent)
    : UIBaseWindow(*new VolumeSettingTipPrivate(channel), parent)
{
    VolumeSettingTipPrivate* d = d_func();
    // Qt::Tool is added to the flags the window already has.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    d->checkHideTimer.setInterval(shell::tuning::kVolumeTipHideCheckMs);
    connect(&d->checkHideTimer, &QTimer::timeout, this, &VolumeSettingTip::on_checkHideTimer_timeout);
}

VolumeSettingTip::~VolumeSettingTip() = default;

VolumeSettingTip* VolumeSettingTip::createFrom(const QString& layout)
{
    UIBaseWindow* window = XmlUIBuilder::createFromFile(layout, static_cast<UIBaseWindow*>(nullptr));
    auto* tip = qobject_cast<VolumeSettingTip*>(window);
    if (!tip)
        delete window;
    return tip;
}

SoundChannel VolumeSettingTip::channel() const
{
    const VolumeSettingTipPrivate* d = d_func();
    return d->channel;
}

void VolumeSettingTip::ui_setup()
{
    VolumeSettingTipPrivate* d = d_func();
    UIBaseWindow::ui_setup();
    // A tip is hidden and shown again, never closed by the user.
    setAttribute(Qt::WA_DeleteOnClose, false);
    d->sliderControl = findRequiredChild<UISliderControl>(this, QStringLiteral("sliderControl"));
    d->settingButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("settingButton"));
    if (d->settingButton)
        connect(d->settingButton, &UIButtonControl::clicked, this, &VolumeSettingTip::on_settingButton_clicked);
    if (d->sliderControl) {
        connect(d->sliderControl, &UISliderControl::valueChanged, this,
                &VolumeSettingTip::on_sliderControl_valueChanged);
    }
}

// Only connects; the controls keep their layout state until refresh() is called or the store
// signals a change. Call it once, or each change refreshes repeatedly.
void VolumeSettingTip::init(DataCenter* dataCenter)
{
    VolumeSettingTipPrivate* d = d_func();
    d->dataCenter = dataCenter;
    connect(dataCenter, volumeSignalOf(d->channel), this, &VolumeSettingTip::on_sigVolumeInfoChanged);
}

void VolumeSettingTip::refresh()
{
    VolumeSettingTipPrivate* d = d_func();
    if (!d->dataCenter || !d->sliderControl || !d->settingButton)
        return;
    const VolumeInfo info = volumeOf(*d->dataCenter, d->channel);
    d->settingButton->setImagePath(soundButtonImage(d->channel, info.enabled));
    d->sliderControl->setEnabled(info.enabled);
    // If this changes the slider, valueChanged leads back to the slot below, which finds the
    // volume already equal to the store's and stops there.
    d->sliderControl->setValue(info.volume);
}

void VolumeSettingTip::on_settingButton_clicked()
{
    VolumeSettingTipPrivate* d = d_func();
    if (d->dataCenter)
        toggleSound(*d->dataCenter, d->channel);
}

void VolumeSettingTip::on_sliderControl_valueChanged(int value)
{
    VolumeSettingTipPrivate* d = d_func();
    if (!d->dataCenter)
        return;
    VolumeInfo info = volumeOf(*d->dataCenter, d->channel);
    // Ends the loop between slider and store: after a drag from 40 to 55 the store holds 55, and a
    // further report of 55 writes nothing.
    if (info.volume == value)
        return;
    info.volume = value;
    // The copy was read just before, so the on/off state is written back as it stands in the
    // store.
    setVolumeOf(*d->dataCenter, d->channel, info);
}

void VolumeSettingTip::on_checkHideTimer_timeout()
{
    VolumeSettingTipPrivate* d = d_func();
    // The frame counts as inside. A tip shown away from the cursor is therefore hidden at the
    // first check, 200 ms after it appears.
    if (frameGeometry().contains(QCursor::pos()))
        return;
    // Stopped before hiding, so a hidden tip does not go on polling; the next showEvent() starts
    // it again.
    d->checkHideTimer.stop();
    hide();
}

void VolumeSettingTip::on_sigVolumeInfoChanged()
{
    refresh();
}

void VolumeSettingTip::showEvent(QShowEvent* event)
{
    VolumeSettingTipPrivate* d = d_func();
    UIBaseWindow::showEvent(event);
    // Starting a timer that already runs restarts its interval, so a new show gets the full wait
    // before the first check.
    d->checkHideTimer.start();
}
