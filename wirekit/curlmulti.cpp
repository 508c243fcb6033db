/*
 * Runs libcurl's transfers from Qt's event loop, without threads or blocking. curl says through
 * onSocket() and onTimer() what it waits for; the notifiers and the single timer then call act(),
 * which lets curl work and queues finished transfers. reportDone() takes them off that queue and
 * tells each one's client. A transfer is known from add() until remove() or its report, and the
 * easy handles stay their callers' own.
 */
#include "curlmulti.h"

#include "wirekittuning.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <mutex>

namespace wirekit {

namespace {

// Becomes null when the application deletes its child, so no dangling pointer is handed out
// afterwards.
QPointer<CurlMulti> applicationMulti;

} // namespace

// The notifiers of one socket that curl asked to watch.
struct CurlMulti::SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;

    // Released from within curl's socket callback, which the notifier's own
    // signal may be running: disabled now, deleted by the event loop.
    static void release(QSocketNotifier*& notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    ~SocketWatch()
    {
        release(read);
        release(write);
    }
};

CurlMulti* CurlMulti::instance()
{
    if (applicationMulti)
        return applicationMulti;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        qWarning("wirekit: HTTP runs on the application's thread only; the request is not sent");
        return nullptr;
    }
    static std::once_flag curlStarted;
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto* multi = new CurlMulti;
    // Checked before the object is parented or remembered, so a failure leaves nothing behind and
    // the next call tries again.
    if (!multi->m_multi) {
        qWarning("wirekit: libcurl could not make a multi handle; no request is sent");
        delete multi;
        return nullptr;
    }
    multi->setParent(application);
    applicationMulti = multi;
    return multi;
}

CurlMulti::CurlMulti() : m_multi(curl_multi_init())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    if (!m_multi)
        return;
    CURLM* multi = m_multi.get();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, tuning::kMaxKeptConnections);
}

CurlMulti::~CurlMulti()
{
    // curl wants its easy handles removed before the multi handle goes. Clients are not told. The
    // handle is then closed in this body, while the members that curl's callbacks use still exist.
    for (const auto& [easy, client] : m_clients)
        curl_multi_remove_handle(m_multi.get(), easy);
    m_clients.clear();
    m_done.clear();
    // Closes the kept connections through m_sockets.
    m_multi.reset();
}

bool CurlMulti::add(CURL* easy, Client* client)
{
    if (!m_multi || !easy || !client)
        return false;
    m_sockets.watch(easy);
    const CURLMcode added = curl_multi_add_handle(m_multi.get(), easy);
    if (added != CURLM_OK) {
        qWarning("wirekit: libcurl refused a transfer: %s", curl_multi_strerror(added));
        return false;
    }
    // Early enough after adding: curl only sets the timer then, and results come later through
    // act(). A handle added twice is refused above, so its first client stays.
    m_clients[easy] = client;
    return true;
}

void CurlMulti::remove(CURL* easy)
{
    if (m_clients.erase(easy) == 0)
        return;
    // A finished transfer may still be queued when another client's report removes it; dropping it
    // here keeps its client from being called after removal.
    m_done.erase(std::remove_if(m_done.begin(), m_done.end(), [easy](const auto& done) { return done.first == easy; }),
                 m_done.end());
    curl_multi_remove_handle(m_multi.get(), easy);
}

int CurlMulti::onSocket(CURL*, curl_socket_t fd, int what, void* self, void*)
{
    auto* multi = static_cast<CurlMulti*>(self);
    if (what == CURL_POLL_REMOVE) {
        multi->m_watches.erase(fd);
        return 0;
    }
    std::unique_ptr<SocketWatch>& watch = multi->m_watches[fd];
    if (!watch)
        watch = std::make_unique<SocketWatch>();
    const bool wantsRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantsWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    const auto update = [multi, fd](QSocketNotifier*& notifier, bool wanted, QSocketNotifier::Type type, int event) {
        // A direction no longer wanted is only disabled, so going from CURL_POLL_INOUT to
        // CURL_POLL_IN and back reuses the write notifier.
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            // The slot captures the descriptor by value, not the watch, which curl may have erased
            // by the time act() returns.
            notifier = new QSocketNotifier(fd, type, multi);
            connect(notifier, &QSocketNotifier::activated, multi, [multi, fd, event] { multi->act(fd, event); });
        }
        notifier->setEnabled(true);
    };
    update(watch->read, wantsRead, QSocketNotifier::Read, CURL_CSELECT_IN);
    update(watch->write, wantsWrite, QSocketNotifier::Write, CURL_CSELECT_OUT);
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self)
{
    // There is one timeout for the whole multi handle: a new one replaces the last, 0 fires on the
    // next pass of the event loop, and a negative one cancels it.
    auto* multi = static_cast<CurlMulti*>(self);
    // curl must not be called from here: the step runs from the event loop.
    if (timeoutMs < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlMulti::act(curl_socket_t fd, int events)
{
    if (!m_multi)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi.get(), fd, events, &running);
    int left = 0;
    // Emptied completely before any client runs, copying what is needed: a message does not
    // outlive the removal of its handle.
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE)
            m_done.emplace_back(message->easy_handle, message->data.result);
    }
    reportDone();
}

void CurlMulti::reportDone()
{
    // A client may start or stop transfers, or run a nested event loop that
    // comes back here: each report is taken off the queue before it is made.
    while (!m_done.empty()) {
        const auto [easy, result] = m_done.front();
        m_done.pop_front();
        const auto found = m_clients.find(easy);
        if (found == m_clients.end())
            continue;
        Client* client = found->second;
        // Removed before the report, so the client may free the handle or add it again from
        // transferDone(); its pointer was copied first because this erases the entry.
        remove(easy);
        client->transferDone(result);
    }
}

} // namespace wirekit
