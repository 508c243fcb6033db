#pragma once
// The one libcurl multi handle of the application, driven by the GUI
// thread's event loop: curl's sockets are watched by QSocketNotifiers, its
// time-outs by a QTimer, and each step is a non-blocking
// curl_multi_socket_action. Host names are looked up on curl's threaded
// resolver, so no step waits on the network. Every transfer shares the
// multi handle's caches of connections, host names and TLS sessions.

#include "curlhandles.h"
#include "curlsockets.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>

namespace wirekit {

class CurlMulti : public QObject {
    Q_OBJECT
public:
    // Hears of the end of its transfer, outside any curl callback: it may
    // delete itself or start and stop other transfers meanwhile.
    class Client {
    public:
        virtual void transferDone(CURLcode result) = 0;

    protected:
        ~Client() = default;
    };

    // The multi handle of the application's thread, made on first use and
    // deleted with the application object; null, with a log line, when there
    // is no application object or the caller runs on another thread.
    static CurlMulti* instance();

    ~CurlMulti() override;

    // Runs `easy` for `client` until it is done or removed; false when curl
    // refuses it. Nothing of it runs inside this call.
    bool add(CURL* easy, Client* client);
    // Stops `easy` at once (it may be added again); its client hears nothing more.
    void remove(CURL* easy);

    CurlSockets& sockets() { return m_sockets; }

private:
    CurlMulti();

    struct SocketWatch;

    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void act(curl_socket_t fd, int events);
    void reportDone();

    // Declared first: curl closes the last connections' sockets through it at its cleanup.
    CurlSockets m_sockets;
    CurlMultiHandle m_multi;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, std::unique_ptr<SocketWatch>> m_watches;
    std::unordered_map<CURL*, Client*> m_clients;
    // Transfers that curl reported done and whose clients have not heard of it yet.
    std::deque<std::pair<CURL*, CURLcode>> m_done;
};

} // namespace wirekit
