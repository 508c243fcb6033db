#pragma once
// A bar of two frame images, the track and its filled part, with an
// optional percentage beside the end of the fill; horizontal or vertical.
// Values outside the range are ignored.

#include "uicontrol.h"

class UIProgressBarControlPrivate;

class VIEWKIT_EXPORT UIProgressBarControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(bool textVisible READ textVisible WRITE setTextVisible)
    Q_PROPERTY(QString progressImage READ progressImage WRITE setProgressImage)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)

public:
    explicit UIProgressBarControl(QGraphicsItem* parent = nullptr);
    ~UIProgressBarControl() override;

    static UIControl* creatorOfUIProgressBarControl(UIControl* parent);

    // Minimum and maximum take effect at the next relayout.
    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    // Only when min < max.
    void setRange(int minimum, int maximum);
    int value() const;
    // Ignored outside the range; otherwise stored and shown, and
    // valueChanged emitted, also when the value is unchanged.
    void setValue(int value);
    // The value becomes the minimum, without relayout or signal.
    void reset();
    bool textVisible() const;
    void setTextVisible(bool visible);
    // Background and filled-part paths joined by "|"; reads back empty.
    QString progressImage() const;
    void setProgressImage(const QString& images);
    void setProgressImage(const QString& background, const QString& filled);
    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);

    // What the bar shows: the length of the filled part and the percentage.
    int filledLength() const;
    QString percentText() const;

    static TypeElement<UIControlCreator> s_creatorUIProgressBarControl;

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIProgressBarControl)
    void relayout();
};
