#pragma once
// The accounts that have logged in on this machine, most recent first, which
// one is current, and each one's ticket and login options, kept in
// accountinfo.ini of the data folder (0600):
//
//   [AccountList] account_list = the names joined by "[Account]"
//                 last_account = the current name
//   [AccountInfo] user_<name>  = name, ticket, remember, auto joined by
//                                "[Account]", flags "1" or "0"
//
// A ticket is kept only for an account that remembers it ("remember
// password", which the login window sets for "auto login" too), stored
// sealed for the current user and its own account (UserDataProtection,
// with the account's entry as associated data): "{kxprotect2}" then Base64.
// Moved to another account's entry it does not open. A ticket sealed by an
// earlier version ("{kxprotect1}", bound to no account) is dropped: the
// account logs in with its password once. A ticket without a marker was
// written in the clear by an earlier version and is taken as it stands,
// unless it holds anything of a marker (braces, the marker's word): then it
// is a damaged sealed one. A clear ticket is sealed at the next save. A
// ticket that cannot be read back reads as no ticket, with the remember and
// auto flags off.
//
// A name that would break the file's layout (empty, surrounding blanks, a
// line break or other control character, "[", "]", "=", '"') is refused, so
// no typed name can forge or hide another entry. Names the file cannot tell
// apart (keys match regardless of ASCII case; characters the ANSI charset
// lacks become "?") count as one account. GUI thread only.

#include "accountinfo.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AccountInfoManagerPrivate;

class AccountInfoManager : public QObject {
    Q_OBJECT
public:
    // Loads the file.
    explicit AccountInfoManager(QObject* parent = nullptr);
    ~AccountInfoManager() override;

    QList<AccountInfo> accountList() const;
    // The first record of that name, else the empty record.
    AccountInfo accountInfo(const QString& name) const;
    AccountInfo currentAccountInfo() const;
    QString currentAccount() const;

    void setCurrentAccount(const QString& name);
    // Puts the record first (replacing the one of the same name), makes it
    // current and saves. False, with nothing changed, for a name the file
    // cannot hold.
    bool saveAccount(const AccountInfo& info);
    void removeAccount(const QString& name);

    static bool isStorableAccountName(const QString& name);

signals:
    void sigCurrentAccountChanged();
    void sigAccountInfosChanged();

private:
    void load();
    void save();

    std::unique_ptr<AccountInfoManagerPrivate> m_d;
};
