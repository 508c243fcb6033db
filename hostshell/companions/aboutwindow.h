#pragma once
// The program's version and its notices. GUI thread only.

#include "basethemewindow.h"

class AboutWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    static UIBaseWindow* creatorOfAboutWindow(UIBaseWindow* parent);
    // Built from its layout over `parent` (the main window); null when that
    // fails.
    static AboutWindow* create(UIBaseWindow* parent);

protected:
    void ui_setup() override;
};
