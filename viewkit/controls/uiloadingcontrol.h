#pragma once
// A spinning icon with a caption below it. It turns by itself, one step of
// 31 every 80 ms, for as long as it exists, also while hidden.

#include "uicontrol.h"

#include <QPixmap>

class UIClock;
class UILoadingControlPrivate;

class VIEWKIT_EXPORT UILoadingControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor iconEffectColor READ iconEffectColor WRITE setIconEffectColor)

public:
    explicit UILoadingControl(QGraphicsItem* parent = nullptr);
    ~UILoadingControl() override;

    static UIControl* creatorOfUILoadingControl(UIControl* parent);

    QSize iconSize() const;
    // Scales the picture to the size, keeping its aspect ratio.
    void setIconSize(const QSize& size);
    QString iconPath() const;
    // The picture at its own size, until the icon size is set again.
    void setIconPath(const QString& path);
    QString text() const;
    void setText(const QString& text);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    QColor iconEffectColor() const;
    void setIconEffectColor(const QColor& color);

    // The picture at the step the icon shows now (before the icon fits it
    // to its size).
    QPixmap currentPicture() const;
    // The step the next tick draws, 0 to 30.
    unsigned int step() const;
    // It turns on this clock from now on (Qt's until then). The clock must
    // stay until it is replaced.
    void setClock(UIClock& clock);

    static TypeElement<UIControlCreator> s_creatorUILoadingControl;

private slots:
    void on_loadingTimer_timeout();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UILoadingControl)
    void relayout(const QSizeF& size);
    void setPicture(const QPixmap& picture);
};
