/*
 * Runs the client side of a server connection on the calling thread. Nothing arrives unless the
 * loop is iterated, either by poll, which never blocks, or by waitFor through iterateOnce, which
 * blocks up to a deadline. Both count their dispatches.
 */
#include "pulseconnection.h"

#include <pulse/error.h>

void PulseConnection::ContextUnref::operator()(pa_context* context) const
{
    // Streams hold references of their own to the context, so dropping ours might not end the
    // connection; it is closed explicitly first.
    pa_context_disconnect(context);
    pa_context_unref(context);
}

PulseConnection::~PulseConnection()
{
    disconnect();
}

bool PulseConnection::connect(unsigned timeoutMs, std::string* error)
{
    disconnect();
    // The loop stays for the connection's life: a stream of another source
    // may still hold the context that went, and it needs its loop.
    if (!m_mainloop)
        m_mainloop.reset(pa_mainloop_new());
    if (!m_mainloop) {
        if (error)
            *error = "no main loop";
        return false;
    }
    m_context.reset(pa_context_new(pa_mainloop_get_api(m_mainloop.get()), "Velvane"));
    if (!m_context) {
        if (error)
            *error = "no context";
        disconnect();
        return false;
    }
    // A missing server is reported, never started behind the user's back.
    if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (error)
            *error = lastError();
        disconnect();
        return false;
    }
    const bool ready = waitFor([this] { return isReady(); }, timeoutMs);
    if (!ready) {
        // The error is read before disconnect, which drops the context that holds it. No error
        // number means the deadline passed.
        if (error)
            *error = pa_context_errno(m_context.get()) ? lastError() : std::string("time-out");
        disconnect();
    }
    return ready;
}

void PulseConnection::disconnect()
{
    m_context.reset();
}

bool PulseConnection::isReady() const
{
    return m_context && pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
}

std::string PulseConnection::lastError() const
{
    return m_context ? pa_strerror(pa_context_errno(m_context.get())) : "not connected";
}

bool PulseConnection::poll(uint64_t nowNs, uint64_t intervalNs)
{
    // A last poll of 0 means none yet, so the first call goes through. With an interval of 5 ms, a
    // call 3 ms after the last poll is turned away.
    if (!m_mainloop || (m_lastPollNs != 0 && nowNs - m_lastPollNs < intervalNs))
        return false;
    m_lastPollNs = nowNs;
    ++m_dispatches;
    // Iterates until nothing is left to dispatch or the loop fails; the answer true says that a
    // look was taken, not that something came.
    while (pa_mainloop_iterate(m_mainloop.get(), 0, nullptr) > 0) {
    }
    return true;
}

bool PulseConnection::iterateOnce(unsigned waitMs)
{
    pa_mainloop* loop = m_mainloop.get();
    ++m_dispatches;
    // The timeout is in microseconds, so waitMs times 1000 must fit an int.
    if (pa_mainloop_prepare(loop, static_cast<int>(waitMs) * 1000) < 0)
        return false;
    if (pa_mainloop_poll(loop) < 0)
        return false;
    return pa_mainloop_dispatch(loop) >= 0;
}

bool PulseConnection::waitOperation(pa_operation* op, unsigned timeoutMs)
{
    if (!op)
        return false;
    const bool done = waitFor([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeoutMs);
    const bool finished = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    // An operation still running is cancelled so that its callback cannot fire later, when the
    // userdata it points to may be gone from the caller's stack.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    return finished;
}
