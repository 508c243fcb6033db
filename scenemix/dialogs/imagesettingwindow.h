#pragma once
// The settings of a picture layer: its file and its opacity, both shown in
// the preview at once (a typed path only once it names a picture). OK needs
// a picture; Cancel or any other close hands the record back so that the
// layer is restored. GUI thread.

#include "layersettingwindow.h"
#include "settingbasewindow.h"
#include "tipmessagewindow.h"

#include <QPointer>

class UILineEditControl;
class UISliderControl;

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
    UILineEditControl* m_folderPath = nullptr;
    QPointer<TipMessageWindow> m_tipWindow;
    QString m_path;  // the path box's
};
