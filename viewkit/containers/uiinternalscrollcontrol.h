#pragma once
// A scroll area whose own layout is its content's: `layout="VBox"` makes a
// vertical list of controls that scrolls once it is taller than the area.

#include "uiscrollareacontrol.h"

class VIEWKIT_EXPORT UIInternalScrollControl : public UIScrollAreaControl {
    Q_OBJECT

public:
    explicit UIInternalScrollControl(QGraphicsItem* parent = nullptr);
    ~UIInternalScrollControl() override;

    // The content takes this control's layout type, then the layout.
    using UIControl::setLayout;
    void setLayout(QGraphicsLayout* layout) override;
    QGraphicsLayout* layout() const override;
};
