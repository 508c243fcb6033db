/*
 * Builds the default options: detached processes and the program's window layer, leaving both
 * paths empty for their fallbacks.
 */
#include "shelloptions.h"

#include "shellwindows.h"

#include <QProcess>

ShellOptions ShellOptions::defaults()
{
    ShellOptions options;
    options.startProcess = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    options.createWindows = &createProgramWindows;
    return options;
}
