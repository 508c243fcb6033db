#pragma once
// The process-wide tooltip of the toolkit's controls, which Qt's widget
// tooltips do not reach inside a graphics scene. Attach a control once; when
// the mouse rests on it for half a second its toolTip() shows just below the
// cursor, as plain text, and stays while the cursor stays on the control.
// A control without tooltip text shows nothing.

#include "viewkit_global.h"

#include <QObject>

#include <memory>

class UIClock;
class UIControl;
class UIToolTipPrivate;
class UIToolTipView;

class VIEWKIT_EXPORT UIToolTip : public QObject {
    Q_OBJECT

public:
    explicit UIToolTip(QObject* parent = nullptr);
    ~UIToolTip() override;

    void attachWidget(UIControl* control);
    // Spelled so.
    void detatchWidget(UIControl* control);
    UIToolTipView* view() const;
    // The show delay and the view's check run on this clock from now on
    // (Qt's until then). It must stay until it is replaced.
    void setClock(UIClock& clock);

public slots:
    void on_targetWidget_destroyed(QObject* object);
    void on_showTimer_timeout();

private:
    // Hands it the hovers of the attached controls, disabled ones included.
    friend class UIToolTipHoverFilter;
    void hoverChanged(UIControl* control, bool entered);

    std::unique_ptr<UIToolTipPrivate> m_d;
};

// The one tooltip of the process, made on first use and gone with the
// application object (null without one).
VIEWKIT_EXPORT UIToolTip* toolTipInstance();
