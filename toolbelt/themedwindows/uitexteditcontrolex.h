#pragma once
// The multi-line text edit with a character counter: a small label just
// above the control's top right shows the length of the plain text and the
// maximum length, such as 12/200. The label is a widget of the window's view
// (like the editor), placed again when the control moves, resizes or shows.

#include "toolbelt_global.h"
#include "uitexteditcontrol.h"

class QLabel;
class UITextEditControlExPrivate;

class TOOLBELT_EXPORT UITextEditControlEx : public UITextEditControl {
    Q_OBJECT

public:
    explicit UITextEditControlEx(QGraphicsItem* parent = nullptr);
    ~UITextEditControlEx() override;

    static UIControl* creatorOfUITextEditControlEx(UIControl* parent);

    // Off deletes the counter; on makes it (filled and placed at the next
    // change or move).
    void setEnableTextInfo(bool enable);
    // The counter's distance above the control.
    void setTextInfoSpace(int space);
    // Null while the counter is off or not made yet.
    QLabel* textInfoLabel() const;

    static TypeElement<UIControlCreator> s_creatorUITextEditControlEx;

public slots:
    void on_textChanged();

protected:
    void ui_setup() override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    UI_DECLARE_PRIVATE(UITextEditControlEx)
    void placeTextInfo();
};
