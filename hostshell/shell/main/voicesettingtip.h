#pragma once
// The system sound's volume tip (see VolumeSettingTip).

#include "volumesettingtip.h"

class VoiceSettingTip : public VolumeSettingTip {
    Q_OBJECT

public:
    explicit VoiceSettingTip(QWidget* parent = nullptr);
    ~VoiceSettingTip() override;

    static UIBaseWindow* creatorOfVoiceSettingTip(UIBaseWindow* parent);
    // Built from its layout without parent; null on failure.
    static VoiceSettingTip* create();
};
