#pragma once
// Private record of UILabelControl. GUI thread only.

#include "uicontrol_p.h"
#include "uilabelcontrol.h"

#include <QPointer>

class QGraphicsColorizeEffect;
class QGraphicsSimpleTextItem;

class VIEWKIT_EXPORT UILabelControlPrivate : public UIControlPrivate {
public:
    QString text;  // full; the item shows it elided
    QGraphicsSimpleTextItem* textItem = nullptr;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString link;
    bool acceptClick = false;
    bool underlineOnHover = false;
    QColor hoverTextColor = QColor(0, 0, 0, 255);
    QColor textColor = QColor(0, 0, 0, 255);
    int leftMargin = 0;
    // The width follows the text (adjustText), also when the font changes.
    bool fitsText = false;
    // The tint a disabled label got from us; a caller's effect is not ours.
    QPointer<QGraphicsColorizeEffect> disabledTint;
};
