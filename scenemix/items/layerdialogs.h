#pragma once
// Where the preview container gets the layers' settings windows (picture,
// text, camera) and the layer manager from. The scene logic holds one
// maker, which the container asks for each time (it may be replaced);
// without one the container opens no window and no layer manager, and
// a new picture or text layer, never confirmed, gets no composition layer
// (a new camera layer has its composition layer from the start).
//
// A settings window is a UIBaseWindow that has taken the record when it is
// made and answers it once, with the Qt signal confirmed(BasicLayerData*)
// (OK) or discarded(BasicLayerData*) (Cancel or any close). The container
// connects both, shows the window with showModalAsync(true, true), and
// closes it when another layer is added. The layer manager is made once per
// container, handed fresh rows whenever they change and shown the same way;
// it works on the scene document, and its wishes about one layer item
// (delete, edit, select) reach the container through the document.
// GUI thread.

#include "layerrowdata.h"

#include <QList>

#include <functional>

class QWidget;
class UIBaseWindow;
struct BasicLayerData;

class LayerDialogs {
public:
    virtual ~LayerDialogs() = default;

    // Each null when the window cannot be made; `parent` is the view that
    // shows the preview.
    virtual UIBaseWindow* createImageSettingWindow(QWidget* parent, BasicLayerData* record) = 0;
    virtual UIBaseWindow* createTextEditWindow(QWidget* parent, BasicLayerData* record) = 0;
    virtual UIBaseWindow* createCameraSettingWindow(QWidget* parent, BasicLayerData* record) = 0;
    virtual UIBaseWindow* createLayersMgrWindow(QWidget* parent) = 0;
    // The rows in composition order, bottom first.
    virtual void setLayerRows(UIBaseWindow* manager, const QList<LayerRowData>& rows) = 0;
};

// The maker in use now, or null.
using LayerDialogsSource = std::function<LayerDialogs*()>;
