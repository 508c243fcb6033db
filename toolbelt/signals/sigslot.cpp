/*
 * Keeps signals from calling into receivers that are gone. A receiver and its connections share
 * one counted slot_wrapper. Signals bracket each slot call with enterCall and leaveCall, while
 * detach, run by the destructor or disconnect_all, clears the receiver pointer under the same
 * lock. A thread-local list tells a thread's own calls from those of others.
 */
#include "sigslot.h"

#include <thread>

namespace sigslot {

namespace {

// The receivers whose slots the current thread is inside, innermost last. A
// receiver destroyed from inside one of its own calls must not wait for itself.
thread_local std::vector<has_slots::slot_wrapper*> t_callsInProgress;

int callsOnThisThread(const has_slots::slot_wrapper* wrapper)
{
    return static_cast<int>(std::count(t_callsInProgress.begin(), t_callsInProgress.end(), wrapper));
}

} // namespace

has_slots::slot_wrapper::slot_wrapper(has_slots* receiver) : m_receiver(receiver) {}

void has_slots::slot_wrapper::addref()
{
    m_refs.fetch_add(1, std::memory_order_relaxed);
}

void has_slots::slot_wrapper::release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

has_slots* has_slots::slot_wrapper::enterCall()
{
    // Checking the pointer and counting the call under one lock leaves detach no gap between the
    // two.
    std::lock_guard<std::mutex> guard(m_callLock);
    has_slots* receiver = m_receiver.load(std::memory_order_acquire);
    if (!receiver)
        return nullptr;
    ++m_activeCalls;
    t_callsInProgress.push_back(this);
    return receiver;
}

void has_slots::slot_wrapper::leaveCall()
{
    // Innermost first: calls nest on one thread.
    auto it = std::find(t_callsInProgress.rbegin(), t_callsInProgress.rend(), this);
    // std::next(it).base() is the forward iterator to the element found: in [A, B, A], leaving A
    // removes the last one.
    if (it != t_callsInProgress.rend())
        t_callsInProgress.erase(std::next(it).base());
    std::lock_guard<std::mutex> guard(m_callLock);
    if (--m_activeCalls == 0)
        m_callsDone.notify_all();
}

void has_slots::slot_wrapper::detach()
{
    std::unique_lock<std::mutex> guard(m_callLock);
    m_receiver.store(nullptr, std::memory_order_release);
    // Calls this thread is inside cannot return while it waits here: with 1 active and 1 own, it
    // goes on at once.
    const int own = callsOnThisThread(this);
    m_callsDone.wait(guard, [&] { return m_activeCalls <= own; });
}

has_slots::slot_holder::slot_holder(const slot_holder& other) : m_wrapper(other.m_wrapper)
{
    if (m_wrapper)
        m_wrapper->addref();
}

has_slots::slot_holder& has_slots::slot_holder::operator=(const slot_holder& other)
{
    // Taking the new reference first keeps self-assignment from deleting the record at count 1.
    if (other.m_wrapper)
        other.m_wrapper->addref();
    if (m_wrapper)
        m_wrapper->release();
    m_wrapper = other.m_wrapper;
    return *this;
}

has_slots::slot_holder::~slot_holder()
{
    if (m_wrapper)
        m_wrapper->release();
}

has_slots::has_slots() : m_holder(new slot_wrapper(this)) {}

has_slots::~has_slots()
{
    slot_holder current = get_receiver();
    current->detach();
}

void has_slots::disconnect_all()
{
    slot_holder old;
    {
        std::lock_guard<std::mutex> guard(m_holderLock);
        old = m_holder;
        m_holder = slot_holder(new slot_wrapper(this));
    }
    // Done outside m_holderLock, because a slot being waited for may call get_receiver, which
    // takes that lock.
    old->detach();
}

has_slots::slot_holder has_slots::get_receiver() const
{
    std::lock_guard<std::mutex> guard(m_holderLock);
    return m_holder;
}

_connection_base::~_connection_base() = default;

} // namespace sigslot
