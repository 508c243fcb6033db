#pragma once
// The look of every dialog-like window of the other libraries: a titled
// window whose own title bar and system buttons are off, replaced by a
// themed bar 42 pixels high with the title on the left and a close button
// on the right. The close button closes (and so deletes) the window, or
// with the hide-on-close flag only hides it for reuse.

#include "toolbelt_global.h"
#include "uiwindow.h"

#include <QMargins>

class BaseThemeWindowPrivate;
class UIButtonControl;
class UIControl;

class TOOLBELT_EXPORT BaseThemeWindow : public UIWindow {
    Q_OBJECT
    // Layout files give it translated.
    Q_PROPERTY(QString windowTitleText READ windowTitleText WRITE setWindowTitleText)
    Q_PROPERTY(QMargins titleBarMargins READ titleBarMargins WRITE setTitleBarMargins)

public:
    explicit BaseThemeWindow(QWidget* parent = nullptr);
    ~BaseThemeWindow() override;

    static UIBaseWindow* creatorOfBaseThemeWindow(UIBaseWindow* parent);

    QString windowTitleText() const;
    // The title bar's text and the window title.
    void setWindowTitleText(const QString& text);
    QMargins titleBarMargins() const;
    void setTitleBarMargins(const QMargins& margins);
    void setCloseButtonHide(bool hide);

    UIControl* themedTitleBar() const;
    UIButtonControl* closeButton() const;

    static TypeElement<UIBaseWindowCreator> s_creatorBaseThemeWindow;

signals:
    // The close button hid the window (hide-on-close).
    void sigWindowHide();

public slots:
    void on_closeButton_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(BaseThemeWindow)
    void buildTitleBar();
};
