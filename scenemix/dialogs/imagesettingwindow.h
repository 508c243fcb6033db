#pragma once
// The settings of a picture layer: its file and its opacity, both shown in
// the preview at once (a typed path only once it names a picture). OK needs
// a picture that decodes: it takes the scene's decode of it, which runs on
// the pictures' own threads (begun when the path reached the layer), and
// answers once that has ended, so a broken file is refused here with its
// reason rather than left as an empty layer; while it waits, OK cannot be
// pressed again. A decode that runs longer than half a second shows a
// working sign until it ends. Cancel or any other close hands the record
// back so that the layer is restored. GUI thread.

#include "layersettingwindow.h"
#include "settingbasewindow.h"
#include "tipmessagewindow.h"

#include <QPointer>

#include <memory>

class ScenePicture;
class UIButtonControl;
class UIClock;
class UILineEditControl;
class UIControl;
class UISliderControl;
class UITimer;

class ImageSettingWindow : public LayerSettingWindow, public SettingBaseWindow {
    Q_OBJECT
public:
    explicit ImageSettingWindow(QWidget* parent = nullptr);
    ~ImageSettingWindow() override;

    static UIBaseWindow* creatorOfImageSettingWindow(UIBaseWindow* parent);
    static ImageSettingWindow* create(UIBaseWindow* parent);

    // Takes a picture record whose layer is in `scene`'s preview and shows
    // it; otherwise closes the window. False when it did not take the record.
    bool setData(BasicLayerData* data, SceneDocument* scene);
    // The folder the file dialog starts in: the user's pictures.
    static QString startFolder();
    static QString fileFilter();
    TipMessageWindow* tipWindow() const { return m_tipWindow; }
    // The working sign's delay runs on this clock from now on (Qt's until
    // then); the clock must stay until it is replaced.
    void setClock(UIClock& clock);

signals:
    void picChanged(QString imagePath);
    void alphaChanged(int alpha);

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_transparenceSlider_valueChanged(int value);
    void on_folderPath_textChanged(QString text);
    void on_openFolderBtn_clicked();

protected:
    void ui_setup() override;
    void onOk() override { on_okButton_clicked(); }
    void onCancel() override { on_cancelButton_clicked(); }

private:
    void onPictureDecoded(const ScenePicture* picture);
    // Confirms the record with the checked picture, or says why not.
    void finishOk();
    void refuse(const QString& reason);
    // The picture the path names is being decoded: the sign shows once the
    // delay has run out, unless the decode has ended by then.
    void watchDecode(std::shared_ptr<const ScenePicture> picture);
    void endWatch();
    void showWorking();
    // OK waits for a decode, or answers again.
    void setWaiting(std::shared_ptr<const ScenePicture> picture);

    UILineEditControl* m_folderPath = nullptr;
    UIButtonControl* m_okButton = nullptr;
    UIControl* m_workingSign = nullptr;  // its icon turns by itself
    QPointer<TipMessageWindow> m_tipWindow;
    std::unique_ptr<UITimer> m_workingDelay;
    QString m_path;  // the path box's
    // The picture the path names while it decodes; null otherwise.
    std::shared_ptr<const ScenePicture> m_decoding;
    // The picture OK waits for while it decodes; null otherwise.
    std::shared_ptr<const ScenePicture> m_checking;
};
