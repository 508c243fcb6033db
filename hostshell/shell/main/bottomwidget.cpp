/*
 * Shows two sound buttons, one for the system sound and one for the microphone, whose icons follow
 * the enabled flags in the session store. A click toggles the flag in the store and leaves the
 * icon alone; the store's change signal then brings the new picture through refreshIcons. Hovering
 * a button opens that channel's volume tip, built on first use and placed over the button.
 * ui_setup has to find the buttons before init runs, or the first icons are not set until the
 * store next reports a change.
 */
#include "bottomwidget.h"

#include "microphonesettingtip.h"
#include "voicesettingtip.h"

#include "datacenter.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uicontrol_p.h"

#include <QPointer>

namespace {

// The tip's own button lies over the hovered one: its bottom is this much
// below the button's, its left edge this much left of it.
constexpr int kTipOverlap = 3;

} // namespace

class BottomWidgetPrivate : public UIControlPrivate {
public:
    DataCenter* dataCenter = nullptr;
    UIButtonControl* voiceButton = nullptr;
    UIButtonControl* microphoneButton = nullptr;
    // Windows of their own, made on the first hover and kept.
    QPointer<VolumeSettingTip> voiceTip;
    // QPointer turns null if a tip is destroyed elsewhere, so the next hover builds a new one and
    // the destructor does not delete it twice.
    QPointer<VolumeSettingTip> microphoneTip;
};

BottomWidget::BottomWidget(QGraphicsItem* parent) : UIControl(*new BottomWidgetPrivate, parent) {}

BottomWidget::~BottomWidget()
{
    // The tips are created without a parent being passed, so they are deleted here; a tip that was
    // never made is null, and deleting null does nothing.
    BottomWidgetPrivate* d = d_func();
    delete d->voiceTip;
    delete d->microphoneTip;
}

UIControl* BottomWidget::creatorOfBottomWidget(UIControl* parent)
{
    return new BottomWidget(parent);
}

void BottomWidget::ui_setup()
{
    BottomWidgetPrivate* d = d_func();
    d->voiceButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("voiceButton"));
    d->microphoneButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("microphoneButton"));
    if (d->voiceButton) {
        connect(d->voiceButton, &UIButtonControl::clicked, this, &BottomWidget::on_voiceButton_clicked);
        connect(d->voiceButton, &UIButtonControl::hoverEnter, this, &BottomWidget::on_voiceButton_hoverEnter);
        connect(d->voiceButton, &UIButtonControl::hoverLeave, this, &BottomWidget::on_voiceButton_hoverLeave);
    }
    if (d->microphoneButton) {
        connect(d->microphoneButton, &UIButtonControl::clicked, this, &BottomWidget::on_microphoneButton_clicked);
        connect(d->microphoneButton, &UIButtonControl::hoverEnter, this,
                &BottomWidget::on_microphoneButton_hoverEnter);
        connect(d->microphoneButton, &UIButtonControl::hoverLeave, this,
                &BottomWidget::on_microphoneButton_hoverLeave);
    }
}

// Call once, with a store that is not null: a second call would connect the signals again.
void BottomWidget::init(DataCenter* dataCenter)
{
    BottomWidgetPrivate* d = d_func();
    d->dataCenter = dataCenter;
    connect(d->dataCenter, &DataCenter::sigMicrophoneVolumeInfoChanged, this,
            &BottomWidget::on_sigMicrophoneVolumeInfoChanged);
    connect(d->dataCenter, &DataCenter::sigVoiceVolumeInfoChanged, this, &BottomWidget::on_sigVoiceVolumeInfoChanged);
    refreshIcons();
}

// Null until the channel's button has been hovered for the first time.
VolumeSettingTip* BottomWidget::tip(SoundChannel channel) const
{
    const BottomWidgetPrivate* d = d_func();
    return channel == SoundChannel::Microphone ? d->microphoneTip.data() : d->voiceTip.data();
}

void BottomWidget::refreshIcons()
{
    BottomWidgetPrivate* d = d_func();
    if (!d->dataCenter)
        return;
    if (d->microphoneButton) {
        d->microphoneButton->setImagePath(soundButtonImage(
            SoundChannel::Microphone, volumeOf(*d->dataCenter, SoundChannel::Microphone).enabled));
    }
    if (d->voiceButton) {
        d->voiceButton->setImagePath(
            soundButtonImage(SoundChannel::SystemSound, volumeOf(*d->dataCenter, SoundChannel::SystemSound).enabled));
    }
}

void BottomWidget::on_voiceButton_clicked()
{
    if (DataCenter* dataCenter = d_func()->dataCenter)
        toggleSound(*dataCenter, SoundChannel::SystemSound);
}

void BottomWidget::on_microphoneButton_clicked()
{
    if (DataCenter* dataCenter = d_func()->dataCenter)
        toggleSound(*dataCenter, SoundChannel::Microphone);
}

void BottomWidget::on_voiceButton_hoverEnter(QPointF)
{
    showTip(SoundChannel::SystemSound);
}

void BottomWidget::on_microphoneButton_hoverEnter(QPointF)
{
    showTip(SoundChannel::Microphone);
}

// Leaving a button hides nothing here: the tip is laid over the button, so its appearance alone
// can take the pointer off the button.
void BottomWidget::on_voiceButton_hoverLeave(QPointF) {}

void BottomWidget::on_microphoneButton_hoverLeave(QPointF) {}

void BottomWidget::on_sigMicrophoneVolumeInfoChanged()
{
    refreshIcons();
}

void BottomWidget::on_sigVoiceVolumeInfoChanged()
{
    refreshIcons();
}

void BottomWidget::showTip(SoundChannel channel)
{
    BottomWidgetPrivate* d = d_func();
    const bool microphone = channel == SoundChannel::Microphone;
    UIButtonControl* button = microphone ? d->microphoneButton : d->voiceButton;
    // A reference, so that the tip made below is kept in the member for the next hover.
    QPointer<VolumeSettingTip>& tip = microphone ? d->microphoneTip : d->voiceTip;
    if (!button || !d->dataCenter)
        return;
    if (!tip) {
        tip = microphone ? static_cast<VolumeSettingTip*>(MicrophoneSettingTip::create())
                         : static_cast<VolumeSettingTip*>(VoiceSettingTip::create());
        if (!tip)
            return;
        tip->init(d->dataCenter);
    }
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    const QSize size = tip->size();
    tip->refresh();
    // Aligns bottom edges, so a taller tip grows upwards. With the button at (100, 500), 32 high,
    // and a tip 160 high, the tip starts at (97, 375) and ends at 535, 3 below the button's 532.
    const QPoint topLeft(corner.x() - kTipOverlap, corner.y() + button->height() + kTipOverlap - size.height());
    tip->setGeometry(QRect(topLeft, size));
    tip->show();
}
