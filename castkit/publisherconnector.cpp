#include "publisherconnector.h"

#include <pthread.h>

namespace {

// What top -H and a profiler show.
constexpr char kConnectThreadName[] = "velvane-connect";

} // namespace

PublisherConnector::PublisherConnector(KxVelvane::IPushlink& publisher, Finished finished)
    : m_publisher(publisher), m_finished(std::move(finished)), m_thread(&PublisherConnector::run, this)
{
}

PublisherConnector::~PublisherConnector()
{
    {
        auto state = m_state.lock();
        state->stopping = true;
        cancelAll(*state);
    }
    m_publisher.setConnectAborted(true);
    m_wake.notify_all();
    m_thread.join();
}

uint64_t PublisherConnector::start(const std::string& url, const std::string& code)
{
    // The one before ends first; the new one is handed over only then, so
    // the thread clears the abort after it was set.
    cancel();
    uint64_t id = 0;
    {
        auto state = m_state.lock();
        id = ++state->lastId;
        state->waiting = Request{id, url, code};
    }
    m_wake.notify_all();
    return id;
}

void PublisherConnector::cancel()
{
    cancelAll(*m_state.lock());
    m_publisher.setConnectAborted(true);
}

void PublisherConnector::cancelAll(State& state)
{
    state.cancelledUpTo = state.lastId;
    state.waiting.reset();
}

bool PublisherConnector::cancelled(uint64_t id)
{
    return m_state.lock()->cancelledUpTo >= id;
}

void PublisherConnector::run()
{
    ::pthread_setname_np(::pthread_self(), kConnectThreadName);
    for (;;) {
        Request request;
        {
            auto state = m_state.lock();
            m_wake.wait(state.lock(), [&state] { return state->stopping || state->waiting; });
            if (state->stopping)
                return;
            request = std::move(*state->waiting);
            state->waiting.reset();
        }
        // Cleared first, looked at second: a cancel from here on either
        // finds the request not begun or aborts its connect.
        m_publisher.setConnectAborted(false);
        if (cancelled(request.id))
            continue;
        const bool connected = m_publisher.connect(request.url, request.code);
        m_finished(request.id, connected);
    }
}
