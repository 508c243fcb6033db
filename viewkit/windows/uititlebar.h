#pragma once
// The title bar of a titled window: an icon and a title on the left, and from
// the right edge the close, maximise, restore and minimise buttons. A press
// on the bar itself moves the window. The buttons only report clicks; the
// window decides what happens.

#include "uicontrol.h"

#include <QPointer>

class UIButtonControl;
class UIImageControl;
class UILabelControl;
class UITitlebarPrivate;

class VIEWKIT_EXPORT UITitlebar : public UIControl {
    Q_OBJECT

public:
    // The order of the button list, too.
    enum ButtonClickType { Close = 0, Maximize = 1, Restore = 2, Minimize = 3, User = 4 };
    Q_ENUM(ButtonClickType)

    explicit UITitlebar(QGraphicsItem* parent = nullptr);
    ~UITitlebar() override;

    UILabelControl* titleLabel() const;
    UIImageControl* iconControl() const;
    // Null for User or out of range.
    UIButtonControl* button(ButtonClickType type) const;

    int titlebarHeight() const;
    // The left part fits the new height at once; the window places the bar
    // itself at its next resize.
    void setTitlebarHeight(int height);

    bool isMaximized() const;
    // Shows the maximise or the restore button for the state, while the
    // maximise button is offered.
    void setMaximized(bool maximized);
    bool minimizeButtonOffered() const;
    // Shows or hides the minimise button and adds or removes the window's
    // minimise hint.
    void offerMinimizeButton(bool offered);
    bool maximizeButtonOffered() const;
    // Shows the maximise or restore button (by the state) or neither, and
    // adds or removes the window's maximise hint.
    void offerMaximizeButton(bool offered);

    // The window whose flags the offers adjust and whose state the
    // maximise and restore buttons read back.
    void setWindow(QWidget* window);

signals:
    void buttonClicked(UITitlebar::ButtonClickType click);

public slots:
    void reLayout();

private slots:
    void on_minimizeButton_clicked();
    void on_maximizeButton_clicked();
    void on_restoreButton_clicked();
    void on_closeButton_clicked();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UITitlebar)
    // Tells of a maximise or restore click, then shows the button for the
    // state the window is in.
    void reportStateCommand(ButtonClickType type, bool maximized);
};
