#pragma once
// The combo box's drop-down: a frameless popup window of its own (no parent
// widget) holding a list of the combo's model. It opens below the combo
// when it fits on the combo's screen, else above, and keeps the current and
// the last announced row of the combo.

#include "viewkit_global.h"

#include <QGraphicsView>

#include <memory>

class QScreen;
class QStandardItemModel;
class UIComboBoxListWindowPrivate;
class UIInternalComboBoxControl;
class UIInternalListControl;

class VIEWKIT_EXPORT UIComboBoxListWindow : public QGraphicsView {
    Q_OBJECT

public:
    explicit UIComboBoxListWindow(UIInternalComboBoxControl* owner);
    ~UIComboBoxListWindow() override;

    UIInternalComboBoxControl* owner() const;
    UIInternalListControl* listControl() const;
    void setBackgroundImage(const QString& path);

    // The list shows the model and owns it.
    void setModel(QStandardItemModel* model);
    QStandardItemModel* model() const;

    // -1: none. Setting it keeps the old one as the previous index.
    int currentIndex() const;
    void setCurrentIndex(int index);
    // The row the combo announced last; a choice is announced when the
    // current row differs from it.
    int previousIndex() const;
    void markAnnounced();
    // Rows of the model came or went: the current and previous rows follow
    // theirs (a removed one becomes -1).
    void rowsInserted(int start, int end);
    void rowsRemoved(int start, int end);

    // Height of a row when the window's height is worked out; at least 24.
    int itemHeight() const;
    void setItemHeight(int height);

    // Shows the list at the combo's rectangle on the screen (`anchor`), its
    // rows area at most heightLimit high; false (nothing shown) without a model.
    bool popup(const QRect& anchor, int heightLimit, QScreen* screen);
    // The combo moved while the list is open: the list keeps its side of it.
    void followAnchor(const QRect& anchor);
    // Up (negative) and down in the list, as the arrow keys do: from the
    // first row up leaves none selected; down stops at the last row.
    void moveSelection(int delta);

    // Below the anchor when a window for a rows area rowsHeight high fits
    // there on the available area, else above; 2 pixels from the anchor.
    static QRect placement(const QRect& anchor, int rowsHeight, const QRect& available, bool* above = nullptr);

Q_SIGNALS:
    void focusOut();
    void focusIn();
    void comboxlist_itemClicked(int index);
    void selectedChanged(int index);

public Q_SLOTS:
    void on_comboxlist_itemClicked(int index);
    void on_modelReset();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void selectAndAnnounce(int index);

    std::unique_ptr<UIComboBoxListWindowPrivate> m_d;
};
