#pragma once
// The settings of a camera layer: which camera and at what capture size.
// The lists come from the engine's camera queries; every choice is sent to
// the layer at once. The size list offers each size once and starts on the
// last of 640x480, 640x360 and 320x240 it holds (the first row without
// them). OK keeps the choice; Cancel or any close hands the saved
// parameters back in the record. Where no camera is found the window says
// so in the camera list's place, and OK keeps nothing: it closes the window
// as Cancel does, so that no camera layer is added. GUI thread.

#include "cameraparam.h"
#include "layersettingwindow.h"

class UIComboBoxControl;
class UILabelControl;

class CameraSettingWindow : public LayerSettingWindow {
    Q_OBJECT
public:
    explicit CameraSettingWindow(QWidget* parent = nullptr);
    ~CameraSettingWindow() override;

    static UIBaseWindow* creatorOfCameraSettingWindow(UIBaseWindow* parent);
    // Built from its layout; the camera list is asked of `scene`'s engine.
    static CameraSettingWindow* create(UIBaseWindow* parent, SceneDocument* scene);

    // Takes a camera record whose layer is in `scene`'s preview, shows its
    // camera and size and sends them; otherwise closes the window.
    bool setData(BasicLayerData* data, SceneDocument* scene);
    // The parameters the current rows name.
    CameraParam selectedParam() const;
    // Whether the engine found a camera to offer.
    bool hasCamera() const;

signals:
    void cameraChanged(CameraParam param);

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_windowClose_cliceked();
    void on_cameraCombobox_currentIndexChanged(int index);
    void on_cameraSizeCombobox_currentIndexChanged(int index);

protected:
    void ui_setup() override;
    void onOk() override { on_okButton_clicked(); }
    void onCancel() override { on_cancelButton_clicked(); }
    void beforeDiscard() override { on_windowClose_cliceked(); }

private:
    void fillCameraList(SceneDocument* scene);
    void fillSizeList();
    void applySelection();
    // The camera list, or the note that there is no camera in its place.
    void showCameraFound(bool found);

    UIComboBoxControl* m_cameras = nullptr;
    UIComboBoxControl* m_sizes = nullptr;
    UILabelControl* m_noCamera = nullptr;
    CameraParam m_saved;
    SceneDocument* m_engineScene = nullptr;
};
