#pragma once
// Shows a picture scaled by a rule, with an optional frame drawn around it, a
// mask or a colour tint, and reports clicks.

#include "uicontrol.h"

#include <QMargins>
#include <QPixmap>

class UIImageControlPrivate;

class VIEWKIT_EXPORT UIImageControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(QString borderImagePath READ borderImagePath WRITE setBorderImagePath)
    Q_PROPERTY(QString maskPath READ maskPath WRITE setMaskPath)
    Q_PROPERTY(QMargins borederMargins READ borederMargins WRITE setBorderMargins)
    Q_PROPERTY(bool handHover READ handHover WRITE setHandHover)
    Q_PROPERTY(QColor effectColor READ effectColor WRITE setEffectColor)
    Q_PROPERTY(ScaleFlag scaleFlag READ scaleFlag WRITE setScaleFlag)

public:
    enum ScaleFlag : int { ScaleNormal = 0, ScaleKeepRatio = 1, ScaleIgnoreRatio = 2 };
    Q_ENUM(ScaleFlag)

    explicit UIImageControl(QGraphicsItem* parent = nullptr);
    ~UIImageControl() override;

    static UIControl* creatorOfUIImageControl(UIControl* parent);

    // Forgets the image path; the preferred size becomes the pixmap's size.
    void setPixmap(const QPixmap& pixmap);
    virtual void setImagePath(const QString& path);
    // False, and nothing changed, when the bytes are no image.
    bool setImageData(const QByteArray& data);
    // The picture as shown, after scaling.
    QPixmap pixmap() const;
    QString imagePath() const;

    void setBorderImagePath(const QString& path);
    QString borderImagePath() const;
    // Take effect at the next layout of the picture.
    void setBorderMargins(const QMargins& margins);
    QMargins borederMargins() const;

    void setMaskPath(const QString& path);
    QString maskPath() const;
    // A tint; transparent removes any effect, a mask included.
    void setEffectColor(const QColor& color);
    QColor effectColor() const;

    void setHandHover(bool on);
    bool handHover() const;

    // Takes effect at the next layout of the picture.
    void setScaleFlag(ScaleFlag flag);
    ScaleFlag scaleFlag() const;

    static TypeElement<UIControlCreator> s_creatorUIImageControl;

signals:
    void clicked();
    void entered();
    void leaved();

protected:
    UIImageControl(UIImageControlPrivate& d, QGraphicsItem* parent);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIImageControl)
    void init();
    void layoutPicture();
};
