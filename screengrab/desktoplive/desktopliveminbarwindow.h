#pragma once
// The toolbar shrunk to one button: a click hides it and brings the
// toolbar back.

#include "uiwindow.h"

class UIButtonControl;

class DesktopLiveMinBarWindow : public UIWindow {
    Q_OBJECT

public:
    explicit DesktopLiveMinBarWindow(QWidget* parent = nullptr);
    ~DesktopLiveMinBarWindow() override;

    static UIBaseWindow* creatorOfDesktopLiveMinBarWindow(UIBaseWindow* parent);

    void init();

signals:
    void clicked();

public slots:
    void on_max_btn_clicked();

protected:
    void ui_setup() override;

private:
    UIButtonControl* m_maxButton = nullptr;
};
