#pragma once
// The scroll bar of scroll areas and lists, with its two pictures settable.

#include "uiinternalscrollbarcontrol.h"

class VIEWKIT_EXPORT UIScrollBarControl : public UIInternalScrollBarControl {
    Q_OBJECT

public:
    explicit UIScrollBarControl(QGraphicsItem* parent = nullptr);
    ~UIScrollBarControl() override;

    // Frame images of the handle and of the groove.
    void setSliderImagePath(const QString& path);
    void setBackgroundImagePath(const QString& path);

private:
    UI_DECLARE_PRIVATE(UIInternalScrollBarControl)
};
