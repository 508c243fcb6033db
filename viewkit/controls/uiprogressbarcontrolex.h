#pragma once
// A bar painted from two pictures, both stretched to the control: the
// background whole, and the foreground cut to the value from the left.
// Values outside the range are clamped.

#include "uicontrol.h"

class UIProgressBarControlExPrivate;

class VIEWKIT_EXPORT UIProgressBarControlEx : public UIControl {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(QString foregroundImage READ foregroundImage WRITE setForegroundImage)

public:
    explicit UIProgressBarControlEx(QGraphicsItem* parent = nullptr);
    ~UIProgressBarControlEx() override;

    static UIControl* creatorOfUIProgressBarControlEx(UIControl* parent);

    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    int value() const;
    // Clamped to the range, shown, and valueChanged emitted with the
    // clamped value, also when unchanged.
    void setValue(int value);
    QString backgroundImage() const;
    void setBackgroundImage(const QString& path);
    QString foregroundImage() const;
    void setForegroundImage(const QString& path);

    // How many pixels from the left the foreground covers at this width.
    int filledWidth(int width) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static TypeElement<UIControlCreator> s_creatorUIProgressBarControlEx;

signals:
    void valueChanged(int value);

private:
    UI_DECLARE_PRIVATE(UIProgressBarControlEx)
};
