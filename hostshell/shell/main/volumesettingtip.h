#pragma once
// A sound input's volume tip: a small window that stays on top, shown over
// the main window's sound button, with a vertical slider for the volume
// (greyed while the input is off) above a button that switches the input.
// It writes the session store only; it hides itself once the cursor has
// left it (looked at every 200 ms while shown).

#include "soundchannel.h"
#include "uibasewindow.h"

class DataCenter;
class VolumeSettingTipPrivate;

class VolumeSettingTip : public UIBaseWindow {
    Q_OBJECT

public:
    ~VolumeSettingTip() override;

    SoundChannel channel() const;
    void init(DataCenter* dataCenter);
    // The button's picture, the slider's state and value from the store.
    void refresh();

public slots:
    void on_settingButton_clicked();
    void on_sliderControl_valueChanged(int value);
    void on_checkHideTimer_timeout();
    void on_sigVolumeInfoChanged();

protected:
    VolumeSettingTip(SoundChannel channel, QWidget* parent);
    static VolumeSettingTip* createFrom(const QString& layout);

    void ui_setup() override;
    void showEvent(QShowEvent* event) override;

private:
    UI_DECLARE_PRIVATE(VolumeSettingTip)
};
