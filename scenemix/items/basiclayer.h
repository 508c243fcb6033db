#pragma once
// The interactive item of one scene layer in the preview: the selection frame
// with its corner handles, hit-testing of the handles, moving with the mouse
// and the arrow keys inside the parent's bounds, resizing with the aspect
// ratio kept or (Shift) edge by edge, the context menu, and the signals
// through which the preview container and the layer's composition partner
// learn of changes. Coordinates are the container's (preview pixels); the
// kinds (picture, text, camera, game) paint the content. GUI thread.
//
// Geometry signals: sigResizedOk then sigResized at the release of a press
// and after the fit operations; sigResized alone after fitInsideParent moved
// the layer and from setLayerGeometry; sigPosChanged for every position
// change while no mouse button holds the layer (x and y are set one after
// the other, so a move of both gives two). A drag emits nothing until its
// release.

#include "layeritembinding.h"
#include "uicontrol.h"

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class BasicLayerPrivate;
class LayerMenu;
class PreviewCenterData;

class BasicLayer : public UIControl, public LayerItemBinding {
    Q_OBJECT
public:
    enum EditState : int {
        EditIdle = 0,     // a plain layer, no frame
        EditPending = 1,  // new, its settings dialog not yet confirmed
        EditActive = 2,   // the selected layer
    };
    // What lies under a point: the inside or one of the resize handles and edges.
    enum ResizeRegion : int {
        RegionNone = 0,
        RegionBottom = 1,
        RegionBottomLeft = 2,
        RegionBottomRight = 3,
        RegionTop = 4,
        RegionTopLeft = 5,
        RegionTopRight = 6,
        RegionLeft = 7,
        RegionRight = 8,
    };

    // `center` gives the preview and canvas sizes and holds the flag a drag
    // sets; it outlives the layer (null leaves both sizes unknown).
    BasicLayer(QGraphicsItem* parent, PreviewCenterData* center);
    ~BasicLayer() override;

    // Whether the point (item coordinates) lies on a handle or edge of an
    // editable layer.
    virtual bool isOnResizeHandle(const QPointF& pos) const;
    void setAspectRatio(double ratio) override;
    double aspectRatio() const;
    int layerType() const override;
    virtual void setEditable(bool editable);
    bool isEditable() const;
    // Takes the rectangle and emits sigResized with it.
    void setLayerGeometry(const QRectF& rect) override;
    // Moves the layer to the left edge (its x keeps only its fraction) and
    // shrinks it to the canvas width when it is wider.
    virtual void fitToCanvas(const QSize& canvas);
    // Moves by the displacement when the whole layer stays inside the bounds
    // of the last left press; otherwise not at all.
    virtual void moveLayerBy(const QPointF& delta);
    // The text's size in the font scaled from canvas to preview points.
    virtual void measureText(const QFont& font, const QString& text, QSize& size) const;
    virtual void contentSize(QSize& size) const;
    // Brings the layer inside its parent by moving it and gives it its
    // content size; true when moving cannot bring it inside.
    virtual bool fitInsideParent();
    virtual void showMenu();

    void setEditState(int state);
    int editState() const;
    void setName(const QString& name) override;
    QString name() const;
    void setCanEditSize(bool can);
    bool canEditSize() const;
    // Scales the layer to that width with its aspect ratio, without a bounds test.
    void fitToWidth(unsigned width);
    // Moves the bottom edge to give that height, as an edge resize would.
    void fitToHeight(unsigned height);
    // The largest size of the source's aspect ratio inside the box.
    static QSizeF fitSize(int sourceWidth, int sourceHeight, const QSizeF& box);

    ResizeRegion hitTestRegion(const QPointF& pos) const;
    // The parent's rectangle at the last left press.
    QRectF bounds() const;

    // What the composition layer asks of its item.
    QObject* itemObject() override { return this; }
    void setItemZValue(double z) override;
    double itemZValue() const override;
    void setItemVisible(bool visible) override;

signals:
    void needToBeDelete(BasicLayer* layer);
    void editLayer(BasicLayer* layer);
    void activeChanged(BasicLayer* layer);
    void sigResized(QRectF rect);
    void sigResizedOk(QRectF rect);
    void sigPosChanged(QRectF rect);
    void sigToFirstLayer(BasicLayer* layer);
    void sigToLastLayer(BasicLayer* layer);
    void sigLayermgr(BasicLayer* layer);

public slots:
    void onToFirstLayer();
    void onTolastLayer();
    void onLayermgr();

protected:
    BasicLayer(BasicLayerPrivate& d, QGraphicsItem* parent, PreviewCenterData* center);

    PreviewCenterData* centerData() const;
    LayerMenu* menu() const;
    // Whether a drag is moving a layer (items paint at full opacity then).
    bool isLayerMoving() const;
    // Preview pixels per canvas pixel in height; 1 when the sizes are unknown.
    double previewScale() const;
    // The font with its point size scaled from the canvas to the preview
    // (unscaled while the sizes are unknown or the result would be below 1).
    QFont previewFont(const QFont& font) const;
    void emitResizedPair();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(BasicLayer)
    void init(PreviewCenterData* center);
    void setLayerMoving(bool moving);
    // Edge by edge (Shift): each edge of the region tested and applied on its own.
    void resizeEdges(ResizeRegion region, const QPointF& delta);
    void resizeLeftEdge(double dx);
    void resizeRightEdge(double dx);
    void resizeTopEdge(double dy);
    void resizeBottomEdge(double dy);
    void updateRatioFromSize();
    // About the region's fixed anchor, to the mouse position m.
    void resizeKeepingRatio(ResizeRegion region, const QPointF& m);
};
