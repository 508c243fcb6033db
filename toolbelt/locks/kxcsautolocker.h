#pragma once
// Holds a KxCriticalSection for the lifetime of a scope.

#include "kxcriticalsection.h"

class KxCSAutoLocker {
public:
    explicit KxCSAutoLocker(const KxCriticalSection* cs) : m_cs(cs) { m_cs->lock(); }
    ~KxCSAutoLocker() { m_cs->unlock(); }
    KxCSAutoLocker(const KxCSAutoLocker&) = delete;
    KxCSAutoLocker& operator=(const KxCSAutoLocker&) = delete;

private:
    const KxCriticalSection* m_cs;
};
