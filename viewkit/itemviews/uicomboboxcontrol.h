#pragma once
// The drop-down selector of layout files ("UIComboBoxControl") over a
// QStandardItemModel, which the combo's list owns: a model it replaces is
// released, so filling a combo again and again does not pile up models.

#include "uiinternalcomboboxcontrol.h"

#include <QColor>
#include <QMargins>
#include <QVariant>

class QStandardItemModel;
class UIAbstractViewItem;
class UIComboBoxListWindow;
class UILineEditControl;

class VIEWKIT_EXPORT UIComboBoxControl : public UIInternalComboBoxControl {
    Q_OBJECT
    Q_PROPERTY(QString buttonImage READ buttonImage WRITE setButtonImage)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QSizeF buttonSize READ buttonSize WRITE setButtonSize)
    Q_PROPERTY(int listItemHeight READ listItemHeight WRITE setListItemHeight)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex)
    Q_PROPERTY(QMargins contentMargins READ contentMargins WRITE setContentMargins)

public:
    explicit UIComboBoxControl(QGraphicsItem* parent = nullptr);
    ~UIComboBoxControl() override;

    static UIControl* creatorOfUIComboBoxControl(UIControl* parent);

    QString buttonImage() const;
    void setButtonImage(const QString& path);
    QString frameImage() const;
    void setFrameImage(const QString& path);
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    QSizeF buttonSize() const;
    void setButtonSize(const QSizeF& size);
    int listItemHeight() const;
    // Rows of the list are that high; the list window counts at least 24 a row.
    void setListItemHeight(int height);
    bool isEditable() const;
    void setEditable(bool editable);
    int currentIndex() const;
    // Only for a row of the model: shows its text, without a signal.
    void setCurrentIndex(int index);
    QMargins contentMargins() const;
    // Used at the next relayout.
    void setContentMargins(const QMargins& margins);

    // The list owns the model from now on. The same model again does
    // nothing; null is refused. The current row is cleared with a new model.
    void setModel(QStandardItemModel* model);
    QStandardItemModel* model() const;
    // One row per entry, read as a map: "text", and "icon" (a path) when
    // not empty. An empty list changes nothing.
    void setData(const QList<QVariant>& data);
    // The current row's text; empty without one.
    QString currentText() const;
    int listDataCount() const;
    void addItemPrototype(UIAbstractViewItem* prototype);
    void setListWindowBackgroundImage(const QString& path);
    void hideListWindow();
    UILineEditControl* realLineEdit() const;
    UIComboBoxListWindow* listWindow() const;
    void setEnabled(bool enabled);

    static TypeElement<UIControlCreator> s_creatorUIComboBoxControl;

private:
    UI_DECLARE_PRIVATE(UIInternalComboBoxControl)
};
