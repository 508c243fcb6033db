#pragma once
// The runtime's re-entrant lock. The thread that holds it may take it again
// and must release it as many times.

#include "toolbelt_global.h"

#include <mutex>

class TOOLBELT_EXPORT KxCriticalSection {
public:
    KxCriticalSection() = default;
    ~KxCriticalSection() = default;
    KxCriticalSection(const KxCriticalSection&) = delete;
    KxCriticalSection& operator=(const KxCriticalSection&) = delete;

    // const, so a lock member can be taken in an object's const operations.
    void lock() const { m_mutex.lock(); }
    void unlock() const { m_mutex.unlock(); }
    bool tryLock() const { return m_mutex.try_lock(); }

private:
    mutable std::recursive_mutex m_mutex;
};
