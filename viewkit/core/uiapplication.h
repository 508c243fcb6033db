#pragma once
// The toolkit's application object: QApplication with the toolkit's own
// translation installed and Chinese as its locale.

#include "viewkit_global.h"

#include <QApplication>

class QTranslator;

class VIEWKIT_EXPORT UIApplication : public QApplication {
    Q_OBJECT

public:
    UIApplication(int& argc, char** argv);
    ~UIApplication() override;

    // Installs one translation file: a resource path (":/...") as given,
    // anything else relative to dir, an empty dir meaning the executable's
    // folder. A file that does not load is skipped with a log line and gives
    // null; else the installed translator, owned by the application.
    static QTranslator* installAppTranslator(const QString& file, const QString& dir);
};
