/*
 * Checks which texts, fonts and file type names the running application gives once its translators
 * are in place. The tests call Qt's own lookup and compare the strings, so they cover the
 * translation files as well as their loading. Translators stay installed after a test, which is
 * why their number is compared with a count taken beforehand.
 */
#include "uiapplication.h"

#include "viewkittesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QFont>
#include <QLocale>
#include <QMap>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Counts the translators that are children of the application object; one with another parent
// would not be seen.
int installedTranslators()
{
    return int(QCoreApplication::instance()->findChildren<QTranslator*>().size());
}

QString hello()
{
    // Gives "Hello" itself as long as no installed translator knows the text.
    return QCoreApplication::translate("AppTest", "Hello");
}

// Copies a compiled test translation out of the resources.
bool copyResource(const QString& resource, const QString& target)
{
    // QFile::copy() does not overwrite, so a file left at the target would make it fail.
    QFile::remove(target);
    return QFile::copy(resource, target);
}

// The file dialog's "type" column for each entry of a folder.
QMap<QString, QString> fileTypes(const QString& folder)
{
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(folder);
    QEventLoop loop;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a bound, not a pace
    // The model reads folders in the background, so the loop runs only while there are no rows
    // yet.
    if (model.rowCount(root) == 0)
        loop.exec();
    QMap<QString, QString> types;
    // Column 0 holds the name and column 2 the type.
    for (int row = 0; row < model.rowCount(root); ++row)
        types.insert(model.index(row, 0, root).data().toString(), model.index(row, 2, root).data().toString());
    return types;
}

} // namespace

// Nothing is installed in the test itself: the translation has to be there already.
TEST(UIApplication, InstallsTheToolkitTranslation)
{
    struct Case {
        const char* context;
        const char* source;
        const char* translation;
    };
    const Case cases[] = {
        {"QObject", "Copy", "复制"},           {"QObject", "Cut", "剪切"},
        {"QObject", "Paste", "粘贴"},          {"QObject", "Select all", "全选"},
        {"UILoadingControl", "loading...", "加载中..."},
        {"UITitlebar", "Close", "关闭"},       {"UITitlebar", "Maximize", "最大化"},
        {"UITitlebar", "Minimize", "最小化"},  {"UITitlebar", "Restore", "还原"},
        {"QAbstractFileIconProvider", "Drive", "驱动器"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.translation)) << c.source;
    EXPECT_EQ(QFont::substitute(QStringLiteral("Microsoft Yahei")).toLower(), QStringLiteral("wenquanyi micro hei"));
}

TEST(UIApplication, TranslatorsResolveRelativeNamesAndSkipMissingFiles)
{
    viewkittest::FixtureDir dir;
    // The process id keeps test runs at the same time from using one file beside the executable.
    const QString name = QStringLiteral("viewkit_apptest_%1.qm").arg(getpid());
    ASSERT_TRUE(copyResource(QStringLiteral(":/test-i18n/apptest_a.qm"), dir.path(name)));
    const int before = installedTranslators();

    UIApplication::installAppTranslator(QStringLiteral(":/no/such.qm"), QString());
    UIApplication::installAppTranslator(name, QString());  // not next to the executable
    EXPECT_EQ(installedTranslators(), before);
    EXPECT_EQ(hello(), QStringLiteral("Hello"));

    UIApplication::installAppTranslator(name, dir.path(QString()));
    EXPECT_EQ(installedTranslators(), before + 1);
    EXPECT_EQ(hello(), QStringLiteral("Bonjour"));

    // An empty folder means the executable's own; the last installed is asked first.
    const QString besideExecutable = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    ASSERT_TRUE(copyResource(QStringLiteral(":/test-i18n/apptest_b.qm"), besideExecutable));
    UIApplication::installAppTranslator(name, QString());
    // The translator has been loaded by now, so the file can go before the checks and is not left
    // beside the executable.
    QFile::remove(besideExecutable);
    EXPECT_EQ(installedTranslators(), before + 2);
    EXPECT_EQ(hello(), QStringLiteral("Hallo"));

    // A resource path is taken as it is, whatever the folder.
    UIApplication::installAppTranslator(QStringLiteral(":/test-i18n/apptest_a.qm"), QStringLiteral("/nowhere"));
    // The same text as after the first installation, but only because this translator now comes
    // before the one that says "Hallo".
    EXPECT_EQ(hello(), QStringLiteral("Bonjour"));
}

TEST(UIApplication, FileDialogTypesAreChineseWhateverTheDesktopLanguage)
{
    // The test runs with LC_ALL=C.UTF-8, as on a desktop in English.
    EXPECT_EQ(QLocale().name().toStdString(), "zh_CN");

    viewkittest::FixtureDir dir;
    dir.save(QStringLiteral("picture.png"), viewkittest::filledImage(2, 2, Qt::red));
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("folder")));
    const QMap<QString, QString> types = fileTypes(dir.path(QString()));
    // Compared as std::string, which the test framework prints as readable text on a failure.
    EXPECT_EQ(types.value(QStringLiteral("folder")).toStdString(), "文件夹");
    EXPECT_EQ(types.value(QStringLiteral("picture.png")).toStdString(), "PNG 图像");
}
