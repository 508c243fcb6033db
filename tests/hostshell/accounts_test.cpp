// Remembered accounts: round trips through accountinfo.ini with protected
// tickets, hand-written and legacy files, refused names, and tickets that
// cannot be read back.

#include "accountinfomanager.h"
#include "sessiontuning.h"
#include "userdataprotection.h"

#include "pubfunc.h"
#include "unicode.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Asks for the path at each call instead of keeping it, because one test points XDG_DATA_HOME
// elsewhere for a while and needs the file that belongs to the current setting.
std::string accountFile() { return kxplat::wideToUtf8(pubfunc::getAccountInfoFileName()); }

// Keeps the permission bits together with setuid, setgid and sticky, so a comparison with 0600
// also fails if one of those is set. When stat fails the expectation reports it, and the zeroed
// structure yields mode 0.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Compares name, ticket and both flags, the same four values that one entry of the account file
// holds.
bool sameRecord(const AccountInfo& a, const AccountInfo& b)
{
    return a.account == b.account && a.serviceTicket == b.serviceTicket && a.rememberPassword == b.rememberPassword
           && a.autoLogin == b.autoLogin;
}

// Builds the file as text without going through a manager, so nothing is sealed or checked on the
// way. Names in the list are joined by "[Account]". An entry reads user_NAME=NAME, then ticket,
// remember flag and auto-login flag, separated by the same marker.
void writeAccountFile(const std::string& list, const std::string& last, const std::vector<std::string>& entries)
{
    std::string text = "[AccountList]\naccount_list=" + list + "\nlast_account=" + last + "\n[AccountInfo]\n";
    for (const std::string& entry : entries)
        text += entry + "\n";
    writeFile(accountFile(), text);
}

class AccountsTest : public ::testing::Test {
protected:
    // Removes the key along with the account file, so a test begins with no accounts and no key.
    // The results of remove are ignored because a file that does not exist yet is a normal start.
    void SetUp() override
    {
        std::remove(accountFile().c_str());
        std::remove(UserDataProtection::defaultKeyFilePath().c_str());
    }
};

TEST_F(AccountsTest, SavedAccountsComeBackMostRecentFirstWithTheirTicketsProtected)
{
    {
        AccountInfoManager manager;
        int currentChanges = 0;
        QObject::connect(&manager, &AccountInfoManager::sigCurrentAccountChanged, [&] { ++currentChanges; });
        EXPECT_TRUE(manager.accountList().isEmpty());
        EXPECT_TRUE(manager.currentAccountInfo().isEmpty());
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("alice"), QStringLiteral("ST-alice-1"), true, true}));
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("\u5f20\u4e09"), QString(), false, false}));
        // Saving a known name replaces its entry and moves it to the front. Three saves therefore
        // give three signals but only two accounts, and the ticket and flags of this last save are
        // the ones that count.
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("alice"), QStringLiteral("ST-alice-2"), true, false}));
        EXPECT_EQ(currentChanges, 3);
        ASSERT_EQ(manager.accountList().size(), 2);
        EXPECT_EQ(manager.currentAccount(), QStringLiteral("alice"));
    }
    // A second manager has nothing in memory from the first, so the checks on it show what was
    // stored in the file.
    AccountInfoManager reloaded;
    const QList<AccountInfo> accounts = reloaded.accountList();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_TRUE(sameRecord(accounts[0], {QStringLiteral("alice"), QStringLiteral("ST-alice-2"), true, false}));
    EXPECT_TRUE(sameRecord(accounts[1], {QStringLiteral("\u5f20\u4e09"), QString(), false, false}));
    EXPECT_EQ(reloaded.currentAccount(), QStringLiteral("alice"));
    EXPECT_TRUE(sameRecord(reloaded.accountInfo(QStringLiteral("\u5f20\u4e09")), accounts[1]));
    EXPECT_TRUE(reloaded.accountInfo(QStringLiteral("bob")).isEmpty());

    // Protected on disk, private files in a private folder.
    const std::string text = readFile(accountFile());
    // The common start of both tickets is searched for, so this catches the replaced ticket as
    // well as the current one.
    EXPECT_EQ(text.find("ST-alice"), std::string::npos) << text;
    EXPECT_NE(text.find("user_alice=alice[Account]{kxprotect2}"), std::string::npos) << text;
    // The escaped bytes are the UTF-8 form of the second name. The list is written in the same
    // most-recent-first order that accountList returns.
    EXPECT_NE(text.find("account_list=alice[Account]\xe5\xbc\xa0\xe4\xb8\x89"), std::string::npos) << text;
    EXPECT_EQ(modeOf(accountFile()), 0600u);
    const std::string key = UserDataProtection::defaultKeyFilePath();
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(readFile(key).size(), 32u);
    // Cutting the key path at its last slash gives the folder, which must be closed to other users
    // as well as the file in it.
    EXPECT_EQ(modeOf(key.substr(0, key.rfind('/'))), 0700u);

    // Keys match regardless of ASCII case, so "ALICE" is the same entry.
    ASSERT_TRUE(reloaded.saveAccount({QStringLiteral("ALICE"), QStringLiteral("ST-3"), false, false}));
    // Still two accounts: "ALICE" took over the entry of "alice" instead of adding a third, and
    // the spelling of the latest save is the one kept.
    ASSERT_EQ(reloaded.accountList().size(), 2);
    EXPECT_EQ(reloaded.accountList()[0].account, QStringLiteral("ALICE"));

    // Removing the current account leaves none current, told after the save.
    bool savedBeforeSignal = false;
    // The slot reads the file while the signal is being delivered, since a look after
    // removeAccount returns could not tell which came first. The line break at the end of the
    // searched text proves that the removed name is gone from the list.
    QObject::connect(&reloaded, &AccountInfoManager::sigCurrentAccountChanged, [&] {
        const std::string saved = readFile(accountFile());
        savedBeforeSignal = saved.find("account_list=\xe5\xbc\xa0\xe4\xb8\x89\n") != std::string::npos;
    });
    reloaded.removeAccount(QStringLiteral("ALICE"));
    EXPECT_TRUE(savedBeforeSignal);
    // This manager does not choose a successor by itself. The current account stays empty until
    // the file is loaded again.
    EXPECT_TRUE(reloaded.currentAccount().isEmpty());
    ASSERT_EQ(reloaded.accountList().size(), 1);
    // With no current account the first one becomes current at the next load.
    AccountInfoManager afterRemoval;
    EXPECT_EQ(afterRemoval.currentAccount(), QStringLiteral("\u5f20\u4e09"));
    EXPECT_EQ(afterRemoval.accountList().size(), 1);
}

// Loading takes an entry only if it has exactly four fields. A listed name without an entry, or
// with three or five fields, is skipped without affecting its neighbours.
TEST_F(AccountsTest, HandWrittenAndLegacyFilesLoadAsTheirEntriesSay)
{
    // Five names are listed: "short" has three fields, "long" has five and "ghost" has no entry,
    // which leaves "a" and "legacy". The last account is empty, so the first one loaded becomes
    // current.
    writeAccountFile("a[Account]short[Account]long[Account]ghost[Account]legacy", "",
                     {"user_a=a[Account]t[Account]1[Account]0", "user_short=short[Account]t[Account]1",
                      "user_long=long[Account]t[Account]1[Account]0[Account]x",
                      "user_legacy=legacy[Account]TGT-clear-9[Account]1[Account]1"});
    {
        AccountInfoManager manager;
        const QList<AccountInfo> accounts = manager.accountList();
        ASSERT_EQ(accounts.size(), 2);
        EXPECT_TRUE(sameRecord(accounts[0], {QStringLiteral("a"), QStringLiteral("t"), true, false}));
        // A ticket written without protection still logs in...
        EXPECT_TRUE(sameRecord(accounts[1], {QStringLiteral("legacy"), QStringLiteral("TGT-clear-9"), true, true}));
        EXPECT_EQ(manager.currentAccount(), QStringLiteral("a"));
        // Changing the current account leads to the file being written again, at the latest by the
        // end of this scope. That write is what seals the clear ticket, although the account
        // itself was not saved.
        manager.setCurrentAccount(QStringLiteral("legacy"));
    }
    // ...and is stored sealed for its account once the file is saved.
    const std::string text = readFile(accountFile());
    EXPECT_EQ(text.find("TGT-clear-9"), std::string::npos) << text;
    EXPECT_NE(text.find("user_legacy=legacy[Account]{kxprotect2}"), std::string::npos) << text;
    // The rewritten list holds just the two accounts that loaded. Names that were skipped at load
    // are not carried over.
    EXPECT_NE(text.find("account_list=a[Account]legacy\n"), std::string::npos) << text;
    AccountInfoManager reloaded;
    EXPECT_EQ(reloaded.currentAccountInfo().serviceTicket, QStringLiteral("TGT-clear-9"));
}

TEST_F(AccountsTest, NamesThatWouldBreakTheFileAreRefused)
{
    AccountInfoManager manager;
    ASSERT_TRUE(manager.saveAccount({QStringLiteral("victim"), QStringLiteral("ST-v"), true, true}));
    // The bytes before the refused saves are kept, so the later comparison shows that a refusal
    // writes nothing at all, not merely that the account is missing.
    const std::string before = readFile(accountFile());
    // The names contain what gives the file its structure: the field separator, the equals sign,
    // section brackets and line breaks. With "a\nuser_victim=victim" a second user_victim line
    // would appear. Outer spaces, quotes, control characters and the empty name are refused too.
    for (const QString& name :
         {QStringLiteral("x[Account]victim"), QStringLiteral("victim[Account]"), QStringLiteral("a=b"),
          QStringLiteral("[AccountInfo]"), QStringLiteral("a]"), QStringLiteral("a\nuser_victim=victim"),
          QStringLiteral("a\rb"), QStringLiteral("victim "), QStringLiteral(" victim"), QStringLiteral("\"victim\""),
          QString(), QStringLiteral("tab\tname"), QStringLiteral("nul") + QChar(0)}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(manager.saveAccount({name, QStringLiteral("ST-evil"), true, true}));
    }
    EXPECT_EQ(readFile(accountFile()), before);
    // Loads the file anew to show that the one good account still has its own ticket and flags
    // after the refusals.
    AccountInfoManager reloaded;
    ASSERT_EQ(reloaded.accountList().size(), 1);
    EXPECT_TRUE(sameRecord(reloaded.accountList()[0], {QStringLiteral("victim"), QStringLiteral("ST-v"), true, true}));
}

// The ticket field of one entry of the account file, and the file with
// that field replaced.
std::string ticketField(const std::string& text, const std::string& name)
{
    // The name occurs twice at the start of an entry, as key and as first field. From
    // "user_bob=bob[Account]T[Account]1[Account]1" the function returns "T", the text up to the
    // next separator.
    const std::string head = "user_" + name + "=" + name + "[Account]";
    const size_t from = text.find(head);
    // An EXPECT is used because the ASSERT macros of GoogleTest need a function that returns void.
    EXPECT_NE(from, std::string::npos) << text;
    const size_t start = from + head.size();
    return text.substr(start, text.find("[Account]", start) - start);
}

// A sealed ticket opens only unchanged and only in the entry of the account
// it was sealed for; a clear ticket of an earlier version opens unless it
// looks like a marker; whatever does not open leaves the account without
// ticket and flags.
TEST_F(AccountsTest, ASealedTicketOpensOnlyUnchangedInItsOwnAccountsEntry)
{
    {
        // Both tickets are sealed by one manager under the same key, so when a swapped ticket
        // fails to open, the account is the only thing that differs.
        AccountInfoManager manager;
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("alice"), QStringLiteral("ST-alice"), true, true}));
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("bob"), QStringLiteral("ST-bob"), true, true}));
    }
    const std::string stored = readFile(accountFile());
    const std::string alice = ticketField(stored, "alice");
    const std::string bob = ticketField(stored, "bob");
    ASSERT_EQ(alice.rfind("{kxprotect2}", 0), 0u) << alice;
    // 12 is the length of "{kxprotect2}", so this is the sealed text alone, ready to be put behind
    // other markers.
    const std::string sealedPart = alice.substr(12);
    std::string flipped = alice;
    // Index 20 lies behind the 12 characters of the marker, so the change hits the sealed text.
    // Choosing between 'A' and 'B' makes sure the character really changes.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string aliceField;
        std::string bobField;
        const char* aliceTicket;  // what alice's entry opens to; "" none
        const char* bobTicket;
    };
    // A field that resembles a marker but is not the exact one must give no ticket, instead of
    // being passed on as a clear ticket. The row with the clear ticket has to stay last, because
    // the block after the loop works on the file it leaves.
    const std::vector<Case> cases = {
        {"as stored", alice, bob, "ST-alice", "ST-bob"},
        {"swapped", bob, alice, "", ""},
        {"copied into the other entry", alice, alice, "ST-alice", ""},
        {"one character changed", flipped, bob, "", "ST-bob"},
        {"truncated", alice.substr(0, alice.size() - 4), bob, "", "ST-bob"},
        {"marker without its closing brace", "{kxprotect2" + sealedPart, bob, "", "ST-bob"},
        {"marker without its opening brace", alice.substr(1), bob, "", "ST-bob"},
        {"marker in capitals", "{KXPROTECT2}" + sealedPart, bob, "", "ST-bob"},
        {"sealed without its account by an earlier version", "{kxprotect1}" + sealedPart, bob, "", "ST-bob"},
        {"a clear ticket of an earlier version", "TGT-clear-9", bob, "TGT-clear-9", "ST-bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are stored as 1 in each row. When they come back false, the load has cleared
        // them together with the ticket it could not open.
        writeAccountFile("alice[Account]bob", "alice",
                         {"user_alice=alice[Account]" + c.aliceField + "[Account]1[Account]1",
                          "user_bob=bob[Account]" + c.bobField + "[Account]1[Account]1"});
        AccountInfoManager manager;
        for (const auto& [name, ticket] : {std::pair{"alice", c.aliceTicket}, std::pair{"bob", c.bobTicket}}) {
            // An empty expected ticket stands for "does not open", and the same value then serves
            // as the expected state of both flags.
            const bool opens = *ticket != '\0';
            EXPECT_TRUE(sameRecord(manager.accountInfo(QString::fromLatin1(name)),
                                   {QString::fromLatin1(name), QString::fromLatin1(ticket), opens, opens}))
                << name;
        }
    }

    // The clear ticket is sealed for its account at the next save.
    {
        AccountInfoManager manager;
        // The last row named alice as current, so choosing bob is a real change and leads to a
        // save. Alice's clear ticket is sealed by it although her account was not touched.
        manager.setCurrentAccount(QStringLiteral("bob"));
    }
    const std::string resealed = ticketField(readFile(accountFile()), "alice");
    EXPECT_EQ(resealed.rfind("{kxprotect2}", 0), 0u) << resealed;
    EXPECT_TRUE(sameRecord(AccountInfoManager().accountInfo(QStringLiteral("alice")),
                           {QStringLiteral("alice"), QStringLiteral("TGT-clear-9"), true, true}));
}

// With neither "remember password" nor "auto login", no ticket is kept: none
// is written, and one that an earlier version wrote is not taken.
TEST_F(AccountsTest, AnAccountThatDoesNotRememberItsTicketKeepsNone)
{
    {
        AccountInfoManager manager;
        ASSERT_TRUE(manager.saveAccount({QStringLiteral("dora"), QStringLiteral("ST-dora"), false, false}));
        EXPECT_TRUE(manager.accountInfo(QStringLiteral("dora")).serviceTicket.isEmpty());
    }
    // The ticket field is empty but its separators remain, so the entry still has the four fields
    // that loading requires.
    EXPECT_NE(readFile(accountFile()).find("user_dora=dora[Account][Account]0[Account]0\n"), std::string::npos)
        << readFile(accountFile());

    // Here the file does contain a clear ticket, but both flags are 0. Loading must drop the
    // ticket, while the account itself stays and is current.
    writeAccountFile("dora", "dora", {"user_dora=dora[Account]TGT-clear-9[Account]0[Account]0"});
    AccountInfoManager manager;
    EXPECT_TRUE(sameRecord(manager.currentAccountInfo(), {QStringLiteral("dora"), QString(), false, false}));

    // A ticket longer than any the platform gives is not remembered; the
    // longest kept comes back, also in characters of three UTF-8 bytes.
    const int longest = session::tuning::kMaxServiceTicketBytes;
    // The bound counts UTF-8 bytes, not characters. The chosen character takes three bytes and 'x'
    // takes one: with a bound of 100 this would be 33 wide characters and one 'x', exactly 100
    // bytes.
    const QString longTicket = QString(longest / 3, QChar(0x4e2d)) + QString(longest % 3, QLatin1Char('x'));
    ASSERT_EQ(longTicket.toUtf8().size(), longest);
    // One byte over the bound is no failure of the save: it returns true and keeps the account,
    // but without ticket and with both flags cleared.
    ASSERT_TRUE(manager.saveAccount({QStringLiteral("erin"), longTicket + QLatin1Char('x'), true, true}));
    EXPECT_TRUE(sameRecord(manager.accountInfo(QStringLiteral("erin")), {QStringLiteral("erin"), QString(), false, false}));
    ASSERT_TRUE(manager.saveAccount({QStringLiteral("fred"), longTicket, true, true}));
    EXPECT_TRUE(sameRecord(AccountInfoManager().accountInfo(QStringLiteral("fred")),
                           {QStringLiteral("fred"), longTicket, true, true}));
}

// A ticket protected for someone else, one changed on disk, or a key that is
// not this user's private key: the account stays, without its ticket.
TEST_F(AccountsTest, TicketsThatCannotBeReadBackAreNoTickets)
{
    const AccountInfo remembered{QStringLiteral("carol"), QStringLiteral("ST-carol"), true, true};
    const AccountInfo withoutTicket{QStringLiteral("carol"), QString(), false, false};
    std::string otherUsersFile;
    {
        // The other user lives in a folder of its own for this scope, with its own key and account
        // file. Only the text of that file is carried out of the scope.
        testsupport::TempDir otherHome;
        testsupport::ScopedEnv otherData("XDG_DATA_HOME", otherHome.path());
        AccountInfoManager other;
        ASSERT_TRUE(other.saveAccount(remembered));
        otherUsersFile = readFile(accountFile());
    }
    AccountInfoManager mine;  // makes this user's own key
    // This save makes sure that a usable key exists here. The copied ticket then fails because the
    // key is a different one, not because there is none.
    ASSERT_TRUE(mine.saveAccount({QStringLiteral("dave"), QStringLiteral("ST-dave"), true, false}));
    writeFile(accountFile(), otherUsersFile);
    {
        AccountInfoManager copied;
        ASSERT_EQ(copied.accountList().size(), 1);
        EXPECT_TRUE(sameRecord(copied.accountList()[0], withoutTicket));
    }

    std::string changed = otherUsersFile;
    const size_t marker = changed.find("{kxprotect2}");
    ASSERT_NE(marker, std::string::npos);
    // The two characters go in directly behind the 12-character marker, so the marker itself stays
    // intact and the text after it is what has changed.
    writeFile(accountFile(), changed.insert(marker + 12, "!!"));
    {
        AccountInfoManager garbled;
        ASSERT_EQ(garbled.accountList().size(), 1);
        EXPECT_TRUE(sameRecord(garbled.accountList()[0], withoutTicket));
    }

    // A key file others may read is not used, and no ticket is then stored
    // in the clear.
    std::remove(accountFile().c_str());
    const std::string key = UserDataProtection::defaultKeyFilePath();
    {
        // The ticket is sealed with this user's own key this time. The file mode set next is then
        // the only thing that can keep it from opening.
        AccountInfoManager manager;
        ASSERT_TRUE(manager.saveAccount(remembered));
    }
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    {
        AccountInfoManager exposed;
        ASSERT_EQ(exposed.accountList().size(), 1);
        EXPECT_TRUE(sameRecord(exposed.accountList()[0], withoutTicket));
        // Saving succeeds even though nothing can be sealed. The ticket stays usable in this
        // manager, while the file receives an empty field and cleared flags, as the checks after
        // this block show.
        ASSERT_TRUE(exposed.saveAccount(remembered));
        EXPECT_TRUE(sameRecord(exposed.accountInfo(QStringLiteral("carol")), remembered));  // kept in memory
    }
    EXPECT_EQ(readFile(accountFile()).find("ST-carol"), std::string::npos);
    EXPECT_NE(readFile(accountFile()).find("user_carol=carol[Account][Account]0[Account]0"), std::string::npos);

    // A key file of another user.
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    // Giving a file away needs root, so this part runs only with effective user 0 and when chown
    // works. The mode was set back to 0600 first, which leaves the owner as the only difference.
    if (::geteuid() == 0 && ::chown(key.c_str(), 65534, 65534) == 0) {
        AccountInfoManager foreign;
        ASSERT_EQ(foreign.accountList().size(), 1);
        EXPECT_TRUE(sameRecord(foreign.accountList()[0], withoutTicket));
        UserDataProtection protection;
        EXPECT_FALSE(protection.protect("x", "carol").has_value());
    }
}

// Sealing binds data to a key file and to an owner text. Opening needs the same three things
// unchanged: key, owner and sealed bytes. A failure is an empty optional, which keeps it distinct
// from data that is itself empty.
TEST(UserDataProtectionTest, SealedBytesOpenOnlyUnchangedUnderTheirOwnKeyAndForWhatTheyWereSealedFor)
{
    testsupport::TempDir folder;
    const UserDataProtection mine(folder.file("keys/mine.key"));
    const UserDataProtection other(folder.file("keys/other.key"));
    const QByteArray owner = "alice";
    // 60 bytes is more than the 40 that sealing adds, so the length alone is no reason for the
    // refusal.
    EXPECT_FALSE(mine.unprotect(QByteArray(60, 'x'), owner).has_value());  // no key yet, and none is made for reading
    EXPECT_NE(::access(folder.file("keys/mine.key").c_str(), F_OK), 0);
    // The empty array checks that nothing at all can be sealed and opened again, and the 5000
    // bytes of 0xFF that the data need not be text.
    for (const QByteArray& data : {QByteArray(), QByteArray("ST-1"), QByteArray(5000, '\xff')}) {
        const auto sealed = mine.protect(data, owner);
        ASSERT_TRUE(sealed.has_value());
        // Sealing adds a fixed 40 bytes whatever the length: 0 becomes 40, 4 becomes 44 and 5000
        // becomes 5040.
        EXPECT_EQ(sealed->size(), data.size() + 40);
        EXPECT_NE(*sealed, *mine.protect(data, owner));  // a fresh nonce each time
        EXPECT_EQ(mine.unprotect(*sealed, owner), data);
        EXPECT_FALSE(other.unprotect(*sealed, owner).has_value());
        // The owner is compared exactly, including case, unlike account names in the list. An
        // empty owner does not act as a wildcard.
        for (const QByteArray& notTheOwner : {QByteArray("bob"), QByteArray("alicE"), QByteArray()})
            EXPECT_FALSE(mine.unprotect(*sealed, notTheOwner).has_value()) << notTheOwner.constData();
        // First byte, byte 24 and last byte all exist even for empty data, whose sealed form has
        // 40 bytes. Flipping one bit guarantees a different byte.
        for (const qsizetype at : {qsizetype(0), qsizetype(24), sealed->size() - 1}) {
            QByteArray changed = *sealed;
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            EXPECT_FALSE(mine.unprotect(changed, owner).has_value()) << at;
        }
        // 39 bytes is one less than the shortest sealed form, so there is not even room for empty
        // data.
        EXPECT_FALSE(mine.unprotect(sealed->left(39), owner).has_value());
    }
    // One byte short of the 32 a key has. The file gets mode 0600 as well, so the length is what
    // makes it unusable.
    writeFile(folder.file("keys/short.key"), std::string(31, 'k'));
    ::chmod(folder.file("keys/short.key").c_str(), 0600);
    EXPECT_FALSE(UserDataProtection(folder.file("keys/short.key")).protect("x", owner).has_value());
    // The link leads to a key that worked above, so the refusal is due to the link itself and not
    // to what it points to.
    ASSERT_EQ(::symlink(folder.file("keys/mine.key").c_str(), folder.file("keys/link.key").c_str()), 0);
    EXPECT_FALSE(UserDataProtection(folder.file("keys/link.key")).protect("x", owner).has_value());
}

} // namespace
