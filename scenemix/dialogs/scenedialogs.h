#pragma once
// The library's own settings windows and layer manager, as the preview
// container asks for them. GUI thread.

#include "layerdialogs.h"

class PreviewLogic;

class SceneDialogs : public LayerDialogs {
public:
    // `logic` owns this object.
    explicit SceneDialogs(PreviewLogic* logic);

    UIBaseWindow* createImageSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createTextEditWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createCameraSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createLayersMgrWindow(QWidget* parent) override;
    void setLayerRows(UIBaseWindow* manager, const QList<LayerRowData>& rows) override;

private:
    PreviewLogic* const m_logic;
};
