#pragma once
// SIGTERM (what a desktop sends at logout or shutdown), SIGINT (Ctrl-C) and
// SIGHUP (the terminal closed) as a request to quit, heard on the GUI
// thread. The handler does only what a signal handler may: it writes the
// signal's number into a pipe, whose reading end a QSocketNotifier of this
// thread watches, and gives each of the three its default action back. So
// the first signal is reported once (sigQuitRequested), and a second one
// ends the program at once, as a person who asks twice wants. A signal the
// program was started to ignore (nohup, a background job) stays ignored.
//
// One object at a time; it puts the handlers back as they were when it
// goes. The crash-dump handler of the fatal signals is not touched. GUI
// thread.

#include <QObject>

#include <memory>

class TerminationSignalsPrivate;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when no pipe could be made (or another object listens): the
    // signals then keep their default action.
    bool isListening() const;

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal".
    static const char* nameOf(int signalNumber);

signals:
    void sigQuitRequested(int signalNumber);

private:
    void readSignals();

    std::unique_ptr<TerminationSignalsPrivate> m_d;
};
