#pragma once
// The whole application, from the single-instance check to the end of the
// event loop, on the calling thread (which becomes the GUI thread):
//
//   another instance of this user runs   its tip, then 0; nothing started
//   no file at the lock's place           a log line and its tip, then
//     (a folder, a link)                  kStartRefusedExitCode; nothing started
//   the lock's folder (the data folder)   a log line, its tip and the terminal,
//     cannot be made or written            then kStartRefusedExitCode; nothing started
//   no lock can be had                    a log line, then 0
//   otherwise                             Sdk::start, the event loop; on
//                                         exit code 100 the lock is let go
//                                         and the program is started once
//                                         more with "-code:100"
//
// While the event loop runs, SIGTERM, SIGINT and SIGHUP quit with 0 once a
// running live has ended (TerminationSignals, LoginLogic::quitOnSignal); a
// second one ends the process at once.
//
// Returns the event loop's exit code (0 when the application did not start).

struct ShellOptions;

int runApplication(int argc, char** argv, const ShellOptions& options);
