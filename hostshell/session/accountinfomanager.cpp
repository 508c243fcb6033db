#include "accountinfomanager.h"

#include "sessiontuning.h"
#include "userdataprotection.h"

#include "ansicodepage.h"
#include "pubfunc.h"
#include "unicode.h"

#include "logger.h"

#include <optional>
#include <vector>

namespace {

const QString kSeparator = QStringLiteral("[Account]");
// A ticket sealed for its account: it opens only in that account's entry.
const QString kAccountSealMarker = QStringLiteral("{kxprotect2}");
// A ticket sealed by an earlier version for the user alone: nothing in it
// says whose it is, so moved to another account it would open there. It is
// dropped; the account logs in with its password once and is sealed anew.
const QString kUserSealMarker = QStringLiteral("{kxprotect1}");
// What only a marker, whole or damaged, holds: no clear ticket has braces or
// the marker's word, so a damaged marker never makes its sealed text a ticket.
const QString kMarkerWord = QStringLiteral("kxprotect");
const std::wstring kListSection = L"AccountList";
const std::wstring kListKey = L"account_list";
const std::wstring kLastAccountKey = L"last_account";
const std::wstring kInfoSection = L"AccountInfo";
const QString kFlagOn = QStringLiteral("1");
const QString kFlagOff = QStringLiteral("0");
constexpr int kEntryFields = 4;

std::wstring entryKey(const QString& name) { return (QStringLiteral("user_") + name).toStdWString(); }

// The bytes the file compares keys by: the ANSI form, ASCII case folded.
std::string storageKey(const QString& name)
{
    std::string key = kxplat::wideToAnsi(entryKey(name));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

QString readValue(const std::wstring& section, const std::wstring& key)
{
    return QString::fromStdWString(pubfunc::getAccountInfoString(section, key, std::wstring()));
}

bool writeValue(const std::wstring& section, const std::wstring& key, const QString& value)
{
    std::string whyNot;
    if (pubfunc::setAccountString(section, key, value.toStdWString(), &whyNot))
        return true;
    logError("AccountInfoManager cannot write %s: %s", kxplat::wideToUtf8(pubfunc::getAccountInfoFileName()).c_str(),
             whyNot.c_str());
    return false;
}

// What a sealed ticket belongs to: its account's entry.
QByteArray sealContext(const QString& account)
{
    return QByteArrayLiteral("accountinfo.ini user_") + account.toUtf8();
}

bool looksLikeMarker(const QString& stored)
{
    return stored.contains(QLatin1Char('{')) || stored.contains(QLatin1Char('}'))
           || stored.contains(kMarkerWord, Qt::CaseInsensitive);
}

} // namespace

class AccountInfoManagerPrivate {
public:
    // The ticket stored in `account`'s entry; nothing when it cannot be
    // read back for that account.
    std::optional<QString> ticketFromFile(const QString& account, const QString& stored) const
    {
        if (stored.startsWith(kUserSealMarker)) {
            logWarning("AccountInfoManager::load a ticket sealed without its account is dropped");
            return std::nullopt;
        }
        if (!stored.startsWith(kAccountSealMarker)) {
            // A clear ticket of an earlier version, sealed at the next save.
            if (looksLikeMarker(stored))
                return std::nullopt;
            return stored;
        }
        const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kAccountSealMarker.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        const std::optional<QByteArray> plain = protection.unprotect(*decoded, sealContext(account));
        if (!plain)
            return std::nullopt;
        return QString::fromUtf8(*plain);
    }

    // The sealed form of `account`'s ticket; nothing when it cannot be sealed.
    std::optional<QString> ticketForFile(const QString& account, const QString& ticket) const
    {
        if (ticket.isEmpty())
            return QString();
        const std::optional<QByteArray> sealed = protection.protect(ticket.toUtf8(), sealContext(account));
        if (!sealed)
            return std::nullopt;
        return kAccountSealMarker + QString::fromLatin1(sealed->toBase64());
    }

    int indexOf(const QString& name) const
    {
        for (size_t i = 0; i < accounts.size(); ++i) {
            if (accounts[i].account == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<AccountInfo> accounts;  // most recently saved first
    QString currentAccount;
    UserDataProtection protection;
};

AccountInfoManager::AccountInfoManager(QObject* parent)
    : QObject(parent), m_d(std::make_unique<AccountInfoManagerPrivate>())
{
    load();
}

AccountInfoManager::~AccountInfoManager() = default;

QList<AccountInfo> AccountInfoManager::accountList() const
{
    return QList<AccountInfo>(m_d->accounts.begin(), m_d->accounts.end());
}

AccountInfo AccountInfoManager::accountInfo(const QString& name) const
{
    const int index = m_d->indexOf(name);
    return index < 0 ? AccountInfo() : m_d->accounts[static_cast<size_t>(index)];
}

AccountInfo AccountInfoManager::currentAccountInfo() const { return accountInfo(m_d->currentAccount); }

QString AccountInfoManager::currentAccount() const { return m_d->currentAccount; }

void AccountInfoManager::setCurrentAccount(const QString& name)
{
    if (name == m_d->currentAccount)
        return;
    m_d->currentAccount = name;
    save();
    Q_EMIT sigCurrentAccountChanged();
}

bool AccountInfoManager::saveAccount(const AccountInfo& info)
{
    if (!isStorableAccountName(info.account)) {
        logWarning("AccountInfoManager::saveAccount a name of %lld characters holds a character the account file "
                   "cannot keep: not saved",
                   static_cast<long long>(info.account.size()));
        return false;
    }
    const std::string key = storageKey(info.account);
    std::vector<AccountInfo> kept;
    kept.reserve(m_d->accounts.size() + 1);
    kept.push_back(info);
    AccountInfo& saved = kept.front();
    // The ticket is kept only when the account remembers it.
    if (!saved.rememberPassword)
        saved.serviceTicket.clear();
    if (saved.serviceTicket.toUtf8().size() > session::tuning::kMaxServiceTicketBytes) {
        logWarning("AccountInfoManager::saveAccount a ticket of %lld characters is over the bound: not remembered",
                   static_cast<long long>(saved.serviceTicket.size()));
        saved.serviceTicket.clear();
        saved.rememberPassword = false;
        saved.autoLogin = false;
    }
    for (const AccountInfo& account : m_d->accounts) {
        if (storageKey(account.account) != key)
            kept.push_back(account);
    }
    m_d->accounts = std::move(kept);
    const bool changed = m_d->currentAccount != info.account;
    m_d->currentAccount = info.account;
    save();
    if (changed)
        Q_EMIT sigCurrentAccountChanged();
    return true;
}

void AccountInfoManager::removeAccount(const QString& name)
{
    const int index = m_d->indexOf(name);
    if (index >= 0)
        m_d->accounts.erase(m_d->accounts.begin() + index);
    // The file engine has no removal: an empty entry reads as no entry.
    if (isStorableAccountName(name))
        writeValue(kInfoSection, entryKey(name), QString());
    const bool wasCurrent = name == m_d->currentAccount;
    if (wasCurrent)
        m_d->currentAccount.clear();
    save();
    if (wasCurrent)
        Q_EMIT sigCurrentAccountChanged();
}

bool AccountInfoManager::isStorableAccountName(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char('"'))
            return false;
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

void AccountInfoManager::load()
{
    m_d->accounts.clear();
    m_d->currentAccount = readValue(kListSection, kLastAccountKey);
    const QStringList names = readValue(kListSection, kListKey).split(kSeparator, Qt::KeepEmptyParts);
    for (const QString& name : names) {
        const QString entry = readValue(kInfoSection, entryKey(name));
        if (entry.isEmpty())
            continue;
        const QStringList fields = entry.split(kSeparator, Qt::KeepEmptyParts);
        if (fields.size() != kEntryFields) {
            logWarning("AccountInfoManager::load an entry of %lld fields is skipped",
                       static_cast<long long>(fields.size()));
            continue;
        }
        AccountInfo info;
        info.account = fields[0];
        if (!isStorableAccountName(info.account) || m_d->indexOf(info.account) >= 0)
            continue;
        info.rememberPassword = fields[2] == kFlagOn;
        info.autoLogin = fields[3] == kFlagOn;
        if (const std::optional<QString> ticket = m_d->ticketFromFile(info.account, fields[1])) {
            // A ticket is kept only for an account that remembers it.
            if (info.rememberPassword)
                info.serviceTicket = *ticket;
        } else {
            logWarning("AccountInfoManager::load a remembered ticket cannot be read back (not sealed for this user "
                       "and account, or changed): the account logs in with its password");
            info.rememberPassword = false;
            info.autoLogin = false;
        }
        m_d->accounts.push_back(info);
    }
    if (m_d->currentAccount.isEmpty() && !m_d->accounts.empty())
        m_d->currentAccount = m_d->accounts.front().account;
    Q_EMIT sigAccountInfosChanged();
}

void AccountInfoManager::save()
{
    QStringList names;
    for (const AccountInfo& info : m_d->accounts) {
        AccountInfo stored = info;
        const std::optional<QString> ticket = m_d->ticketForFile(info.account, info.serviceTicket);
        if (!ticket) {
            logWarning("AccountInfoManager::save the ticket cannot be protected: it is not remembered");
            stored.rememberPassword = false;
            stored.autoLogin = false;
        }
        const QStringList fields = {stored.account, ticket.value_or(QString()),
                                    stored.rememberPassword ? kFlagOn : kFlagOff,
                                    stored.autoLogin ? kFlagOn : kFlagOff};
        writeValue(kInfoSection, entryKey(stored.account), fields.join(kSeparator));
        names.append(stored.account);
    }
    writeValue(kListSection, kListKey, names.join(kSeparator));
    writeValue(kListSection, kLastAccountKey, m_d->currentAccount);
    Q_EMIT sigAccountInfosChanged();
}
