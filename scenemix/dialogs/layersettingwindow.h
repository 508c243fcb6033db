#pragma once
// What the layers' settings windows share: the record the preview
// container hands over, answered exactly once, with confirmed(record) on
// OK or discarded(record) on Cancel and any other close; the scene whose
// layer the record names; and the OK and Cancel buttons of their layouts
// ("okButton", "cancelButton"). GUI thread.

#include "basethemewindow.h"
#include "scenedocument.h"

#include <QPointer>

struct BasicLayerData;

class LayerSettingWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    ~LayerSettingWindow() override;

    // Takes the record when it is of `type` and its layer is still in the
    // scene's preview; otherwise closes the window (answering nothing) and
    // returns false.
    bool takeRecord(BasicLayerData* data, int type, SceneDocument* scene);
    BasicLayerData* record() const { return m_data; }
    SceneDocument* sceneDocument() const { return m_scene; }
    bool isAnswered() const { return m_answered; }

signals:
    void confirmed(BasicLayerData* layer);
    void discarded(BasicLayerData* layer);

public slots:
    void on_aboutToClose();

protected:
    explicit LayerSettingWindow(QWidget* parent);

    void ui_setup() override;
    // Confirms the record and closes the window.
    void confirm();
    virtual void onOk() = 0;
    virtual void onCancel();
    // Runs once, when the window closes unanswered, before discarded.
    virtual void beforeDiscard() {}

private:
    BasicLayerData* m_data = nullptr;
    QPointer<SceneDocument> m_scene;
    bool m_answered = false;
};
