/*
 * Ties the shared volume tip to the microphone: the constructor fixes the channel, and create()
 * loads the microphone's layout through createFrom().
 */
#include "microphonesettingtip.h"

MicrophoneSettingTip::MicrophoneSettingTip(QWidget* parent) : VolumeSettingTip(SoundChannel::Microphone, parent) {}

MicrophoneSettingTip::~MicrophoneSettingTip() = default;

UIBaseWindow* MicrophoneSettingTip::creatorOfMicrophoneSettingTip(UIBaseWindow* parent)
{
    return new MicrophoneSettingTip(parent);
}

MicrophoneSettingTip* MicrophoneSettingTip::create()
{
    VolumeSettingTip* built = createFrom(QStringLiteral(":/layout/microphonesettingtip.xml"));
    auto* tip = qobject_cast<MicrophoneSettingTip*>(built);
    // createFrom() accepts any volume tip, so a layout that builds the other kind is deleted here.
    if (!tip)
        delete built;
    return tip;
}
