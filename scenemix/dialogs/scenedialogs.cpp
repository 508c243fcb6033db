/*
 * Opens the layer settings windows and the layer manager for one scene and hands them back as
 * plain UIBaseWindow pointers. Each settings window is created first and then offered the layer
 * record; a failed create and a refused record both give null, so a caller gets only a window that
 * took its record. The manager gets just the scene here, and its rows come separately through
 * setLayerRows.
 */
#include "scenedialogs.h"

#include "camerasettingwindow.h"
#include "imagesettingwindow.h"
#include "layersmgrwindow.h"
#include "texteditwindow.h"

SceneDialogs::SceneDialogs(SceneDocument* scene)
    : m_scene(scene)
{
}

UIBaseWindow* SceneDialogs::createImageSettingWindow(QWidget* parent, BasicLayerData* record)
{
    ImageSettingWindow* window = ImageSettingWindow::create(qobject_cast<UIBaseWindow*>(parent));
    return window && window->setData(record, m_scene) ? window : nullptr;
}

UIBaseWindow* SceneDialogs::createTextEditWindow(QWidget* parent, BasicLayerData* record)
{
    TextEditWindow* window = TextEditWindow::create(qobject_cast<UIBaseWindow*>(parent));
    return window && window->setData(record, m_scene) ? window : nullptr;
}

UIBaseWindow* SceneDialogs::createCameraSettingWindow(QWidget* parent, BasicLayerData* record)
{
    CameraSettingWindow* window = CameraSettingWindow::create(qobject_cast<UIBaseWindow*>(parent), m_scene);
    return window && window->setData(record, m_scene) ? window : nullptr;
}

UIBaseWindow* SceneDialogs::createLayersMgrWindow(QWidget* parent)
{
    LayersMgrWindow* window = LayersMgrWindow::create(qobject_cast<UIBaseWindow*>(parent));
    if (window)
        window->bindScene(m_scene);
    return window;
}

void SceneDialogs::setLayerRows(UIBaseWindow* manager, const QList<LayerRowData>& rows)
{
    // A null manager or a window of another class fails the cast, and the rows are dropped.
    if (auto* window = qobject_cast<LayersMgrWindow*>(manager))
        window->setLayers(rows);
}
