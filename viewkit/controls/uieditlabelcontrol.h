#pragma once
// A label that turns into a line edit when clicked (or on Return) and back
// into a label when the edit ends: Return or leaving the editor finishes and
// reports a changed text with submit(), Escape cancels.

#include "uicontrol.h"

#include <QFont>

class UIEditLabelControlPrivate;

class VIEWKIT_EXPORT UIEditLabelControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment lableAlignment READ lableAlignment WRITE setLableAlignment)
    Q_PROPERTY(bool bold READ bold WRITE setBold)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QString backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(int maxBytes READ maxBytes WRITE setMaxBytes)

public:
    explicit UIEditLabelControl(QGraphicsItem* parent = nullptr);
    ~UIEditLabelControl() override;

    static UIControl* creatorOfUIEditLabelControl(UIControl* parent);

    // The label's text: the last one submitted or set.
    QString text() const;
    // The label's text; an open editor keeps its own.
    Q_INVOKABLE void setText(const QString& text);
    Qt::Alignment lableAlignment() const;
    Q_INVOKABLE void setLableAlignment(Qt::Alignment alignment);
    bool bold() const;
    void setBold(bool bold);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    QString backgroundImage() const;
    void setBackgroundImage(const QString& image);
    QFont font() const;
    void setFont(const QFont& font);
    int maxLength() const;
    // Characters; clears the byte limit.
    void setMaxLength(int length);
    int maxBytes() const;
    // UTF-8 bytes; clears the character limit.
    void setMaxBytes(int bytes);
    bool isEditing() const;

    static TypeElement<UIControlCreator> s_creatorUIEditLabelControl;

signals:
    void submit();
    void editLeft();
    void clicked();

public slots:
    void onLabelClicked();
    void on_edit_editingFinished();
    void on_edit_editingCanceled();
    void on_frameWindow_captionAreaClicked();
    void onEditMenuAboutToShow();
    void onEditMenuAboutToHide();

protected:
    UIEditLabelControl(UIEditLabelControlPrivate& d, QGraphicsItem* parent);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIEditLabelControl)
    void init();
    void beginEdit();
    void applyLimits();
    // Unhooks the editor and the window from this control, hides the editor
    // and has it deleted; the label shows again.
    void closeEditor();
};
