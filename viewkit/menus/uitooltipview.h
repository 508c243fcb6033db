#pragma once
// The small frameless top-level view a tooltip shows in: a frame image and a
// label at 12 px that wraps at 700 px. It hides once the control it
// describes is gone, hidden, or no longer under the cursor.

#include "viewkit_global.h"

#include <QGraphicsView>

#include <memory>

class UIClock;
class UIControl;
class UIToolTipViewPrivate;

class VIEWKIT_EXPORT UIToolTipView : public QGraphicsView {
    Q_OBJECT

public:
    UIToolTipView();
    ~UIToolTipView() override;

    // Shows plain text (never read as markup) for control with its top-left
    // corner at topLeft, sized to the text.
    void showText(const QString& text, UIControl* control, const QPoint& topLeft);
    UIControl* control() const;
    // Whether the cursor is on the control's rectangle on the screen.
    static bool underCursor(const UIControl* control);
    // The label's text as the view shows it.
    QString html() const;
    // The check runs on this clock from now on (Qt's until then).
    void setClock(UIClock& clock);

public slots:
    void on_hoverWidget_destroyed(QObject* object);
    void on_checkTimer_timeout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void describe(UIControl* control);
    void stop();

    std::unique_ptr<UIToolTipViewPrivate> m_d;
};
