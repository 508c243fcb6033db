#pragma once
// The update gate: at every start it records the program's version in
// version.ini, then either shows the forced-update window (a newer version
// is offered and forced) or loads the application library and runs the
// whole application inside its mainEntry.

#include "update_global.h"

#include <QObject>
#include <QPointer>

class VersionInfoTipWindow;

class UPDATE_EXPORT UpdateEntry : public QObject {
    Q_OBJECT

public:
    // The version the program carries.
    static constexpr const char* kCurrentVersion = "1.1.1.0";
    // Exit codes of start().
    static constexpr int kExitOk = 0;
    static constexpr int kExitApplicationMissing = 1;
    // The application refused to start (what stands at its single-instance
    // lock's place is no file): the one result of mainEntry passed on.
    static constexpr int kExitApplicationRefused = 2;

    explicit UpdateEntry(QObject* parent = nullptr);
    ~UpdateEntry() override;

    // The gate. Returns kExitOk, kExitApplicationMissing when the
    // application library or its entry point cannot be had, or
    // kExitApplicationRefused when the application refused to start.
    int start(int argc, char** argv);

private:
    void _loadCurrentVersion();
    bool _checkCanStartVelvane();
    int _startVelvane(int argc, char** argv);
    void _showForceUpdateInfo(int argc, char** argv);
    void _installTranslater();

    QPointer<VersionInfoTipWindow> m_tipWindow;
};
