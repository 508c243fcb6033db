#pragma once
// The text settings' colour popup: the colour grid above a preview line in
// the chosen font. Hovering previews a colour, clicking selects it and
// closes the popup; a click elsewhere closes it too, except on its anchor
// (the colour button, which closes it itself). Closing unchecks the anchor.
// It is kept when closed, for the next time. GUI thread.

#include "uiwindow.h"

#include <QColor>
#include <QFont>
#include <QPointer>

class UIControl;
class UILabelControl;

class FontColorWindow : public UIWindow {
    Q_OBJECT
public:
    explicit FontColorWindow(QWidget* parent = nullptr);
    ~FontColorWindow() override;

    static UIBaseWindow* creatorOfFontColorWindow(UIBaseWindow* parent);
    static FontColorWindow* create(UIBaseWindow* parent);

    // Above and left of the anchor; the preview line in `font` at 15 points.
    void showAt(UIControl* anchor, const QFont& font, const QColor& color);
    // The anchor's rectangle on the screen (empty without one).
    QRect anchorRect() const;

signals:
    void colorSelected(QColor color);

private slots:
    void onSelectorSizeChanged(QSizeF sz);
    void on_colorWidget_colorEnter(QColor color);
    void on_colorWidget_colorSelected(QColor color);

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void place();

    QPointer<UIControl> m_anchor;
    // Of the layout, found at setup: the column that holds the grid, and
    // the preview line.
    UIControl* m_root = nullptr;
    UILabelControl* m_preview = nullptr;
};
