/*
 * Gives the combo box its public calls on top of the parts its base holds: a line edit, a button,
 * a frame and a list window. Most calls go straight to one part. The list window keeps the model
 * and the current row, while the field gets its text through the base's showItemText and
 * setCurrentItem, so a change of row or model has to reach both sides.
 */
#include "uicomboboxcontrol.h"

#include "uibuttoncontrol.h"
#include "uicomboboxlistwindow.h"
#include "uiframecontrol.h"
#include "uiinternalcomboboxcontrol_p.h"
#include "uiinternallistcontrol.h"
#include "uilineeditcontrol.h"
#include "viewkitlog.h"

#include <QIcon>
#include <QLineEdit>
#include <QStandardItemModel>

TypeElement<UIControlCreator> UIComboBoxControl::s_creatorUIComboBoxControl(
    L"UIComboBoxControl", &UIComboBoxControl::creatorOfUIComboBoxControl);

UIComboBoxControl::UIComboBoxControl(QGraphicsItem* parent)
    : UIInternalComboBoxControl(parent)
{
}

UIComboBoxControl::~UIComboBoxControl() = default;

UIControl* UIComboBoxControl::creatorOfUIComboBoxControl(UIControl* parent)
{
    return new UIComboBoxControl(parent);
}

QString UIComboBoxControl::buttonImage() const
{
    return d_func()->button->imagePath();
}

void UIComboBoxControl::setButtonImage(const QString& path)
{
    d_func()->button->setImagePath(path);
}

QString UIComboBoxControl::frameImage() const
{
    // The frame keeps a path per state; the one for the normal state stands for the image here.
    return d_func()->frame->statePath(UIFrameControl::NormalState);
}

void UIComboBoxControl::setFrameImage(const QString& path)
{
    d_func()->frame->setImage(path);
}

QString UIComboBoxControl::placeholderText() const
{
    return d_func()->lineEdit->placeholderText();
}

void UIComboBoxControl::setPlaceholderText(const QString& text)
{
    d_func()->lineEdit->setPlaceholderText(text);
}

QColor UIComboBoxControl::textColor() const
{
    // No colour is stored in the combo: the answer is read from the inner widget's palette.
    return d_func()->lineEdit->realWidget()->palette().color(QPalette::Text);
}

void UIComboBoxControl::setTextColor(const QColor& color)
{
    d_func()->lineEdit->setTextColor(color);
}

QSizeF UIComboBoxControl::buttonSize() const
{
    return d_func()->button->size();
}

void UIComboBoxControl::setButtonSize(const QSizeF& size)
{
    d_func()->button->resize(size);
    // The button's resize does not place the other parts, so they are laid out again for the
    // combo's unchanged size. The this-> is needed, because plain size is the parameter, the
    // button's size.
    relayout(this->size());
}

int UIComboBoxControl::listItemHeight() const
{
    return d_func()->listWindow->itemHeight();
}

void UIComboBoxControl::setListItemHeight(int height)
{
    // The window and its list control each hold a row height, so both are told; listItemHeight
    // reads the window's.
    UIComboBoxListWindow* window = d_func()->listWindow;
    window->setItemHeight(height);
    window->listControl()->setFixItemHeight(height);
}

bool UIComboBoxControl::isEditable() const
{
    return !d_func()->lineEdit->isReadOnly();
}

void UIComboBoxControl::setEditable(bool editable)
{
    UIInternalComboBoxControlPrivate* d = d_func();
    // True when the field is already in the wanted mode; the text is then left as it is.
    if (editable == !d->lineEdit->isReadOnly())
        return;
    // Switched before the text is shown again, because what the field shows depends on the mode.
    d->lineEdit->setReadOnly(!editable);
    // An editable field holds the whole text, to be edited.
    if (!d->itemText.isEmpty())
        showItemText(d->itemText);
}

int UIComboBoxControl::currentIndex() const
{
    return d_func()->listWindow->currentIndex();
}

void UIComboBoxControl::setCurrentIndex(int index)
{
    UIComboBoxListWindow* window = d_func()->listWindow;
    QStandardItemModel* rows = window->model();
    // With three rows, 0 to 2 are taken; -1, 3 or a missing model changes nothing, so the choice
    // cannot be cleared through this call.
    if (!rows || index < 0 || index >= rows->rowCount())
        return;
    window->setCurrentIndex(index);
    // Set by the caller, so known: choosing the row again announces nothing.
    window->markAnnounced();
    setCurrentItem(rows->item(index));
}

QMargins UIComboBoxControl::contentMargins() const
{
    return d_func()->contentMargins;
}

void UIComboBoxControl::setContentMargins(const QMargins& margins)
{
    d_func()->contentMargins = margins;
}

void UIComboBoxControl::setModel(QStandardItemModel* model)
{
    UIInternalComboBoxControlPrivate* d = d_func();
    UIComboBoxListWindow* window = d->listWindow;
    if (!model) {
        qCWarning(lcViewkit) << "UIComboBoxControl::setModel refused a null model; combo =" << objectName();
        return;
    }
    // Read before the window gets the new model, as afterwards the window no longer names the old
    // one.
    QStandardItemModel* old = window->model();
    if (model == old)
        return;
    // Without this, rows leaving or entering the old model would still reach the combo's slots if
    // that model lives on.
    if (old)
        disconnect(old, nullptr, this, nullptr);
    window->setModel(model);
    // Qt calls slots in the order they were connected, so those the window connects to the model
    // inside its setModel run before these two.
    connect(model, &QStandardItemModel::rowsAboutToBeRemoved, this, &UIComboBoxControl::on_currentItem_removed);
    connect(model, &QStandardItemModel::rowsInserted, this, &UIComboBoxControl::on_currentItem_inserted);
    // The old model's row means nothing in the new one; typed text stays.
    if (window->currentIndex() >= 0)
        showItemText(QString());
    // Left until last, because the test above needs the current row as it was before the reset.
    window->on_modelReset();
}

QStandardItemModel* UIComboBoxControl::model() const
{
    return d_func()->listWindow->model();
}

void UIComboBoxControl::setData(const QList<QVariant>& data)
{
    // An empty list keeps the present model and its rows; it does not empty the combo.
    if (data.isEmpty())
        return;
    auto* model = new QStandardItemModel;
    for (const QVariant& entry : data) {
        // An entry that is no map converts to an empty one and still makes a row, with empty text
        // and no icon.
        const QVariantMap map = entry.toMap();
        auto* item = new QStandardItem(map.value(QStringLiteral("text")).toString());
        const QString icon = map.value(QStringLiteral("icon")).toString();
        if (!icon.isEmpty())
            item->setIcon(QIcon(icon));
        model->appendRow(item);
    }
    // Handed over once filled, so the combo sees one change of model and no rowsInserted for each
    // entry.
    setModel(model);
}

// Gives the text of the chosen row in the model, not what is typed in the field; without a chosen
// row it is empty.
QString UIComboBoxControl::currentText() const
{
    const UIComboBoxListWindow* window = d_func()->listWindow;
    const QStandardItemModel* rows = window->model();
    const int index = window->currentIndex();
    if (!rows || index < 0 || index >= rows->rowCount())
        return QString();
    return rows->item(index)->text();
}

int UIComboBoxControl::listDataCount() const
{
    const QStandardItemModel* rows = model();
    return rows ? rows->rowCount() : 0;
}

void UIComboBoxControl::addItemPrototype(UIAbstractViewItem* prototype)
{
    d_func()->listWindow->listControl()->addItemPrototype(prototype);
}

void UIComboBoxControl::setListWindowBackgroundImage(const QString& path)
{
    d_func()->listWindow->setBackgroundImage(path);
}

void UIComboBoxControl::hideListWindow()
{
    d_func()->listWindow->hide();
}

UILineEditControl* UIComboBoxControl::realLineEdit() const
{
    return d_func()->lineEdit;
}

UIComboBoxListWindow* UIComboBoxControl::listWindow() const
{
    return d_func()->listWindow;
}

void UIComboBoxControl::setEnabled(bool enabled)
{
    UIInternalComboBoxControlPrivate* d = d_func();
    UIControl::setEnabled(enabled);
    d->frame->setEnable(enabled);
    // In Qt a child disabled by its own call stays disabled when its parent is enabled again, so
    // the button has to be told in both directions.
    d->button->setEnabled(enabled);
}
