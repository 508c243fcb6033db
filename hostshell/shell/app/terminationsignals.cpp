/*
 * Turns the first of three quit signals into one Qt signal by way of a pipe. The constructor
 * claims the single listening slot, makes the pipe, publishes its write end and only then installs
 * the handler. The handler sees nothing but the file-level atomics; the byte it writes wakes the
 * notifier, and readSignals drains the pipe and emits. The private record keeps what was
 * installed, so that the destructor restores just that and then frees the slot for a later object.
 */
#include "terminationsignals.h"

#include "uniquefd.h"

#include "logger.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kQuitSignalCount = std::size(kQuitSignals);

// What the handler reads: lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// -1 while there is no pipe; the handler then writes nothing.
std::atomic<int> g_writeFd{-1};
std::atomic<bool> g_heard{false};
// Marks the signals that carry our handler. An ignored one stays false, so that giving the
// defaults back does not make it deadly.
std::atomic<bool> g_handled[kQuitSignalCount];
// One listening object at a time.
std::atomic<bool> g_listening{false};

// Async-signal-safe: sigaction only.
void giveBackDefaultActions()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kQuitSignalCount; ++i) {
        if (g_handled[i].load())
            ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

void onQuitSignal(int signalNumber)
{
    // The calls below may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    // The exchange lets just one call be the first, even when two threads get a signal at the same
    // moment.
    if (g_heard.exchange(true)) {
        // A second one, on another thread before the first had given the
        // default actions back: it ends the program now. The signal is
        // blocked while its handler runs; it is delivered with its default
        // action as the handler returns.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
        ::raise(signalNumber);
    } else {
        giveBackDefaultActions();
        const auto number = static_cast<unsigned char>(signalNumber);
        const int fd = g_writeFd.load();
        if (fd >= 0) {
            // One byte into an empty pipe: it cannot block or fall short.
            [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
        }
    }
    errno = savedErrno;
}

} // namespace

class TerminationSignalsPrivate {
public:
    bool owner = false;
    kxplat::UniqueFd readEnd;
    kxplat::UniqueFd writeEnd;
    QSocketNotifier* notifier = nullptr;  // a child of the object
    bool installed[kQuitSignalCount] = {};
    // before[i] holds a saved action only where installed[i] is true.
    struct sigaction before[kQuitSignalCount] = {};
    bool reported = false;
};

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent), m_d(std::make_unique<TerminationSignalsPrivate>())
{
    if (g_listening.exchange(true)) {
        logError("TerminationSignals another object listens already; this one hears nothing");
        return;
    }
    // Set before the pipe is tried: even without one, the destructor must free the listening slot.
    // An object that lost the slot never gets here and leaves the other's state alone.
    m_d->owner = true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError("TerminationSignals no pipe (%s): SIGTERM, SIGINT and SIGHUP end the program at once",
                 std::strerror(errno));
        return;
    }
    m_d->readEnd.reset(fds[0]);
    m_d->writeEnd.reset(fds[1]);
    // Cleared for this object, since an earlier one may have heard a signal.
    g_heard = false;
    g_writeFd = m_d->writeEnd.get();
    m_d->notifier = new QSocketNotifier(m_d->readEnd.get(), QSocketNotifier::Read, this);
    connect(m_d->notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = &onQuitSignal;
    // Other threads' calls go on after the handler; none of the three
    // interrupts the handler of another.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kQuitSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (size_t i = 0; i < kQuitSignalCount; ++i) {
        struct sigaction before {};
        ::sigaction(kQuitSignals[i], nullptr, &before);
        // With SA_SIGINFO set the action is not kept in sa_handler, so the flag is tested first.
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) {
            logInfo("TerminationSignals %s is ignored, as the program was started; it stays so",
                    nameOf(kQuitSignals[i]));
            continue;
        }
        // Set before the handler goes in: a signal may arrive at once, and its handler must find
        // the mark to give the default back.
        g_handled[i] = true;
        if (::sigaction(kQuitSignals[i], &action, &m_d->before[i]) == 0) {
            m_d->installed[i] = true;
        } else {
            g_handled[i] = false;
            logError("TerminationSignals %s cannot be handled (%s): it ends the program at once",
                     nameOf(kQuitSignals[i]), std::strerror(errno));
        }
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_d->owner)
        return;
    // The handlers go before the pipe they write into.
    for (size_t i = 0; i < kQuitSignalCount; ++i) {
        if (m_d->installed[i])
            ::sigaction(kQuitSignals[i], &m_d->before[i], nullptr);
        g_handled[i] = false;
    }
    g_writeFd = -1;
    // The notifier goes before the descriptor it watches is closed.
    delete m_d->notifier;
    m_d->notifier = nullptr;
    m_d->writeEnd.reset();
    m_d->readEnd.reset();
    g_listening = false;
}

bool TerminationSignals::isListening() const
{
    return m_d->notifier != nullptr;
}

const char* TerminationSignals::nameOf(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

// Reads until the non-blocking pipe is empty. For SIGTERM the first read gets the byte 15 and sets
// first to 15; the next fails with EAGAIN and ends the loop.
void TerminationSignals::readSignals()
{
    int first = 0;
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(m_d->readEnd.get(), numbers, sizeof numbers);
        if (got > 0) {
            first = first != 0 ? first : numbers[0];
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (first == 0 || m_d->reported)
        return;
    m_d->reported = true;
    logInfo("TerminationSignals %s: the program quits; another signal ends it at once", nameOf(first));
    Q_EMIT sigQuitRequested(first);
}
