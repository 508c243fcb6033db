#pragma once
// The preview canvas: a black control that holds one layer item per scene
// layer, in the order they were added. It keeps one layer selected, opens a
// layer's settings window and turns the answer into a composition layer of
// the scene (or restores the layer), removes layers, takes dropped picture
// files as new layers, passes the layer menu's order requests to the scene
// and feeds the layer manager. Coordinates are its own pixels (preview
// pixels). The scene logic creates it inside the host control the
// application hands over and owns it. GUI thread.

#include "cameralayer.h"
#include "gamepiclayer.h"
#include "layerdialogs.h"
#include "piclayer.h"
#include "previewcontainerbinding.h"
#include "textlayer.h"
#include "uicontrol.h"

#include <QList>
#include <QPointer>

#include <memory>

class PreviewContainerPrivate;
class SceneDocument;
struct BasicLayerData;

class PreviewContainer : public UIControl, public PreviewContainerBinding {
    Q_OBJECT
public:
    // `scene` outlives the container, whose windows come from `dialogs`;
    // with a parent the container fills the parent's horizontal layout.
    PreviewContainer(SceneDocument* scene, LayerDialogsSource dialogs, QGraphicsWidget* parent, const QSizeF& size);
    ~PreviewContainer() override;

    static PreviewContainer* createPreviewContainer(SceneDocument* scene, LayerDialogsSource dialogs,
                                                    QGraphicsWidget* parent, const QSize& size);
    // What the scene logic makes its containers with.
    static PreviewContainerBinding::Factory factory(SceneDocument* scene, LayerDialogsSource dialogs);

    QObject* containerObject() override { return this; }
    PicLayer* addPicLayer(const QString& path, bool canEditSize, const QPoint& pos, const QSize& size, int alpha,
                          bool isNew) override;
    // Null, after a tip, when five text layers exist.
    TextLayer* addTextLayer(const FontInfoConfig& config, const QString& text, const QPoint& pos,
                            bool isNew) override;
    TextLayer* addTextLayer(const QFont& font, const QColor& color, const QString& text, const QPoint& pos,
                            bool isNew);
    // The existing camera layer when there is one.
    CameraLayer* addCameraLayer(const QString& name, const QPoint& pos, const QSize& size, int alpha,
                                const QString& device, const QSize& deviceSize, bool isNew, bool showTip, bool flag,
                                unsigned keyColor, float sensitivity, float blend) override;
    // The existing game layer when there is one.
    GamePicLayer* addGameVideoLayer(const QPoint& pos, const QSize& size, int alpha) override;
    void removeCameraLayers() override;
    void show() override;
    void hide() override;
    void setPreviewGeometry(const QRect& rect) override;
    void setLayersEditable(bool editable) override;
    bool hasLayerItem(QObject* item) const override;
    void showLayerManager() override;

    // A new integer size fits every layer to it.
    void setContainerGeometry(int x, int y, int width, int height);
    const QList<BasicLayer*>& layers() const;
    int countLayersOfType(int type) const;
    // Selects the layer (null: none).
    void setActiveLayer(BasicLayer* layer);
    // The selected layer other than the game layer, or null.
    BasicLayer* activeLayer() const;
    // The record of the open settings window, or null.
    BasicLayerData* editRecord() const;

signals:
    // Once: when the container closes, or is destroyed without a close.
    void sigAboutToClose();
    void sigToFirstLayer(BasicLayer* layer);
    void sigToLastLayer(BasicLayer* layer);

public slots:
    void onDeleteLayer(BasicLayer* layer);
    void on_editLayer(BasicLayer* layer);
    void on_activeChanged(BasicLayer* layer);
    // The layer manager's requests, with the layer as a plain object.
    void onDeleteLayerByFrame(QObject* layer);
    void onEditLayerByFrame(QObject* layer);
    void onActiveChangedByFrame(QObject* layer);
    void on_Frames_confirmed(BasicLayerData* record);
    void on_Frames_discarded(BasicLayerData* record);
    void on_toFirstLayer(BasicLayer* layer);
    void on_toLastLayer(BasicLayer* layer);
    void on_layermgr(BasicLayer* layer);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(PreviewContainer)
    // Emits sigAboutToClose the first time it is called.
    void announceClosing();
    // Appends a new layer: parent, list, signals, z value (its index).
    void adopt(BasicLayer* layer);
    // Moves the layer inside, or failing that fits it to the container.
    void keepInside(BasicLayer* layer);
    BasicLayer* findLayer(QObject* item) const;
    BasicLayer* layerOfType(int type) const;
    void relayoutAll();
    void showTip(const QString& text);
    // Closes the settings windows; a pending picture with a picture file of
    // its own is confirmed first rather than discarded.
    void closeSettingsWindows();
    void closeOpenWindows();
    using SettingsWindowMaker = UIBaseWindow* (LayerDialogs::*)(QWidget*, BasicLayerData*);
    // Hands the layer's record to the window `make` makes, kept in `window`.
    void openDialog(BasicLayer* layer, int alpha, std::unique_ptr<BasicLayerData> record,
                    QPointer<UIBaseWindow>& window, SettingsWindowMaker make);
    void openPictureDialog(PicLayer* layer);
    void openTextDialog(TextLayer* layer);
    void openCameraDialog(CameraLayer* layer);
    // Connects the window's answers and shows it; false without a window.
    bool showSettingsWindow(UIBaseWindow* window);
    QWidget* dialogParent() const;
    LayerDialogs* dialogs() const;
    void refreshLayerManager();
    // The layer a settings window answers for, or null when the record is
    // not the one handed out or its layer is gone.
    BasicLayer* layerAnswered(BasicLayerData* record) const;
    // Drops the record and takes the keys back.
    void endEdit();
};
