#pragma once
// A horizontal or vertical slider: a groove, the part of it up to the value,
// and a thumb. A press anywhere jumps to the pressed value; a press on the
// thumb also drags it, showing the caller's tooltip widget beside the thumb
// until the release. A vertical slider has its maximum at the top.

#include "uicontrol.h"

#include <QPointer>

class UISliderControlPrivate;

class VIEWKIT_EXPORT UISliderControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QString sliderImage READ sliderImage WRITE setSliderImage)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(QString thumbImage READ thumbImage WRITE setThumbImage)
    Q_PROPERTY(QSize thumbSize READ thumbSize WRITE setThumbSize)
    Q_PROPERTY(int sliderSize READ sliderSize WRITE setSliderSize)
    // Shadows the graphics widget's own, so the thumb and the looks follow.
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)

public:
    explicit UISliderControl(QGraphicsItem* parent = nullptr);
    ~UISliderControl() override;

    static UIControl* creatorOfUISliderControl(UIControl* parent);

    // The setters that only store take effect at the next relayout (a
    // resize or a value change).
    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    int value() const;
    // Clamped to the range, shown, and valueChanged emitted, also when
    // unchanged.
    void setValue(int value);
    // Groove and filled-part paths joined by "|"; reads back empty.
    QString sliderImage() const;
    void setSliderImage(const QString& images);
    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);
    QString thumbImage() const;
    void setThumbImage(const QString& path);
    QSize thumbSize() const;
    void setThumbSize(const QSize& size);
    // Thickness of the groove and the filled part.
    int sliderSize() const;
    void setSliderSize(int size);
    // The item and the enabled look of its parts; the thumb shows only
    // while enabled.
    void setEnabled(bool enabled);
    // Shown beside the thumb while it is dragged; the slider does not own it.
    void setToolTipWidget(QWidget* widget);

    // The value at a point of the slider (its own coordinates).
    int valueAt(const QPointF& pos) const;
    bool isDragging() const;
    // Where the parts lie now, in the slider's coordinates.
    QRectF grooveGeometry() const;
    QRectF filledGeometry() const;
    QRectF thumbGeometry() const;

    static TypeElement<UIControlCreator> s_creatorUISliderControl;

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UISliderControl)
    void relayout();
    void setValueFrom(const QPointF& pos);
    void placeToolTipWidget();
};
