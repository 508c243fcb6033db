#pragma once
// One line of plain text cut with an ellipsis to the control's width (the
// full text is kept, so widening shows more). It can act as a link or a
// clickable text with a hand cursor, hover colour and underline. The text is
// never read as markup, so it may come from anywhere.

#include "uicontrol.h"

#include <QFont>

class UILabelControlPrivate;

class VIEWKIT_EXPORT UILabelControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString adjustText READ text WRITE setAdjustText)
    Q_PROPERTY(QString link READ link WRITE setLink)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(bool acceptClick READ acceptClick WRITE setAcceptClick)
    Q_PROPERTY(bool underlineOnHover READ underlineOnHover WRITE setUnderlineOnHover)
    Q_PROPERTY(bool bold READ bold WRITE setBold)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    // The text's placement inside the label (this shadows the control's
    // place in its parent's layout).
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QColor hoverTextColor READ hoverTextColor WRITE setHoverTextColor)

public:
    explicit UILabelControl(QGraphicsItem* parent = nullptr);
    ~UILabelControl() override;

    static UIControl* creatorOfUILabelControl(UIControl* parent);

    // The full text; what shows may be cut.
    QString text() const;
    // Nothing when the text is the stored one, even if what shows is stale.
    void setText(const QString& text);
    // Shows the whole text and fixes the label's width to it, refitted when
    // the font changes (until setText).
    void setAdjustText(const QString& text);
    // The text as shown, cut or not.
    QString shownText() const;

    QString link() const;
    // Opened on click; only http and https addresses are opened.
    void setLink(const QString& url);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    QColor hoverTextColor() const;
    // Opaque black means none.
    void setHoverTextColor(const QColor& color);
    int fontSize() const;
    void setFontSize(int pixelSize);
    bool acceptClick() const;
    void setAcceptClick(bool on);
    bool underlineOnHover() const;
    void setUnderlineOnHover(bool on);
    bool bold() const;
    void setBold(bool bold);
    QFont font() const;
    void setFont(const QFont& font);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    void setLeftMargin(int margin);

    // Disabled labels are tinted grey; enabling again removes only that tint.
    void setEnabled(bool enabled);
    DragFlag hitTestOnMe(const QPointF& scenePos) const override;

    static TypeElement<UIControlCreator> s_creatorUILabelControl;

signals:
    void clicked();

protected:
    UILabelControl(UILabelControlPrivate& d, QGraphicsItem* parent);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UILabelControl)
    void init();
    void showElided(qreal width);
    void fitWidthToText();
    void placeText(const QSizeF& size);
    bool onText(const QPointF& pos) const;
    void setUnderline(bool on);
    void activate();
};
