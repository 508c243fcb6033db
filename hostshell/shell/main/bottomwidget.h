#pragma once
// The main window's sound buttons: a click switches the system sound or the
// microphone on or off, hovering one shows its volume tip over it. The
// icons follow the session store, whoever changes it.

#include "uicontrol.h"

#include "soundchannel.h"

class BottomWidgetPrivate;
class DataCenter;
class VolumeSettingTip;

class BottomWidget : public UIControl {
    Q_OBJECT

public:
    explicit BottomWidget(QGraphicsItem* parent = nullptr);
    ~BottomWidget() override;

    static UIControl* creatorOfBottomWidget(UIControl* parent);

    // Follows the sound settings of the store, and switches them there.
    void init(DataCenter* dataCenter);
    // The tip of that input once it was shown; null before.
    VolumeSettingTip* tip(SoundChannel channel) const;

public slots:
    void on_voiceButton_clicked();
    void on_microphoneButton_clicked();
    void on_voiceButton_hoverEnter(QPointF point);
    void on_microphoneButton_hoverEnter(QPointF point);
    void on_voiceButton_hoverLeave(QPointF point);
    void on_microphoneButton_hoverLeave(QPointF point);
    void on_sigMicrophoneVolumeInfoChanged();
    void on_sigVoiceVolumeInfoChanged();

protected:
    void ui_setup() override;

private:
    UI_DECLARE_PRIVATE(BottomWidget)
    void refreshIcons();
    void showTip(SoundChannel channel);
};
