#pragma once
// The toolkit's push button: a state image behind (normal, hover, pressed,
// disabled, checked), an optional icon and an optional one-line text, press,
// release, hover and click signals, and an optional toggle.

#include "framedrawer.h"
#include "uicontrol.h"

#include <QFont>

class UIButtonControlPrivate;

class VIEWKIT_EXPORT UIButtonControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString icon READ icon WRITE setIcon)
    Q_PROPERTY(QSizeF iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool acceptCursor READ acceptCursor WRITE setAcceptCursor)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
    Q_PROPERTY(qreal iconTextSpacing READ iconTextSpacing WRITE setIconTextSpacing)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(DisableStyle disableStyle READ disableStyle WRITE setDisableStyle)
    Q_PROPERTY(ButtonStyles buttonStyle READ buttonStyle WRITE setButtonStyle)
    Q_PROPERTY(QMargins spaceMargins READ spaceMargins WRITE setSpaceMargins)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)

public:
    enum ButtonStyle : int {
        ButtonCheckable = 1,
        ButtonIconOnly = 2,
        ButtonTextOnly = 4,
        ButtonTextBesideIcon = 8,
        ButtonTextUnderIcon = 16,
    };
    Q_DECLARE_FLAGS(ButtonStyles, ButtonStyle)
    Q_FLAG(ButtonStyles)
    enum DisableStyle : int { GrayNone = 0, GrayText = 1, GrayIcon = 2, GrayAll = 255 };
    Q_ENUM(DisableStyle)

    explicit UIButtonControl(QGraphicsItem* parent = nullptr,
                             FrameDrawer::FrameType frameType = FrameDrawer::NinePieces);
    ~UIButtonControl() override;

    static UIControl* creatorOfUIButtonControl(UIControl* parent);

    // One strip of state sub-frames, or paths joined by "|".
    QString imagePath() const;
    void setImagePath(const QString& path);
    QString text() const;
    void setText(const QString& text);
    QString icon() const;
    void setIcon(const QString& path);
    // The picture only; icon() keeps the last path.
    void setIcon(const QPixmap& pixmap);
    QSizeF iconSize() const;
    void setIconSize(const QSizeF& size);
    QColor textColor() const;
    // Shown at once while enabled, else when enabled again.
    void setTextColor(const QColor& color);
    void setEnabled(bool enabled);
    bool acceptCursor() const;
    void setAcceptCursor(bool on);
    bool isChecked() const;
    // The toggle state and the checked look together.
    void setChecked(bool checked);
    qreal iconTextSpacing() const;
    // Takes effect at the next relayout.
    void setIconTextSpacing(qreal spacing);
    QFont font() const;
    void setFont(const QFont& font);
    DisableStyle disableStyle() const;
    void setDisableStyle(DisableStyle style);
    ButtonStyles buttonStyle() const;
    void setButtonStyle(ButtonStyles style);
    QMargins spaceMargins() const;
    void setSpaceMargins(const QMargins& margins);
    int fontSize() const;
    void setFontSize(int pixelSize);

    // The looks alone, for buttons that show a state of their own.
    bool pressed() const;
    void setPressed(bool pressed);
    bool hovered() const;
    void setHovered(bool hovered);
    void setBackgroundEnable(bool enable);
    void setFrameType(FrameDrawer::FrameType type);

    static TypeElement<UIControlCreator> s_creatorUIButtonControl;

signals:
    void clicked();
    void pressed(QPointF point);
    void released(QPointF point);
    void hoverEnter(QPointF point);
    void hoverLeave(QPointF point);

protected:
    UIButtonControl(UIButtonControlPrivate& d, QGraphicsItem* parent, FrameDrawer::FrameType frameType);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIButtonControl)
    void init(FrameDrawer::FrameType frameType);
    void refresh();
    void relayout(const QSizeF& size);
    void applyDisabledLook();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UIButtonControl::ButtonStyles)
