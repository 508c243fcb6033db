#pragma once
// The broadcast settings: bitrate, frame rate and resolution, the
// recording folder, the system-sound and microphone devices and the
// microphone's noise threshold, and the upload speed test that picks the
// bitrate by itself. The settings belong to the broadcast facade; the
// window reads and writes them through the facade bridge.
//
// Opening the window, and a change of the live state while it is open,
// only show the stored settings. "ok" stores what the window shows; a
// move of the noise slider stores the new threshold at once (so it can be
// heard), on top of the stored settings and nothing else; "cancel", or
// closing without "ok", puts back what was stored when the window opened.
// A speed test's bitrate is kept either way. The speed test would take the
// live's upload: from the live's start being asked for until it has ended
// it is unavailable, and the window says so. GUI thread only.

#include "basethemewindow.h"

#include "castkittypes.h"

#include <vector>

class CastkitProxy;
class DataCenter;
class ElidedPathField;
class LiveLogic;
class ServerCommu;
class UIButtonControl;
class UIComboBoxControl;
class UILabelControl;
class UILineEditControl;
class UIRadioButtonControl;
class UISliderControl;
class UIStackedControl;
class UITabControl;

class VideoSettingWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit VideoSettingWindow(QWidget* parent = nullptr);
    ~VideoSettingWindow() override;

    static UIBaseWindow* creatorOfVideoSettingWindow(UIBaseWindow* parent);
    // Built from its layout without parent; null when that fails.
    static VideoSettingWindow* create();
    // Wires the live state and the speed test, records the window as shown
    // and shows the stored settings (the facade bridge's); the speed test
    // opens through the live logic and asks for a fresh push address.
    void init(DataCenter* dataCenter, ServerCommu* serverCommu, CastkitProxy* castkitProxy, LiveLogic* liveLogic);

    // The settings as the window shows them (what "ok" stores).
    KxVelvane::LiveSettings shownSettings() const;
    // The upload speed-test address: config.ini [Url] url_speedtest.
    static QString speedTestAddress();

public slots:
    void on_testNetButton_clicked();
    void on_selectDirButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_sigLiveStateChanged();
    void on_settingTab_selectChanged(int index);
    void on_settingSlider_valueChanged(int value);
    void on_micDeviceCombobox_currentIndexChanged(int index);
    void on_systemDeviceCombobox_currentIndexChanged(int index);
    void on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed);

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillDeviceLists();
    void loadSettings();
    void showBitrate(int bitrate);
    void checkDeviceTip();
    // The speed test's button and tip for the live state now.
    void showNetTestAvailability();
    bool liveIsOn() const;
    KxVelvane::LiveSettings storedSettings() const;
    void storeSettings(const KxVelvane::LiveSettings& settings);

    // Set by init; null before.
    DataCenter* m_dataCenter = nullptr;
    ServerCommu* m_serverCommu = nullptr;
    CastkitProxy* m_castkitProxy = nullptr;
    LiveLogic* m_liveLogic = nullptr;

    UITabControl* m_settingTab = nullptr;
    UIStackedControl* m_settingStackedControl = nullptr;
    std::vector<UIRadioButtonControl*> m_rateRadios;
    std::vector<UIRadioButtonControl*> m_frameRadios;
    std::vector<UIRadioButtonControl*> m_resolutionRadios;
    UILineEditControl* m_dirLineEdit = nullptr;
    // The recording folder, shown cut in its middle where the field is narrow.
    ElidedPathField* m_recordFolder = nullptr;
    UIButtonControl* m_selectDirButton = nullptr;
    UISliderControl* m_noiseThresholdSlider = nullptr;
    UIComboBoxControl* m_micDeviceCombobox = nullptr;
    UIComboBoxControl* m_systemDeviceCombobox = nullptr;
    UILabelControl* m_settingTipLabel = nullptr;
    UIButtonControl* m_testNetButton = nullptr;
    UILabelControl* m_testNetDescriptionLabel = nullptr;
    UILabelControl* m_testNetTipLabel = nullptr;

    // What was stored when the window opened: put back unless "ok".
    KxVelvane::LiveSettings m_opened;
    bool m_confirmed = false;
    // Showing the stored settings: the slider's reports are not the user's.
    bool m_loading = false;
};
