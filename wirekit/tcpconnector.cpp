#include "tcpconnector.h"

#include "wirekittuning.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// One address of the host, in the form the socket calls take.
struct Candidate {
    sockaddr_storage address{};
    socklen_t length = 0;
    QHostAddress host;
};

struct Lookup {
    std::vector<Candidate> candidates;
    // Empty when the host has addresses.
    QString errorText;
};

// No AI_ADDRCONFIG: every address is tried, and one of a family this machine
// cannot reach fails at once.
Lookup resolve(const QByteArray& host, quint16 port, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    Lookup lookup;
    const int status = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (status != 0) {
        lookup.errorText = status == EAI_SYSTEM ? qt_error_string(errno) : QString::fromLocal8Bit(gai_strerror(status));
        return lookup;
    }
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) || entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Candidate candidate;
        std::copy_n(reinterpret_cast<const char*>(entry->ai_addr), entry->ai_addrlen,
                    reinterpret_cast<char*>(&candidate.address));
        candidate.length = entry->ai_addrlen;
        candidate.host = QHostAddress(entry->ai_addr);
        const bool known = std::any_of(lookup.candidates.begin(), lookup.candidates.end(),
                                       [&](const Candidate& other) { return other.host == candidate.host; });
        if (!known)
            lookup.candidates.push_back(candidate);
    }
    ::freeaddrinfo(found);
    if (lookup.candidates.empty())
        lookup.errorText = QStringLiteral("no IPv4 or IPv6 address");
    return lookup;
}

// The first address's family first, then the families take turns, each in
// the resolver's order: a whole family on a dead route is not tried before
// the other one gets its turn.
std::vector<Candidate> interleaveFamilies(const std::vector<Candidate>& candidates)
{
    if (candidates.empty())
        return {};
    const sa_family_t first = candidates.front().address.ss_family;
    std::vector<Candidate> preferred, other, ordered;
    for (const Candidate& candidate : candidates)
        (candidate.address.ss_family == first ? preferred : other).push_back(candidate);
    for (size_t i = 0; i < std::max(preferred.size(), other.size()); ++i) {
        if (i < preferred.size())
            ordered.push_back(preferred[i]);
        if (i < other.size())
            ordered.push_back(other[i]);
    }
    return ordered;
}

QAbstractSocket::SocketError socketErrorOf(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    case EACCES:
    case EPERM:
        return QAbstractSocket::SocketAccessError;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return QAbstractSocket::SocketResourceError;
    default:
        return QAbstractSocket::NetworkError;
    }
}

// A lookup's record, shared with its thread. A resolver cannot be stopped,
// so the thread may outlive the connector: it reaches the connector only
// through this record, under its lock, and not at all once given up.
struct LookupShare {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

} // namespace

class TcpConnectorPrivate {
public:
    // One connect under way. Its notifier may be the sender whose signal is
    // being handled: it is disabled and deleted later, before the socket
    // closes.
    struct Attempt {
        Attempt(kxplat::UniqueFd fd, QHostAddress address, QObject* context)
            : socket(std::move(fd)), address(std::move(address)),
              writable(new QSocketNotifier(socket.get(), QSocketNotifier::Write, context))
        {
        }
        ~Attempt()
        {
            writable->setEnabled(false);
            writable->deleteLater();
        }
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;

        kxplat::UniqueFd socket;
        QHostAddress address;
        QSocketNotifier* writable;
    };

    TcpConnectorPrivate()
    {
        nextAttemptTimer.setSingleShot(true);
        QObject::connect(&nextAttemptTimer, &QTimer::timeout, &context, [this] { startAttempts(); });
    }

    void lookUp(const QString& host);
    void onLookedUp(const std::shared_ptr<LookupShare>& share, const Lookup& lookup);
    void beginAttempts(const std::vector<Candidate>& found);
    // Starts the next address (passing over those that fail at once) and
    // arms the delay for the one after; fails when nothing is left to wait for.
    void startAttempts();
    bool startAttempt(const Candidate& candidate);
    void onWritable(Attempt* attempt);
    void recordFailure(const QHostAddress& address, int error);
    void fail(QAbstractSocket::SocketError error, const QString& text);
    void finish(TcpConnector::Outcome outcome);
    void reset();

    // Lookup results are posted to it, and the notifiers and the timer live
    // on its thread.
    QObject context;
    QTimer nextAttemptTimer;
    std::shared_ptr<LookupShare> lookup;
    std::vector<Candidate> candidates;
    size_t nextCandidate = 0;
    std::vector<std::unique_ptr<Attempt>> attempts;
    QStringList failures;
    QAbstractSocket::SocketError lastError = QAbstractSocket::UnknownSocketError;
    quint16 port = 0;
    bool running = false;
    // Counts starts, so that a callback that starts again is not followed
    // by the rest of the previous run.
    quint64 run = 0;
    TcpConnector::Resolved resolved;
    TcpConnector::Finished finished;
};

void TcpConnectorPrivate::lookUp(const QString& host)
{
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty()) {
        QTimer::singleShot(0, &context, [this, current = run, host] {
            if (current == run)
                fail(QAbstractSocket::HostNotFoundError, QStringLiteral("%1 is no host name").arg(host));
        });
        return;
    }
    auto share = std::make_shared<LookupShare>();
    share->receiver = &context;
    lookup = share;
    const quint16 lookupPort = port;
    try {
        // The thread never touches `self`: the call it posts runs on the
        // context's thread, and only while the context, a member, lives.
        std::thread([share, name, lookupPort, self = this] {
            const Lookup found = resolve(name, lookupPort, 0);
            const std::lock_guard<std::mutex> guard(share->mutex);
            if (share->receiver)
                QMetaObject::invokeMethod(
                    share->receiver, [share, found, self] { self->onLookedUp(share, found); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error& error) {
        lookup.reset();
        const QString why = QString::fromLocal8Bit(error.what());
        QTimer::singleShot(0, &context, [this, current = run, why] {
            if (current == run)
                fail(QAbstractSocket::SocketResourceError, QStringLiteral("no thread for the name lookup: %1").arg(why));
        });
    }
}

void TcpConnectorPrivate::onLookedUp(const std::shared_ptr<LookupShare>& share, const Lookup& found)
{
    // A lookup given up may have posted its result just before.
    if (share != lookup)
        return;
    lookup.reset();
    if (!found.errorText.isEmpty()) {
        fail(QAbstractSocket::HostNotFoundError, QStringLiteral("the name lookup failed: %1").arg(found.errorText));
        return;
    }
    beginAttempts(found.candidates);
}

void TcpConnectorPrivate::beginAttempts(const std::vector<Candidate>& found)
{
    candidates = interleaveFamilies(found);
    nextCandidate = 0;
    const quint64 current = run;
    if (resolved)
        resolved();
    if (current != run || !running)
        return;
    // The first connect leaves from the event loop, so the outcome never
    // comes from within start().
    nextAttemptTimer.start(0);
}

void TcpConnectorPrivate::startAttempts()
{
    while (nextCandidate < candidates.size() && !startAttempt(candidates[nextCandidate++])) {
    }
    if (attempts.empty()) {
        fail(lastError, failures.join(QStringLiteral("; ")));
        return;
    }
    if (nextCandidate < candidates.size())
        nextAttemptTimer.start(wirekit::tuning::kConnectAttemptDelayMs);
    else
        nextAttemptTimer.stop();
}

bool TcpConnectorPrivate::startAttempt(const Candidate& candidate)
{
    kxplat::UniqueFd fd(::socket(candidate.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd || (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&candidate.address), candidate.length) != 0
                && errno != EINPROGRESS)) {
        recordFailure(candidate.host, errno);
        return false;
    }
    auto attempt = std::make_unique<Attempt>(std::move(fd), candidate.host, &context);
    Attempt* started = attempt.get();
    QObject::connect(started->writable, &QSocketNotifier::activated, &context, [this, started] { onWritable(started); });
    attempts.push_back(std::move(attempt));
    return true;
}

void TcpConnectorPrivate::onWritable(Attempt* ready)
{
    const auto found = std::find_if(attempts.begin(), attempts.end(),
                                    [ready](const std::unique_ptr<Attempt>& attempt) { return attempt.get() == ready; });
    if (found == attempts.end())
        return;
    std::unique_ptr<Attempt> attempt = std::move(*found);
    attempts.erase(found);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(attempt->socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == 0) {
        TcpConnector::Outcome outcome;
        outcome.socket = std::move(attempt->socket);
        outcome.address = attempt->address;
        // Nothing of this run is left when the caller hears of it.
        attempt.reset();
        finish(std::move(outcome));
        return;
    }
    recordFailure(attempt->address, error);
    attempt.reset();
    // A failed address hands its turn on at once.
    startAttempts();
}

void TcpConnectorPrivate::recordFailure(const QHostAddress& address, int error)
{
    failures << QStringLiteral("%1: %2").arg(address.toString(), qt_error_string(error));
    lastError = socketErrorOf(error);
}

void TcpConnectorPrivate::fail(QAbstractSocket::SocketError error, const QString& text)
{
    TcpConnector::Outcome outcome;
    outcome.error = error;
    outcome.errorText = text;
    finish(std::move(outcome));
}

void TcpConnectorPrivate::finish(TcpConnector::Outcome outcome)
{
    TcpConnector::Finished callback = std::move(finished);
    reset();
    if (callback)
        callback(std::move(outcome));
}

void TcpConnectorPrivate::reset()
{
    ++run;
    running = false;
    nextAttemptTimer.stop();
    if (lookup) {
        const std::lock_guard<std::mutex> guard(lookup->mutex);
        lookup->receiver = nullptr;
    }
    lookup.reset();
    attempts.clear();
    candidates.clear();
    nextCandidate = 0;
    failures.clear();
    lastError = QAbstractSocket::UnknownSocketError;
    resolved = nullptr;
    finished = nullptr;
}

TcpConnector::TcpConnector() : m_d(std::make_unique<TcpConnectorPrivate>()) {}

TcpConnector::~TcpConnector() { cancel(); }

void TcpConnector::start(const QString& host, quint16 port, Resolved resolved, Finished finished)
{
    m_d->reset();
    m_d->running = true;
    m_d->port = port;
    m_d->resolved = std::move(resolved);
    m_d->finished = std::move(finished);
    const Lookup literal = resolve(host.toUtf8(), port, AI_NUMERICHOST);
    if (literal.errorText.isEmpty())
        m_d->beginAttempts(literal.candidates);
    else
        m_d->lookUp(host);
}

void TcpConnector::cancel() { m_d->reset(); }

bool TcpConnector::isRunning() const { return m_d->running; }
