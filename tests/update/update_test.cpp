// The version rules, version.ini and the forced-update window, in process on
// Qt's offscreen platform.
#include "versioninfo.h"
#include "versioninfotipwindow.h"

#include "tempdir.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// version.ini lies beside this test program, whose folder is writable.
std::string versionIni()
{
    // One path for the whole program, so tests that touch the file must not run at the same time.
    return testsupport::testBinDir() + "/version.ini";
}

// Removes the file on both sides of each test: before, in case an aborted run left one behind, and
// after, so that nothing carries over. Removing a missing file merely fails, and the result is
// ignored.
class VersionFileTest : public ::testing::Test {
protected:
    void SetUp() override { std::remove(versionIni().c_str()); }
    void TearDown() override { std::remove(versionIni().c_str()); }
};

VersionInfo offer(const QString& code, const QString& url, const QString& description, bool force)
{
    VersionInfo info;
    info.current_version_code = QStringLiteral("1.1.1.0");
    info.new_version_code = code;
    info.new_version_url = url;
    info.new_version_description = description;
    info.new_version_force = force;
    return info;
}

// Receives what the window hands to the desktop's URL opener.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, and cleared by the test before each case.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name given as a string, so renaming it would break
    // the lookup without a compile error.
    void openUrl(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(VersionRule, FirstUnequalPartDecides)
{
    struct Case {
        const char* offered;
        bool newer;
    };
    const Case cases[] = {
        {"1.1.1.1", true},   {"1.1.2.0", true},    {"2.0.0.0", true},    {"1.1.1.10", true},
        {"01.1.1.1", true},  {"1.1.1.0", false},   {"1.0.2.0", false},   {"1.0.9.9", false},
        {"0.9.9.9", false},  {"1.2", false},       {"1.1.1.1.1", false}, {"1.1.1.x", false},
        {"1.1..1", false},   {"", false},          {"1.1.1.-1", false},  {"1.1.1. 1", false},
        {"99999999999999999999.0.0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QStringLiteral("1.1.1.0"), QString::fromLatin1(c.offered)), c.newer) << c.offered;
    // A current version that cannot be parsed makes no offer newer, even a well-formed one.
    EXPECT_FALSE(isNewerVersion(QStringLiteral("a.b.c.d"), QStringLiteral("1.1.1.1")));
}

TEST_F(VersionFileTest, ReadsAndWritesTheVersionSection)
{
    // No file exists yet, so the default comes back.
    EXPECT_EQ(readVersionValue(QStringLiteral("new_version_code"), QStringLiteral("none")), QStringLiteral("none"));
    ASSERT_TRUE(writeVersionValue(QStringLiteral("new_version_description"), QString::fromUtf8("修复|新功能")));
    ASSERT_TRUE(writeVersionValue(QStringLiteral("new_version_url"), QString()));
    // Keys are found regardless of case.
    EXPECT_EQ(readVersionValue(QStringLiteral("NEW_VERSION_DESCRIPTION"), QString()), QString::fromUtf8("修复|新功能"));
    // An empty value reads like a missing one and gives the default, although the key is in the
    // file.
    EXPECT_EQ(readVersionValue(QStringLiteral("new_version_url"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    ASSERT_TRUE(writeVersionValue(QStringLiteral("long"), QString(2000, QLatin1Char('v'))));
    // Reading stops at 511 characters. The file itself keeps all 2000, as the comparison of its
    // contents below shows.
    EXPECT_EQ(readVersionValue(QStringLiteral("long"), QString()).size(), 511);

    saveVersionInfo(offer(QStringLiteral("1.2.0.0"), QStringLiteral("https://a.invalid/s"), QStringLiteral("x|y"), true));
    EXPECT_TRUE(hasNewerVersion());
    const VersionInfo copy = currentVersionInfo();
    EXPECT_EQ(copy.new_version_code, QStringLiteral("1.2.0.0"));
    EXPECT_TRUE(copy.new_version_force);
    // Keys that existed stay where they were; the others follow in the order written.
    EXPECT_EQ(testsupport::readFile(versionIni()), "[Version]\n"
                                                   "new_version_description=x|y\n"
                                                   "new_version_url=https://a.invalid/s\n"
                                                   "long=" + std::string(2000, 'v') + "\n"
                                                   "current_version_code=1.1.1.0\n"
                                                   "new_version_code=1.2.0.0\n"
                                                   "new_version_force=1\n");
}

// The bytes this process has written through write(2) so far.
long long bytesWrittenByProcess()
{
    // Linux counts in "wchar" the bytes passed to write calls, whether or not they reach the disk.
    const std::string io = testsupport::readFile("/proc/self/io");
    const size_t at = io.find("wchar: ");
    // The 7 skips "wchar: " itself, and stoll() stops at the end of the line. Without the entry
    // the result is -1, which the caller's ASSERT_GE catches.
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// An offer's description as the platform sends it, with line breaks: the
// file holds its lines joined by "|", and the window shows them as lines.
TEST_F(VersionFileTest, ADescriptionWithLineBreaksIsKeptWithItsLines)
{
    // Holds each kind of line end. A "\r\n" pair must become one bar, not two, a bar already in
    // the text stays, and the final "\r" leaves a bar at the end.
    saveVersionInfo(offer(QStringLiteral("1.2.0.0"), QStringLiteral("https://a.invalid/s"),
                          QString::fromUtf8("修复崩溃\n更快\r\n更稳|更好\r"), true));
    const std::string file = testsupport::readFile(versionIni());
    EXPECT_NE(file.find("new_version_description=" + std::string("修复崩溃|更快|更稳|更好|") + "\n"), std::string::npos)
        << file;
    EXPECT_EQ(currentVersionInfo().new_version_description, QString::fromUtf8("修复崩溃|更快|更稳|更好|"));
    VersionInfoTipWindow window;
    window.refreshVersionInfo();
    // The window turns each bar into a line break, so the bar at the end becomes an empty last
    // line.
    EXPECT_EQ(window.findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))->toPlainText(),
              QString::fromUtf8("修复崩溃\n更快\n更稳\n更好\n"));
}

TEST_F(VersionFileTest, TheRecordIsWrittenWithOneRewriteAndAFailedWriteIsLogged)
{
    const long long before = bytesWrittenByProcess();
    ASSERT_GE(before, 0);
    saveVersionInfo(offer(QStringLiteral("1.2.0.0"), QStringLiteral("https://a.invalid/s"), QStringLiteral("x|y"), true));
    // Taken before the file is read for its size, so the difference covers just the save.
    const long long written = bytesWrittenByProcess() - before;
    const long long fileSize = static_cast<long long>(testsupport::readFile(versionIni()).size());
    // Leaves room for one full write and some smaller ones besides, but not for two writes of the
    // whole file, as a rewrite for each key would add up to.
    EXPECT_LT(written, 2 * fileSize) << "wrote " << written << " bytes for a file of " << fileSize;

    // A folder in the file's place: nothing can be written, and the log says so.
    std::remove(versionIni().c_str());
    // A folder cannot be opened for writing even by root, whom a read-only file would not stop.
    ASSERT_EQ(::mkdir(versionIni().c_str(), 0700), 0);
    // XDG_DATA_HOME has to be set for this program, as its value goes straight into a std::string.
    const std::string log = std::string(std::getenv("XDG_DATA_HOME")) + "/kx/zolive/log/update_test.log";
    // Remembers where the log ends now, so that a message from an earlier save cannot satisfy the
    // search.
    const size_t logStart = testsupport::readFile(log).size();
    saveVersionInfo(offer(QStringLiteral("1.3.0.0"), QString(), QString(), false));
    // The record in memory takes the new version even though the file could not be written.
    EXPECT_EQ(currentVersionInfo().new_version_code, QStringLiteral("1.3.0.0"));
    EXPECT_NE(testsupport::readFile(log).substr(logStart).find(":info saveVersionInfo cannot write version.ini, path = " +
                                                                versionIni()),
              std::string::npos)
        << testsupport::readFile(log);
    ::rmdir(versionIni().c_str());
}

TEST_F(VersionFileTest, TipWindowLayoutAndTexts)
{
    saveVersionInfo(offer(QStringLiteral("1.1.1.1"), QStringLiteral("https://a.invalid/s"), QStringLiteral("first|second|"),
                          true));
    VersionInfoTipWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("update tips"));
    EXPECT_EQ(window.size(), QSize(410, 280));
    // Equal smallest and largest sizes keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Child {
        const char* name;
        QRect geometry;
    };
    // The positions are absolute and fit the fixed 410 by 280: the button, for one, ends at 390
    // and 270. The two separators lie on adjoining rows, dark above light, and make an engraved
    // line.
    const Child children[] = {
        {"iconLabel", {10, 20, 96, 96}},       {"desertedLabel", {120, 20, 260, 14}},
        {"versionLabel", {120, 38, 260, 14}},  {"updateLabel", {120, 62, 260, 14}},
        {"descriptionEdit", {120, 82, 260, 134}}, {"darkSeparator", {12, 235, 386, 1}},
        {"lightSeparator", {12, 236, 386, 1}}, {"downloadButton", {310, 244, 80, 26}},
    };
    for (const Child& c : children) {
        const auto* child = window.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(child->geometry(), c.geometry) << c.name;
    }
    const auto* icon = window.findChild<QLabel*>(QStringLiteral("iconLabel"));
    EXPECT_EQ(icon->pixmap().size(), QSize(96, 96));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("desertedLabel"))->text(),
              QStringLiteral("current version is deserted"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("updateLabel"))->text(), QStringLiteral("update:"));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("downloadButton"))->text(), QStringLiteral("download"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("darkSeparator"))->palette().color(QPalette::Window),
              QColor(160, 160, 160));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("lightSeparator"))->palette().color(QPalette::Window),
              QColor(Qt::white));

    auto* version = window.findChild<QLabel*>(QStringLiteral("versionLabel"));
    auto* description = window.findChild<QTextEdit*>(QStringLiteral("descriptionEdit"));
    // The constructor does not read the saved offer; its version appears only after
    // refreshVersionInfo().
    EXPECT_EQ(version->text(), QStringLiteral("new version:null"));
    window.refreshVersionInfo();
    EXPECT_EQ(version->text(), QStringLiteral("new version:1.1.1.1"));
    // "first|second|" keeps its empty last piece: three lines.
    EXPECT_EQ(description->toPlainText(), QStringLiteral("first\nsecond\n"));
    // Counts the paragraphs themselves, so the empty one at the end is seen as well.
    EXPECT_EQ(description->document()->blockCount(), 3);
    EXPECT_TRUE(description->isReadOnly());
    EXPECT_EQ(description->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(VersionFileTest, TipWindowIsTranslated)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromStdString(testsupport::productBinDir() + "/language/zh-CN.qm")));
    // Installed before the window is built, so texts set by the constructor and by the refresh
    // both find their translation.
    QCoreApplication::installTranslator(&translator);
    saveVersionInfo(offer(QStringLiteral("1.1.1.1"), QString(), QString(), true));
    VersionInfoTipWindow window;
    window.refreshVersionInfo();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("更新提示"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("versionLabel"))->text(), QString::fromUtf8("新版本：1.1.1.1"));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("downloadButton"))->text(), QString::fromUtf8("下载"));
    // Must come before the translator goes out of scope, and keeps later tests in English.
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(VersionFileTest, DownloadOpensOnlyWebAddressesAndCloses)
{
    UrlCatcher catcher;
    // The schemes that must be refused are caught too, so that a wrongly opened address would be
    // recorded here instead of starting a program on the desktop.
    const char* schemes[] = {"https", "http", "file", "velvane", "ftp"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "openUrl");

    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://download.example.invalid/velvane-setup", true},
        {"http://download.example.invalid/velvane-setup", true},
        {"HTTPS://download.example.invalid/x", true},
        {"file:///etc/passwd", false},
        {"velvane://run?cmd=x", false},
        {"ftp://download.example.invalid/x", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        catcher.opened.clear();
        saveVersionInfo(offer(QStringLiteral("1.1.1.1"), QString::fromLatin1(c.url), QString(), true));
        VersionInfoTipWindow window;
        window.show();
        // click() runs the connected slots before it returns, so the outcome can be checked on the
        // next line.
        window.findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
        EXPECT_FALSE(window.isVisible()) << c.url;  // closes either way
        // An ASSERT, because front() below needs an element in the list.
        ASSERT_EQ(catcher.opened.size(), c.opened ? 1 : 0) << c.url;
        if (c.opened) {
            // QUrl turns the scheme to lower case while parsing, so the address in capitals
            // reaches the "https" handler and compares equal here.
            EXPECT_EQ(catcher.opened.front(), QUrl(QString::fromLatin1(c.url)));
        }
    }
    // The catcher is a local object, so the handlers pointing at it are removed before it goes.
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

#include "update_test.moc"
