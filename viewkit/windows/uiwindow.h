#pragma once
// The titled window: a frameless window with a title bar (icon, title,
// minimise, maximise or restore, close) whose system commands, from its
// buttons, a double click on the caption or the window manager's close,
// pass the sysCommand signal first, where directly connected receivers may
// veto them.
//
// On X11 only a close from the window manager arrives as a command that can
// be vetoed; a window manager's own minimise or maximise is done before the
// window hears of it, and the title bar just follows the new state.

#include "uibasewindow.h"
#include "uititlebar.h"

class UISysCommandEvent;
class UIWindowPrivate;

class VIEWKIT_EXPORT UIWindow : public UIBaseWindow {
    Q_OBJECT
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText)
    Q_PROPERTY(QString titleIcon READ titleIcon WRITE setTitleIcon)
    Q_PROPERTY(QSize titleIconSize READ titleIconSize WRITE setTitleIconSize)
    Q_PROPERTY(int titlebarHeight READ titlebarHeight WRITE setTitlebarHeight)
    Q_PROPERTY(SystemButtonsHints systemButtonsHint READ systemButtonsHint WRITE setSystemButtonsHint)

public:
    enum SystemButtonsHint : int { NoButton = 0, MinButton = 1, MaxButton = 2, CloseButton = 4 };
    Q_DECLARE_FLAGS(SystemButtonsHints, SystemButtonsHint)
    Q_FLAG(SystemButtonsHints)

    explicit UIWindow(QWidget* parent = nullptr);
    ~UIWindow() override;

    static UIBaseWindow* creatorOfUIWindow(UIBaseWindow* parent);

    QString titleText() const;
    void setTitleText(const QString& text);
    QString titleIcon() const;
    void setTitleIcon(const QString& path);
    QSize titleIconSize() const;
    void setTitleIconSize(const QSize& size);
    int titlebarHeight() const;
    // The window places its title bar and content with it at the next resize.
    void setTitlebarHeight(int height);
    SystemButtonsHints systemButtonsHint() const;
    void setSystemButtonsHint(SystemButtonsHints hint);

    UITitlebar* titlebar() const;

    static TypeElement<UIBaseWindowCreator> s_creatorUIWindow;

signals:
    void sysCommand(UISysCommandEvent* ev);
    // The window is closing; too late to veto.
    void aboutToClose();
    void posChanged();
    // A left press on the caption or a border.
    void captionAreaClicked();
    void visibleChanged(bool visible);
    // Declared for windows that report their own resizing; not emitted here.
    void resized();

protected slots:
    void onTitleButtonClicked(UITitlebar::ButtonClickType click);

protected:
    UIWindow(UIWindowPrivate& d, QWidget* parent);

    void ui_setup() override;
    void nonClientPressed(HitArea area) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIWindow)
    void init();
    void applySystemButtonsHint();
    void _systemButtonClicked(UITitlebar::ButtonClickType type);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UIWindow::SystemButtonsHints)
