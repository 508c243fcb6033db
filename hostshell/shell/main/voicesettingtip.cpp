/*
 * Ties the shared volume tip to the system sound: the constructor fixes the channel, and create()
 * accepts only a layout that builds this type.
 */
#include "voicesettingtip.h"

VoiceSettingTip::VoiceSettingTip(QWidget* parent) : VolumeSettingTip(SoundChannel::SystemSound, parent) {}

VoiceSettingTip::~VoiceSettingTip() = default;

UIBaseWindow* VoiceSettingTip::creatorOfVoiceSettingTip(UIBaseWindow* parent)
{
    return new VoiceSettingTip(parent);
}

VoiceSettingTip* VoiceSettingTip::create()
{
    VolumeSettingTip* built = createFrom(QStringLiteral(":/layout/voicesettingtip.xml"));
    auto* tip = qobject_cast<VoiceSettingTip*>(built);
    // A volume tip of another type is deleted, and the caller gets null.
    if (!tip)
        delete built;
    return tip;
}
