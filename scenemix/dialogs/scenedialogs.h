#pragma once
// The library's own settings windows and layer manager, as the preview
// container asks for them. GUI thread.

#include "layerdialogs.h"

class SceneDocument;

class SceneDialogs : public LayerDialogs {
public:
    // `scene` outlives this object.
    explicit SceneDialogs(SceneDocument* scene);

    UIBaseWindow* createImageSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createTextEditWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createCameraSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createLayersMgrWindow(QWidget* parent) override;
    void setLayerRows(UIBaseWindow* manager, const QList<LayerRowData>& rows) override;

private:
    SceneDocument* const m_scene;
};
