/*
 * Runs the program from first object to exit code. The application and its windows are made first,
 * so that a refused start can still show its tip; then the instance lock decides whether
 * Sdk::start and the event loop are reached at all. The locals are destroyed in reverse order:
 * signal handling, lock, application, and the message log last. A logout leaves the loop with its
 * own exit code, which leads to a second start of the program before this one returns.
 */
#include "mainentry.h"

#include "application.h"
#include "qtmessagelog.h"
#include "hostshellclasses.h"
#include "loginlogic.h"
#include "sdk.h"
#include "shelloptions.h"
#include "shelltuning.h"
#include "shellwindows.h"
#include "singleinstanceguard.h"
#include "terminationsignals.h"

#include "logger.h"
#include "pubfunc.h"

#include <cstdio>

namespace {

// Also where the user who started us from a terminal sees it, as the
// program's other messages there: untranslated.
void showInstanceTip(ShellWindows* windows, const QString& terminalText, const QString& windowText)
{
    // The terminal comes first and needs no windows, so the message is seen there even when
    // windows is null.
    std::fprintf(stderr, "velvaneapp: %s\n", terminalText.toUtf8().constData());
    std::fflush(stderr);
    if (windows)
        windows->showSingleInstanceTip(windowText);
}

void showAnotherInstanceTip(ShellWindows* windows)
{
    // QT_TRANSLATE_NOOP only marks the literal for the translation tools and leaves it unchanged,
    // so the same text serves untranslated for the terminal and as the key for translate().
    const char* text = QT_TRANSLATE_NOOP("mainEntry", "only one instance can run");
    showInstanceTip(windows, QString::fromLatin1(text), QCoreApplication::translate("mainEntry", text));
}

void showUnusableLockTip(ShellWindows* windows, const QString& lockFile)
{
    const char* text = QT_TRANSLATE_NOOP("mainEntry", "the program cannot start: %1 is not a file, please remove it");
    showInstanceTip(windows, QString::fromLatin1(text).arg(lockFile),
                    QCoreApplication::translate("mainEntry", text).arg(lockFile));
}

void showUnusableFolderTip(ShellWindows* windows, const QString& folder, const QString& problem)
{
    const char* text = QT_TRANSLATE_NOOP("mainEntry", "the program cannot start: its data folder %1 cannot be made or "
                                                      "written (%2)");
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls a folder named "a%2b" would have its own "%2" replaced by the problem text.
    showInstanceTip(windows, QString::fromLatin1(text).arg(folder, problem),
                    QCoreApplication::translate("mainEntry", text).arg(folder, problem));
}

// Starts the program (the launcher, so that the update gate runs again).
void restart(const ShellOptions& options, int exitCode)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("%1%2").arg(QLatin1String(shell::tuning::kRestartOption)).arg(exitCode)};
    // An empty startProcess counts as a failed start: it is logged, and runApplication still
    // returns the logout code.
    const bool started = options.startProcess && options.startProcess(program, arguments);
    if (started)
        logInfo("mainEntry restart program = %s %s", program.toUtf8().constData(), arguments.front().toUtf8().constData());
    else
        logError("mainEntry restart failed, program = %s", program.toUtf8().constData());
}

} // namespace

int runApplication(int argc, char** argv, const ShellOptions& options)
{
    // Made before the application so that messages from its construction are logged too, and
    // destroyed after it.
    const QtMessageLog qtMessages;
    registerHostshellClasses();
    Application app(argc, argv, options);
    Sdk* sdk = app.sdk();
    // createWindows may be empty; sdk->windows() is then null, which the tips below accept. The
    // windows must be set before sdk->start(), which takes the logic's windows from them.
    if (options.createWindows)
        sdk->setWindows(options.createWindows());

    const QString lockFile =
        options.instanceLockFile.isEmpty() ? SingleInstanceGuard::defaultLockFile() : options.instanceLockFile;
    // The guard lives to the end of this function, so the lock covers the whole event loop unless
    // it is released for a restart. Each result but Acquired returns before sdk->start().
    SingleInstanceGuard guard(lockFile);
    switch (guard.tryAcquire()) {
    case SingleInstanceGuard::Result::Acquired:
        break;
    case SingleInstanceGuard::Result::HeldElsewhere:
        showAnotherInstanceTip(sdk->windows());
        return 0;
    case SingleInstanceGuard::Result::Failed:
        logError("mainEntry single instance error");
        return 0;
    case SingleInstanceGuard::Result::NotALockFile:
        logError("mainEntry single instance error: %s is not a file; the program does not start",
                 lockFile.toUtf8().constData());
        showUnusableLockTip(sdk->windows(), lockFile);
        return shell::tuning::kStartRefusedExitCode;
    case SingleInstanceGuard::Result::FolderUnusable:
        // The lock cannot be had where it must be: no instance can tell
        // whether another runs, nor keep its settings and log.
        logError("mainEntry single instance error: the data folder %s cannot be made or written (%s); the program "
                 "does not start", guard.folder().toUtf8().constData(), guard.folderProblem().toUtf8().constData());
        showUnusableFolderTip(sdk->windows(), guard.folder(), guard.folderProblem());
        return shell::tuning::kStartRefusedExitCode;
    }

    logInfo("Application::start littleEndian = %d", pubfunc::isLittleEndian() ? 1 : 0);
    // A desktop's logout or shutdown (SIGTERM), Ctrl-C and a closed terminal
    // take the program's own quit; they go before the application does.
    TerminationSignals quitSignals;
    LoginLogic* loginLogic = sdk->loginLogic();
    // loginLogic is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted pointer.
    QObject::connect(&quitSignals, &TerminationSignals::sigQuitRequested, loginLogic, [loginLogic](int signalNumber) {
        loginLogic->quitOnSignal(TerminationSignals::nameOf(signalNumber));
    });
    sdk->start();
    const int retCode = QApplication::exec();
    // quitExe() has already stopped the Sdk when the loop ends with this code, so the new process
    // starts after this one's chat connection was told to disconnect.
    if (retCode == shell::tuning::kLogoutExitCode) {
        // The new process must be able to take the lock at once.
        guard.release();
        restart(options, retCode);
    }
    logInfo("mainEntry retCode = %d", retCode);
    return retCode;
}
