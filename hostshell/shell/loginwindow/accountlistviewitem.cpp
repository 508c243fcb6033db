/*
 * Extends a row of the account list with a small delete button that shows while the pointer is
 * over the row. One instance serves as the prototype: the list calls its createItem for the real
 * rows, and each is connected there to the login window. A click sends the row's text as a signal,
 * and the window decides what to do with the account.
 */
#include "accountlistviewitem.h"

#include "loginwindowex.h"

#include "uibuttoncontrol.h"
#include "uidefaultlistviewitem_p.h"
#include "uitooltip.h"

#include <QGraphicsSceneResizeEvent>
#include <QPointer>
#include <QStandardItem>

namespace {

const QString kDeleteButtonImage = QStringLiteral(":/theme/accountitem_delete_btn.png");
constexpr qreal kDeleteButtonSide = 10;
constexpr qreal kDeleteButtonRightInset = 20;

} // namespace

class AccountListViewItemPrivate : public UIDefaultListViewItemPrivate {
public:
    // Becomes null when the window is destroyed, so createItem then skips the connection instead
    // of using a dangling pointer.
    QPointer<LoginWindowEx> owner;
    UIButtonControl* deleteButton = nullptr;  // a child item
};

AccountListViewItem::AccountListViewItem(LoginWindowEx* owner)
    : AccountListViewItem(owner, nullptr, nullptr)
{
}

AccountListViewItem::AccountListViewItem(LoginWindowEx* owner, QStandardItem* item, QGraphicsItem* parent)
    : UIDefaultListViewItem(*new AccountListViewItemPrivate, item, parent)
{
    init(owner);
}

AccountListViewItem::~AccountListViewItem() = default;

void AccountListViewItem::init(LoginWindowEx* owner)
{
    AccountListViewItemPrivate* d = d_func();
    d->owner = owner;
    d->deleteButton = new UIButtonControl(this);
    d->deleteButton->setParent(this);
    d->deleteButton->setImagePath(kDeleteButtonImage);
    d->deleteButton->setToolTip(tr("delete account"));
    // Rows only: the prototype is never shown.
    if (modelItem()) {
        if (UIToolTip* tip = toolTipInstance())
            tip->attachWidget(d->deleteButton);
    }
    d->deleteButton->setFixSize(QSizeF(kDeleteButtonSide, kDeleteButtonSide));
    d->deleteButton->hide();
    connect(d->deleteButton, &UIButtonControl::clicked, this, &AccountListViewItem::on_deleteButton_clicked);
}

UIAbstractViewItem* AccountListViewItem::createItem(QStandardItem* item, QGraphicsItem* parent)
{
    LoginWindowEx* owner = d_func()->owner;
    auto* row = new AccountListViewItem(owner, item, parent);
    if (owner) {
        // Queued, so the window's slot runs after the row has finished handling its click; the
        // slot could then remove the row without destroying an object still in use.
        connect(row, &AccountListViewItem::deleteButtonClicked, owner, &LoginWindowEx::on_deleteButtonClicked,
                Qt::QueuedConnection);
    }
    return row;
}

bool AccountListViewItem::rebind(QStandardItem* item)
{
    // A reused row could still show the button from a hover over its previous account.
    d_func()->deleteButton->hide();
    return UIDefaultListViewItem::rebind(item);
}

bool AccountListViewItem::isDeleteButtonShown() const
{
    return d_func()->deleteButton->isVisible();
}

void AccountListViewItem::on_deleteButton_clicked()
{
    // A row without a model item, such as the prototype, has no account to name and sends nothing.
    if (QStandardItem* item = modelItem())
        Q_EMIT deleteButtonClicked(item->text());
}

void AccountListViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIDefaultListViewItem::hoverEnterEvent(event);
    d_func()->deleteButton->show();
}

void AccountListViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UIDefaultListViewItem::hoverLeaveEvent(event);
    d_func()->deleteButton->hide();
}

void AccountListViewItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIDefaultListViewItem::resizeEvent(event);
    const QSizeF size = event->newSize();
    // The inset runs from the right edge to the button's left side. In a row of 200 by 30 the
    // button sits at x = 180 and y = (30 - 10) / 2 = 10, which leaves 10 free on its right.
    d_func()->deleteButton->setGeometry(QRectF(size.width() - kDeleteButtonRightInset,
                                               (size.height() - kDeleteButtonSide) / 2, kDeleteButtonSide,
                                               kDeleteButtonSide));
}
