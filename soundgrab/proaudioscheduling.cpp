/*
 * Gives the constructing thread round-robin real-time priority and puts the earlier policy and
 * priority back on destruction. Both ends act on pthread_self(), so the object must be destroyed
 * on the thread that made it.
 */
#include "proaudioscheduling.h"

#include "logger.h"
#include "soundgrabtuning.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

ProAudioScheduling::ProAudioScheduling()
{
    sched_param old {};
    if (pthread_getschedparam(pthread_self(), &m_oldPolicy, &old) == 0)
        m_oldPriority = old.sched_priority;
    sched_param wanted {};
    wanted.sched_priority = soundgrab::tuning::kProAudioPriority;
    // The error number is the return value and errno is not set, hence strerror(result) below.
    const int result = pthread_setschedparam(pthread_self(), SCHED_RR, &wanted);
    m_raised = result == 0;
    if (m_raised)
        logInfo("Soundgrab::mainAudioThread running with real-time priority %d", wanted.sched_priority);
    else
        logInfo("Soundgrab::mainAudioThread no real-time priority (%s), running with normal priority",
                std::strerror(result));
}

ProAudioScheduling::~ProAudioScheduling()
{
    if (!m_raised)
        return;
    sched_param old {};
    old.sched_priority = m_oldPriority;
    pthread_setschedparam(pthread_self(), m_oldPolicy, &old);
}
