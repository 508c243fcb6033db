#pragma once
// The combo box's behaviour: a frame, a line edit showing the current row's
// text (read-only unless editable), a checkable drop-down button, and the
// popup list window of the model's rows. The combo's current row lives in
// the list window; -1 means none (also after typing).

#include "uicontrol.h"

#include <QModelIndex>

class QScreen;
class QStandardItem;
class UIInternalComboBoxControlPrivate;

class VIEWKIT_EXPORT UIInternalComboBoxControl : public UIControl {
    Q_OBJECT

public:
    explicit UIInternalComboBoxControl(QGraphicsItem* parent = nullptr);
    ~UIInternalComboBoxControl() override;

    // Shows an item's text in the text field, from its start.
    virtual void setCurrentItem(QStandardItem* item);
    // Applies the hover and focus states to the frame and the button.
    virtual void updateFrameState();

    // The combo's rectangle on the screen and the screen it is on.
    QRect anchorRect() const;
    QScreen* anchorScreen() const;

Q_SIGNALS:
    void aboutToDropDown();
    void activated(int index);
    void currentIndexChanged(int index);
    void editTextChanged(QString text);
    void focusOut();

public Q_SLOTS:
    void on_dropDownList_toggle();
    void on_dropDownList_clicked(int index);
    void on_lineEdit_textChanged(QString text);
    void on_editLeftButton_clicked();
    void on_listWindow_focusOut();
    void on_listWindow_focusIn();
    void on_lineEdit_focusIn();
    void on_lineEdit_focusOut();
    void on_currentItem_removed(QModelIndex parent, int start, int end);
    void on_currentItem_inserted(QModelIndex parent, int start, int end);

protected:
    UIInternalComboBoxControl(UIInternalComboBoxControlPrivate& d, QGraphicsItem* parent);

    void relayout(const QSizeF& size);
    // Shows `text` from its start; a read-only field too narrow for it shows
    // it cut with an ellipsis, the whole text in the tooltip.
    void showItemText(const QString& text);
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void fitItemText();
    UI_DECLARE_PRIVATE(UIInternalComboBoxControl)
    void init();
};
