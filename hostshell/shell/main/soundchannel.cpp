/*
 * Maps a sound channel to its place in the session store, its change signal and its button
 * picture, so the callers need no branch of their own. Each choice tests for Microphone and treats
 * any other value as the system sound.
 */
#include "soundchannel.h"

#include "datacenter.h"

VolumeInfo volumeOf(const DataCenter& dataCenter, SoundChannel channel)
{
    return channel == SoundChannel::Microphone ? dataCenter.microphoneVolumeInfo() : dataCenter.voiceVolumeInfo();
}

void setVolumeOf(DataCenter& dataCenter, SoundChannel channel, const VolumeInfo& info)
{
    if (channel == SoundChannel::Microphone)
        dataCenter.setMicrophoneVolumeInfo(info);
    else
        dataCenter.setVoiceVolumeInfo(info);
}

void toggleSound(DataCenter& dataCenter, SoundChannel channel)
{
    // Works on a copy and writes it back whole, so the volume survives: on at 40 becomes off at
    // 40, and the next call restores on at 40.
    VolumeInfo info = volumeOf(dataCenter, channel);
    info.enabled = !info.enabled;
    setVolumeOf(dataCenter, channel, info);
}

// Both signals take no arguments and so share one pointer type, which lets a caller connect to
// whichever is returned.
VolumeSignal volumeSignalOf(SoundChannel channel)
{
    return channel == SoundChannel::Microphone ? &DataCenter::sigMicrophoneVolumeInfoChanged
                                               : &DataCenter::sigVoiceVolumeInfoChanged;
}

QString soundButtonImage(SoundChannel channel, bool enabled)
{
    if (channel == SoundChannel::Microphone)
        return enabled ? QStringLiteral(":/theme/microphone_btn_enable.png")
                       : QStringLiteral(":/theme/microphone_btn_disable.png");
    return enabled ? QStringLiteral(":/theme/voice_btn_enable.png") : QStringLiteral(":/theme/voice_btn_disable.png");
}
