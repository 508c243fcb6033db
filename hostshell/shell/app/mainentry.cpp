#include "mainentry.h"

#include "application.h"
#include "hostshellclasses.h"
#include "sdk.h"
#include "shelloptions.h"
#include "shelltuning.h"
#include "shellwindows.h"
#include "singleinstanceguard.h"

#include "logger.h"
#include "pubfunc.h"

#include <cstdio>

namespace {

void showSingleInstanceTip(ShellWindows* windows)
{
    // Also where the user who started us from a terminal sees it, as the
    // program's other messages there: untranslated.
    std::fprintf(stderr, "velvaneapp: only one instance can run\n");
    std::fflush(stderr);
    if (windows)
        windows->showSingleInstanceTip();
}

// Starts the program (the launcher, so that the update gate runs again).
void restart(const ShellOptions& options, int exitCode)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("%1%2").arg(QLatin1String(shell::tuning::kRestartOption)).arg(exitCode)};
    const bool started = options.startProcess && options.startProcess(program, arguments);
    if (started)
        logInfo("mainEntry restart program = %s %s", program.toUtf8().constData(), arguments.front().toUtf8().constData());
    else
        logError("mainEntry restart failed, program = %s", program.toUtf8().constData());
}

} // namespace

int runApplication(int argc, char** argv, const ShellOptions& options)
{
    registerHostshellClasses();
    Application app(argc, argv, options);
    Sdk* sdk = app.sdk();
    if (options.createWindows)
        sdk->setWindows(options.createWindows());

    SingleInstanceGuard guard(options.instanceLockFile.isEmpty() ? SingleInstanceGuard::defaultLockFile()
                                                                  : options.instanceLockFile);
    switch (guard.tryAcquire()) {
    case SingleInstanceGuard::Result::Acquired:
        break;
    case SingleInstanceGuard::Result::HeldElsewhere:
        showSingleInstanceTip(sdk->windows());
        return 0;
    case SingleInstanceGuard::Result::Failed:
        logError("mainEntry single instance error");
        return 0;
    }

    logInfo("Application::start littleEndian = %d", pubfunc::isLittleEndian() ? 1 : 0);
    sdk->start();
    const int retCode = QApplication::exec();
    if (retCode == shell::tuning::kLogoutExitCode) {
        // The new process must be able to take the lock at once.
        guard.release();
        restart(options, retCode);
    }
    logInfo("mainEntry retCode = %d", retCode);
    return retCode;
}
