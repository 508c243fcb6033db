#pragma once
// The signal library: typed signals between objects and between libraries.
//
// - A receiver derives from sigslot::has_slots. It is tracked through a shared
//   record that it clears when it dies, so its connections go dead at once and
//   are purged lazily by the signals.
// - Each signal has its own re-entrant lock, held only while its connection
//   list is read or changed, never while slots run.
// - emit() calls every live connection synchronously on the emitting thread,
//   in connection order, from a private copy of the list.
// - A receiver that is being destroyed (or calls disconnect_all) on one thread
//   waits until calls into it that are running on other threads have
//   returned; after that no call starts. Derived receivers whose members the
//   slots touch call disconnect_all() first in their own destructor, so no
//   slot runs while those members are destroyed. Do not destroy a receiver
//   while holding a lock that one of its slots takes.

#include "toolbelt_global.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sigslot {

class TOOLBELT_EXPORT has_slots {
public:
    // The shared tracking record of one receiver.
    class TOOLBELT_EXPORT slot_wrapper {
    public:
        explicit slot_wrapper(has_slots* receiver);
        slot_wrapper(const slot_wrapper&) = delete;
        slot_wrapper& operator=(const slot_wrapper&) = delete;

        void addref();
        void release();
        // The receiver, or null once it is gone or disconnected.
        has_slots* receiver() const { return m_receiver.load(std::memory_order_acquire); }

        // Starts a call into the receiver: null when it is gone. Every
        // non-null result is matched by leaveCall().
        has_slots* enterCall();
        void leaveCall();
        // Marks the receiver gone and waits for calls running on other threads.
        void detach();

    private:
        ~slot_wrapper() = default;

        std::atomic<has_slots*> m_receiver;
        std::atomic<int> m_refs{1};
        std::mutex m_callLock;
        std::condition_variable m_callsDone;
        int m_activeCalls = 0;
    };

    // An intrusive, reference-counted pointer to a slot_wrapper.
    class TOOLBELT_EXPORT slot_holder {
    public:
        slot_holder() = default;
        explicit slot_holder(slot_wrapper* adopted) : m_wrapper(adopted) {}
        slot_holder(const slot_holder& other);
        slot_holder& operator=(const slot_holder& other);
        ~slot_holder();

        slot_wrapper* get() const { return m_wrapper; }
        slot_wrapper* operator->() const { return m_wrapper; }

    private:
        slot_wrapper* m_wrapper = nullptr;
    };

    has_slots();
    virtual ~has_slots();
    has_slots(const has_slots&) = delete;
    has_slots& operator=(const has_slots&) = delete;

    // Every existing connection to this receiver goes dead; connections made
    // afterwards work.
    void disconnect_all();
    slot_holder get_receiver() const;

private:
    mutable std::mutex m_holderLock;
    slot_holder m_holder;
};

// One connection: the receiver's tracking record and the slot to call.
class TOOLBELT_EXPORT _connection_base {
public:
    explicit _connection_base(has_slots::slot_holder dest) : m_dest(std::move(dest)) {}
    virtual ~_connection_base();
    _connection_base(const _connection_base&) = delete;
    _connection_base& operator=(const _connection_base&) = delete;

    virtual _connection_base* clone() const = 0;
    virtual _connection_base* duplicate(has_slots* other) const = 0;
    virtual bool isSame(const _connection_base& other) const = 0;

    // The receiver, or null when it is gone.
    has_slots* getdest() const { return m_dest->receiver(); }
    has_slots::slot_wrapper* wrapper() const { return m_dest.get(); }

private:
    has_slots::slot_holder m_dest;
};

// The lock policy: one re-entrant lock per signal.
class multi_threaded_local {
public:
    multi_threaded_local() = default;
    multi_threaded_local(const multi_threaded_local&) {}
    multi_threaded_local& operator=(const multi_threaded_local&) { return *this; }
    virtual ~multi_threaded_local() = default;
    virtual void lock() { m_mutex.lock(); }
    virtual void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

template <class mt_policy>
class lock_block {
public:
    explicit lock_block(mt_policy* policy) : m_policy(policy) { m_policy->lock(); }
    ~lock_block() { m_policy->unlock(); }
    lock_block(const lock_block&) = delete;
    lock_block& operator=(const lock_block&) = delete;

private:
    mt_policy* m_policy;
};

// A connection that can be called with the signal's arguments.
template <class... Args>
class _connection_n : public _connection_base {
public:
    using _connection_base::_connection_base;
    virtual void call(has_slots* receiver, Args... args) const = 0;
};

template <class Receiver, class... Args>
class _connection final : public _connection_n<Args...> {
public:
    using Method = void (Receiver::*)(Args...);

    _connection(has_slots::slot_holder dest, Method method)
        : _connection_n<Args...>(std::move(dest)), m_method(method) {}

    _connection_base* clone() const override
    {
        return new _connection(this->wrapperHolder(), m_method);
    }
    _connection_base* duplicate(has_slots* other) const override
    {
        return new _connection(other->get_receiver(), m_method);
    }
    bool isSame(const _connection_base& other) const override
    {
        if (typeid(other) != typeid(*this))
            return false;
        const auto& same = static_cast<const _connection&>(other);
        // Compares the whole member pointer, adjustment included.
        return same.wrapper() == this->wrapper() && std::memcmp(&same.m_method, &m_method, sizeof m_method) == 0;
    }
    void call(has_slots* receiver, Args... args) const override
    {
        (static_cast<Receiver*>(receiver)->*m_method)(args...);
    }

private:
    has_slots::slot_holder wrapperHolder() const
    {
        this->wrapper()->addref();
        return has_slots::slot_holder(this->wrapper());
    }

    Method m_method;
};

template <class mt_policy>
class _signal_base : public mt_policy {
public:
    _signal_base() = default;
    ~_signal_base() override
    {
        lock_block<mt_policy> guard(this);
        m_connected.reset();
    }

protected:
    using ConnectionPtr = std::shared_ptr<const _connection_base>;
    // The connection list is copy-on-write: connecting and purging build a new
    // list, so an emission takes its snapshot without allocating.
    using ConnectionList = std::vector<ConnectionPtr>;

    _signal_base(const _signal_base& other) : mt_policy(other)
    {
        auto& source = const_cast<_signal_base&>(other);
        lock_block<mt_policy> guard(&source);
        source.purgeLocked();
        if (!source.m_connected)
            return;
        auto clones = std::make_shared<ConnectionList>();
        for (const ConnectionPtr& c : *source.m_connected)
            clones->emplace_back(c->clone());
        m_connected = std::move(clones);
    }
    _signal_base& operator=(const _signal_base&) = delete;

    void purgeLocked()
    {
        if (!m_connected)
            return;
        const auto isDead = [](const ConnectionPtr& c) { return c->getdest() == nullptr; };
        if (std::none_of(m_connected->begin(), m_connected->end(), isDead))
            return;
        auto live = std::make_shared<ConnectionList>();
        std::copy_if(m_connected->begin(), m_connected->end(), std::back_inserter(*live),
                     [&](const ConnectionPtr& c) { return !isDead(c); });
        m_connected = std::move(live);
    }

    void addLocked(_connection_base* connection)
    {
        ConnectionPtr added(connection);
        purgeLocked();
        auto grown = std::make_shared<ConnectionList>();
        if (m_connected) {
            for (const ConnectionPtr& c : *m_connected) {
                if (c->isSame(*added))
                    return;
            }
            grown->reserve(m_connected->size() + 1);
            *grown = *m_connected;
        }
        grown->push_back(std::move(added));
        m_connected = std::move(grown);
    }

    // Taken under the lock; the list it points to never changes.
    std::shared_ptr<const ConnectionList> snapshotLocked()
    {
        purgeLocked();
        return m_connected;
    }

private:
    std::shared_ptr<const ConnectionList> m_connected;
};

template <class mt_policy, class... Args>
class signal_n : public _signal_base<mt_policy> {
    using Base = _signal_base<mt_policy>;

public:
    signal_n() = default;
    signal_n(const signal_n&) = default;

    template <class Receiver>
    void connect(Receiver* receiver, void (Receiver::*method)(Args...))
    {
        static_assert(std::is_base_of_v<has_slots, Receiver>, "receivers derive from sigslot::has_slots");
        lock_block<mt_policy> guard(this);
        this->addLocked(new _connection<Receiver, Args...>(receiver->get_receiver(), method));
    }

    void emit(Args... args)
    {
        std::shared_ptr<const typename Base::ConnectionList> snapshot;
        {
            lock_block<mt_policy> guard(this);
            snapshot = this->snapshotLocked();
        }
        if (!snapshot)
            return;
        for (const auto& c : *snapshot) {
            has_slots::slot_wrapper* wrapper = c->wrapper();
            has_slots* receiver = wrapper->enterCall();
            if (!receiver)
                continue;
            CallGuard leave{wrapper};
            static_cast<const _connection_n<Args...>&>(*c).call(receiver, args...);
        }
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct CallGuard {
        has_slots::slot_wrapper* wrapper;
        ~CallGuard() { wrapper->leaveCall(); }
    };
};

template <class mt_policy = multi_threaded_local>
using signal0 = signal_n<mt_policy>;
template <class A1, class mt_policy = multi_threaded_local>
using signal1 = signal_n<mt_policy, A1>;
template <class A1, class A2, class mt_policy = multi_threaded_local>
using signal2 = signal_n<mt_policy, A1, A2>;
template <class A1, class A2, class A3, class mt_policy = multi_threaded_local>
using signal3 = signal_n<mt_policy, A1, A2, A3>;
template <class A1, class A2, class A3, class A4, class mt_policy = multi_threaded_local>
using signal4 = signal_n<mt_policy, A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5, class mt_policy = multi_threaded_local>
using signal5 = signal_n<mt_policy, A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class mt_policy = multi_threaded_local>
using signal6 = signal_n<mt_policy, A1, A2, A3, A4, A5, A6>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7,
          class mt_policy = multi_threaded_local>
using signal7 = signal_n<mt_policy, A1, A2, A3, A4, A5, A6, A7>;

} // namespace sigslot

namespace xsignals {

using trackable = sigslot::has_slots;

template <class F>
class signal;

// A signal named by its function type, e.g. xsignals::signal<void(bool, QRect)>.
template <class... Args>
class signal<void(Args...)> : public sigslot::signal_n<sigslot::multi_threaded_local, Args...> {
};

} // namespace xsignals
