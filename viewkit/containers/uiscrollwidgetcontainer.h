#pragma once
// The content of a scroll area: on every layout request it takes its own
// width and the preferred height of its layout, so it grows with its children.

#include "uicontrol.h"

class VIEWKIT_EXPORT UIScrollWidgetContainer : public UIControl {
    Q_OBJECT

public:
    explicit UIScrollWidgetContainer(QGraphicsItem* parent = nullptr);
    ~UIScrollWidgetContainer() override;

protected:
    bool event(QEvent* event) override;
};
