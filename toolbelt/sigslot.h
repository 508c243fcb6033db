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
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

// Qt defines `emit` as an empty macro. It is kept away from emit() below so
// that this header may follow Qt's; code that sees Qt's macro calls a signal
// through operator() instead of emit().
#pragma push_macro("emit")
#undef emit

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
        m_connected.clear();
    }

protected:
    using ConnectionPtr = std::shared_ptr<const _connection_base>;

    _signal_base(const _signal_base& other) : mt_policy(other)
    {
        auto& source = const_cast<_signal_base&>(other);
        lock_block<mt_policy> guard(&source);
        source.purgeLocked();
        for (const ConnectionPtr& c : source.m_connected)
            m_connected.emplace_back(c->clone());
    }
    _signal_base& operator=(const _signal_base&) = delete;

    void purgeLocked()
    {
        m_connected.erase(std::remove_if(m_connected.begin(), m_connected.end(),
                                         [](const ConnectionPtr& c) { return c->getdest() == nullptr; }),
                          m_connected.end());
    }

    void addLocked(_connection_base* connection)
    {
        ConnectionPtr added(connection);
        purgeLocked();
        for (const ConnectionPtr& c : m_connected) {
            if (c->isSame(*added))
                return;
        }
        m_connected.push_back(std::move(added));
    }

    std::vector<ConnectionPtr> m_connected;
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
        std::vector<typename Base::ConnectionPtr> snapshot;
        {
            lock_block<mt_policy> guard(this);
            this->purgeLocked();
            snapshot = this->m_connected;
        }
        for (const auto& c : snapshot) {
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

#pragma pop_macro("emit")
