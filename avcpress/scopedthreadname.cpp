/*
 * Saves the calling thread's name before replacing it, and puts it back only if both pthread calls
 * succeeded.
 */
#include "scopedthreadname.h"

#include <pthread.h>

ScopedThreadName::ScopedThreadName(const char* name)
{
    if (::pthread_getname_np(::pthread_self(), m_previous, sizeof m_previous) != 0)
        return;
    m_renamed = ::pthread_setname_np(::pthread_self(), name) == 0;
}

ScopedThreadName::~ScopedThreadName()
{
    if (m_renamed)
        ::pthread_setname_np(::pthread_self(), m_previous);
}
