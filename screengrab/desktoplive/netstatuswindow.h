#pragma once
// A network status window that layouts may name; nothing shows it yet.

#include "uiwindow.h"

class NetStatusWindow : public UIWindow {
    Q_OBJECT

public:
    explicit NetStatusWindow(QWidget* parent = nullptr);
    ~NetStatusWindow() override;

    static UIBaseWindow* creatorOfNetStatusWindow(UIBaseWindow* parent);
};
