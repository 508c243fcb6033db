/*
 * Decides by attribute name whether a value is translated, using one name list shared by the whole
 * process that fills itself on first use.
 */
#include "propertytranslationhelper.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
QStringList& translatedNames()
{
    static QStringList names;
    return names;
}
} // namespace

void PropertyTranslationHelper::init()
{
    QStringList& names = translatedNames();
    if (!names.isEmpty())
        return;
    names << QStringLiteral("text") << QStringLiteral("adjustText") << QStringLiteral("toolTip")
          << QStringLiteral("title") << QStringLiteral("plainText") << QStringLiteral("html")
          << QStringLiteral("windowTitle") << QStringLiteral("placeholderText")
          << QStringLiteral("windowTitleText");
}

void PropertyTranslationHelper::addTranslationTag(const QString& name)
{
    // The defaults must go in first: init() fills only an empty list, so a name appended before it
    // would keep them out for good.
    init();
    translatedNames().append(name);
}

QString PropertyTranslationHelper::translationText(const QString& name, const QString& value)
{
    init();
    if (!translatedNames().contains(name))
        return value;
    // Every library's translation file carries its layout texts under "QObject".
    return QCoreApplication::translate("QObject", value.toStdString().c_str());
}
