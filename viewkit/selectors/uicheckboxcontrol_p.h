#pragma once
// Private record of UICheckBoxControl (and of the radio button).

#include "uicheckboxcontrol.h"
#include "uicontrol_p.h"

#include <array>

class NinePatchImageItem;
class QGraphicsSimpleTextItem;

class VIEWKIT_EXPORT UICheckBoxControlPrivate : public UIControlPrivate {
public:
    enum Look { Normal = 0, Hovered = 1, Look2 = 2, Disabled = 3 };
    static constexpr int looksPerState = 4;

    Qt::CheckState checkState = Qt::Unchecked;
    NinePatchImageItem* imageItem = nullptr;
    QGraphicsSimpleTextItem* textItem = nullptr;
    QString text;
    // Per look and state: index = look + 4 * state.
    std::array<QString, 12> images;
    int look = Normal;
    int iconTextSpacing = 6;
    int emitDepth = 0;
};
