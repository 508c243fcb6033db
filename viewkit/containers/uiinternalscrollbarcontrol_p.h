#pragma once
// Private record of UIInternalScrollBarControl (and so of UIScrollBarControl).

#include "uicontrol_p.h"
#include "uiinternalscrollbarcontrol.h"

#include <QPointF>
#include <QTimer>

class UIButtonControl;
class UIFrameControl;

class VIEWKIT_EXPORT UIInternalScrollBarControlPrivate : public UIControlPrivate {
public:
    // What a running repeat does on each tick.
    enum RepeatAction { StepBack = 0, StepForward = 1, PageBack = 2, PageForward = 3, NoAction = 4 };

    qreal minimum = 0;
    qreal maximum = 0;
    qreal singleStep = 1;
    qreal pageStep = 0;
    qreal value = 0;
    int buttonSize = 0;
    bool dragging = false;
    QPointF pressOffset;
    QPointF clickPosition;
    bool shown = true;
    bool hasButtons = false;
    UIButtonControl* previousButton = nullptr;  // never made
    UIButtonControl* nextButton = nullptr;      // never made
    UIFrameControl* groove = nullptr;
    UIFrameControl* slider = nullptr;
    int repeatAction = NoAction;
    QTimer repeatTimer;
    // Wheels that report in fractions of a notch (touchpads, fine wheels)
    // add up here until they make a whole notch.
    int wheelRemainder = 0;
};
