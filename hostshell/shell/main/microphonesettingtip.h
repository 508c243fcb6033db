#pragma once
// The microphone's volume tip (see VolumeSettingTip).

#include "volumesettingtip.h"

class MicrophoneSettingTip : public VolumeSettingTip {
    Q_OBJECT

public:
    explicit MicrophoneSettingTip(QWidget* parent = nullptr);
    ~MicrophoneSettingTip() override;

    static UIBaseWindow* creatorOfMicrophoneSettingTip(UIBaseWindow* parent);
    // Built from its layout without parent; null on failure.
    static MicrophoneSettingTip* create();
};
