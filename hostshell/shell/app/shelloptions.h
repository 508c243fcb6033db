#pragma once
// What the application takes from outside when it starts: how it starts
// itself again, where its single-instance lock and the broadcast facade
// lie, and its window layer. mainEntry uses the defaults; tests put their
// own in.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ShellWindows;

struct ShellOptions {
    // Starts `program` with `arguments` as a process of its own; false when
    // it could not be started.
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

    ProcessStarter startProcess;
    // The single-instance lock file; empty: the one in the data folder.
    QString instanceLockFile;
    // The folder libcastkit.so is loaded from; empty: the install folder.
    QString castkitFolder;
    // Makes the window layer once the application object exists; it may
    // give none (the shell then runs without windows).
    std::function<std::unique_ptr<ShellWindows>()> createWindows;

    // Processes started detached, the data folder's lock, the install
    // folder's facade and the program's own window layer.
    static ShellOptions defaults();
};
