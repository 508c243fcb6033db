#pragma once
// Rich text that wraps to the control's width and reports link activation
// and hovering (it opens nothing itself). Its text is markup: callers show
// outside text here only escaped.

#include "uicontrol.h"

class UIHtmlLabelControlPrivate;

class VIEWKIT_EXPORT UIHtmlLabelControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString html READ html WRITE setHtml)

public:
    explicit UIHtmlLabelControl(QGraphicsItem* parent = nullptr);
    ~UIHtmlLabelControl() override;

    static UIControl* creatorOfUIHtmlLabelControl(UIControl* parent);

    QString html() const;
    void setHtml(const QString& html);
    void setTextFont(const QFont& font);
    QFont textFont() const;
    void setDefaultTextColor(const QColor& color);
    QColor defaultTextColor() const;
    // What the text needs at the current width; callers size the control by it.
    QRectF htmlItemBoundingRect() const;

    static TypeElement<UIControlCreator> s_creatorUIHtmlLabelControl;

signals:
    void linkActivated(QString link);
    void linkHovered(QString link);

protected:
    UIHtmlLabelControl(UIHtmlLabelControlPrivate& d, QGraphicsItem* parent);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private slots:
    void on_linkHovered(QString link);

private:
    UI_DECLARE_PRIVATE(UIHtmlLabelControl)
    void init();
    void placeText(const QSizeF& size);
};
