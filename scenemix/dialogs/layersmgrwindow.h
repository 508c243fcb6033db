#pragma once
// The layer manager: the scene's layers from the top of the stack down.
// Selecting a row makes its layer the active one; the check box switches the
// layer's part in the composition; Edit (or a double click) opens its
// settings, Delete (or the Delete key) removes it, Up and Down move it one
// place, and a row dragged onto another takes that row's place. The window
// only reports these wishes to the scene document: the preview container
// selects, edits and removes, the relayout logic reorders and switches. The
// game layer's row can be moved and switched but not edited or removed. GUI
// thread.

#include "basethemewindow.h"
#include "layerhandle.h"
#include "relayoutlogic.h"

#include <QList>
#include <QPointer>

class PreviewListWidget;
class QStandardItemModel;
class SceneDocument;
class UIButtonControl;
struct LayerRowData;

class LayersMgrWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit LayersMgrWindow(QWidget* parent = nullptr);
    ~LayersMgrWindow() override;

    static UIBaseWindow* creatorOfLayersMgrWindow(UIBaseWindow* parent);
    // Built from its layout; null when the file does not make one.
    static LayersMgrWindow* create(UIBaseWindow* parent);

    // The scene whose layers the rows name: its relayout logic and the
    // preview container that holds its items receive the window's wishes.
    // Until then nothing is reported toward the container (no row's layer is
    // known to be in the scene).
    void bindScene(SceneDocument* scene);
    // The rows bottom first, as the container lists them; shown top first.
    void setLayers(const QList<LayerRowData>& rows);

    PreviewListWidget* layersList() const { return m_layersList; }
    QStandardItemModel* model() const { return m_model; }

signals:
    void sigLayoutsCombine(uint handle, bool combine);
    void sigLayoutsMove(uint handle, RelayoutLogic::RL_LAYER_MOVE move);
    void sigDeleteLayer(QObject* layer);
    void sigEditLayer(QObject* layer);
    void sigActiveChanged(QObject* layer);
    void sigMoveDropLayer(uint handle, uint target);

public slots:
    void on_layersList_leftButtonClicked(int index);
    void on_layersList_leftButtonDoubleClicked(int index);
    void on_layersList_selectItemChange(QObject* obj, int child);
    void on_layersList_checkBoxClicked(bool bselected);
    void on_editBtn_clicked();
    void on_deleteBtn_clicked();
    void on_upBtn_clicked();
    void on_downBtn_clicked();
    void on_sigDropItem(int formIndx, int toIndx);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void ui_setup() override;

private:
    int currentRow() const;
    int rowCount() const;
    LayerHandle handleOfRow(int row) const;
    int typeOfRow(int row) const;
    // The layer item of the row's composition layer while that layer is in
    // the scene; null otherwise (`inScene` says which).
    QObject* layerItemOfRow(int row, bool* inScene = nullptr) const;
    void updateStepButtons();
    void setEditButtons(bool edit, bool remove);
    void setAllButtons(bool enabled);
    // Takes row `from` out and puts it at `to`, which becomes current.
    void moveRow(int from, int to);

    PreviewListWidget* m_layersList = nullptr;
    QStandardItemModel* m_model = nullptr;
    UIButtonControl* m_editBtn = nullptr;
    UIButtonControl* m_deleteBtn = nullptr;
    UIButtonControl* m_upBtn = nullptr;
    UIButtonControl* m_downBtn = nullptr;
    QPointer<SceneDocument> m_scene;
};
