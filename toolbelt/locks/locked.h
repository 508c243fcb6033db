#pragma once
// Locked<T>: data that is reachable only through a guard holding its lock.
//
//     Locked<State> m_state;
//     auto state = m_state.lock();      // held until `state` goes
//     state->queue.push(packet);
//     m_wake.wait(state.lock(), ...);   // the guard's own std::unique_lock
//
// lock() blocks; tryLock() returns a guard that may be empty (test it with
// `if (guard)`). A const Locked gives guards of const data. The guard never
// outlives the Locked it came from and is moved, never copied. Mutex is
// std::mutex unless the data needs another lock (KxCriticalSection for
// re-entry); a condition variable needs std::mutex, or
// std::condition_variable_any for any other lock.

#include <mutex>
#include <utility>

template <class T, class Mutex = std::mutex>
class Locked {
public:
    template <class Data>
    class Guard {
    public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // False only for a tryLock() that found the lock taken.
        explicit operator bool() const { return m_lock.owns_lock(); }
        Data* operator->() const { return m_data; }
        Data& operator*() const { return *m_data; }
        // For condition variables; the data is only touched while it owns the lock.
        std::unique_lock<Mutex>& lock() { return m_lock; }

    private:
        friend class Locked;
        Guard(Mutex& mutex, Data& data) : m_lock(mutex), m_data(&data) {}
        Guard(Mutex& mutex, Data& data, std::try_to_lock_t) : m_lock(mutex, std::try_to_lock), m_data(&data) {}

        std::unique_lock<Mutex> m_lock;
        Data* m_data;
    };

    template <class... Args>
    explicit Locked(Args&&... args) : m_data(std::forward<Args>(args)...)
    {
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Guard<T> lock() { return Guard<T>(m_mutex, m_data); }
    Guard<const T> lock() const { return Guard<const T>(m_mutex, m_data); }
    Guard<T> tryLock() { return Guard<T>(m_mutex, m_data, std::try_to_lock); }

private:
    mutable Mutex m_mutex;
    T m_data;
};
