#pragma once
// A row of the login window's account list: the account's name, and a
// delete button that shows while the mouse is over the row. A click on it
// asks the owner window to forget that account; the request is queued, so
// the row (which goes with its account) is deleted after the click.

#include "uidefaultlistviewitem.h"

class AccountListViewItemPrivate;
class LoginWindowEx;

class AccountListViewItem : public UIDefaultListViewItem {
    Q_OBJECT

public:
    // The prototype the combo box makes its rows with.
    explicit AccountListViewItem(LoginWindowEx* owner);
    AccountListViewItem(LoginWindowEx* owner, QStandardItem* item, QGraphicsItem* parent);
    ~AccountListViewItem() override;

    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override;
    bool rebind(QStandardItem* item) override;

    bool isDeleteButtonShown() const;

signals:
    void deleteButtonClicked(const QString& account);

public slots:
    void on_deleteButton_clicked();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(AccountListViewItem)
    void init(LoginWindowEx* owner);
};
