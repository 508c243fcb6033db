#include "uiapplication.h"

#include "viewkitlog.h"

#include <QFont>
#include <QLocale>
#include <QTranslator>

UIApplication::UIApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The layouts ask for the Windows font; this one has the Chinese glyphs
    // and close metrics.
    QFont::insertSubstitution(QStringLiteral("Microsoft Yahei"), QStringLiteral("WenQuanYi Micro Hei"));
    // The program speaks Chinese whatever the desktop's language: Qt's own
    // texts that follow the locale rather than a translation (the file
    // dialog's file types, for one) speak it too. Dates and sizes there keep
    // the desktop's regional format.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installAppTranslator(QStringLiteral(":/i18n/zh-CN/viewkit.qm"), QString());
}

UIApplication::~UIApplication() = default;

QTranslator* UIApplication::installAppTranslator(const QString& file, const QString& dir)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    QString path = file;
    if (!file.startsWith(QLatin1String(":/")))
        path = (dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir) + QLatin1Char('/') + file;

    auto* translator = new QTranslator(app);
    // The exact file: no search delimiters, no suffix added.
    if (!translator->load(path, QString(), QLatin1String(""), QLatin1String(""))) {
        qCInfo(lcViewkit, "translation %s not loaded; texts stay untranslated", qUtf8Printable(path));
        delete translator;
        return nullptr;
    }
    app->installTranslator(translator);
    return translator;
}
