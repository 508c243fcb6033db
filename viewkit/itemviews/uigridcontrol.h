#pragma once
// The grid for code: it has a creator but is not offered to layout files.

#include "uiinternalgridcontrol.h"

class VIEWKIT_EXPORT UIGridControl : public UIInternalGridControl {
    Q_OBJECT
    Q_PROPERTY(QString padding READ padding WRITE setPadding)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)

public:
    explicit UIGridControl(QGraphicsItem* parent = nullptr);
    ~UIGridControl() override;

    static UIControl* creatorOfUIGridControl(UIControl* parent);
};
