#include "uiapplication.h"

#include "viewkittesthelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QTranslator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

int installedTranslators()
{
    return int(QCoreApplication::instance()->findChildren<QTranslator*>().size());
}

QString hello()
{
    return QCoreApplication::translate("AppTest", "Hello");
}

// Copies a compiled test translation out of the resources.
bool copyResource(const QString& resource, const QString& target)
{
    QFile::remove(target);
    return QFile::copy(resource, target);
}

} // namespace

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.translation)) << c.source;
    EXPECT_EQ(QFont::substitute(QStringLiteral("Microsoft Yahei")).toLower(), QStringLiteral("wenquanyi micro hei"));
}

TEST(UIApplication, TranslatorsResolveRelativeNamesAndSkipMissingFiles)
{
    viewkittest::FixtureDir dir;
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
    QFile::remove(besideExecutable);
    EXPECT_EQ(installedTranslators(), before + 2);
    EXPECT_EQ(hello(), QStringLiteral("Hallo"));

    // A resource path is taken as it is, whatever the folder.
    UIApplication::installAppTranslator(QStringLiteral(":/test-i18n/apptest_a.qm"), QStringLiteral("/nowhere"));
    EXPECT_EQ(hello(), QStringLiteral("Bonjour"));
}
