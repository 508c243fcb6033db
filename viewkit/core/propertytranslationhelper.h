#pragma once
// The attribute names whose values are user-visible text: the layout builder
// passes those through the translator in the context "QObject".

#include "viewkit_global.h"

#include <QString>

class VIEWKIT_EXPORT PropertyTranslationHelper {
public:
    static void init();
    static void addTranslationTag(const QString& name);
    // The translated value when name is a text attribute, else the value.
    static QString translationText(const QString& name, const QString& value);
};
