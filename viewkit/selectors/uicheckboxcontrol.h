#pragma once
// A check box drawn from state pictures, with an elided text beside the box.
// One picture may hold all looks as sub-frames: unchecked normal, hovered,
// (unused), disabled, then the same four checked, optionally followed by the
// four partially checked looks (without them a partial box looks checked).

#include "uicontrol.h"

#include <QColor>
#include <QFont>

class UICheckBoxControlPrivate;

class VIEWKIT_EXPORT UICheckBoxControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(Qt::CheckState checkState READ checkState WRITE setCheckState)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(bool enable READ isEnabled WRITE setEnabled)
    Q_PROPERTY(int iconTextSpacing READ iconTextSpacing WRITE setIconTextSpacing)

public:
    explicit UICheckBoxControl(QGraphicsItem* parent = nullptr);
    ~UICheckBoxControl() override;

    static UIControl* creatorOfUICheckBoxControl(UIControl* parent);

    QString text() const;
    void setText(const QString& text);
    // The text as shown, elided to the room beside the box.
    QString shownText() const;
    QColor textColor() const;
    void setTextColor(const QColor& color);
    Qt::CheckState checkState() const;
    // Emits stateChanged on a real change, unless one is being emitted.
    void setCheckState(Qt::CheckState state);
    // Reads back empty. One path for every look, or "|"-joined: the four
    // checked looks, then the four unchecked ones.
    QString imagePath() const;
    void setImagePath(const QString& path);
    void setImage(const QString& checkedNormal, const QString& checkedHover, const QString& checkedLook2,
                  const QString& checkedDisabled, const QString& uncheckedNormal, const QString& uncheckedHover,
                  const QString& uncheckedLook2, const QString& uncheckedDisabled);
    int iconTextSpacing() const;
    // Takes effect at the next resize.
    void setIconTextSpacing(int spacing);
    void setFont(const QFont& font);
    QFont font() const;
    void setEnabled(bool enabled);

    static TypeElement<UIControlCreator> s_creatorUICheckBoxControl;

Q_SIGNALS:
    void stateChanged(bool bSelected);
    // A click or Space toggled the box.
    void stateSelected(bool bSelected);

protected:
    UICheckBoxControl(UICheckBoxControlPrivate& d, QGraphicsItem* parent);

    void setAllImages(const QString& path);
    void toggleByUser();
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UICheckBoxControl)
    void init();
    void updateImage();
    void elideText(qreal width);
};
