/*
 * Keeps whether the live runs and announces each call of setLiveState() through one of three
 * signals.
 */
#include "applivedatacenter.h"

#include "logger.h"
#include "pushlinkhelper.h"

AppLiveDataCenter::~AppLiveDataCenter()
{
    disconnect_all();
}

void AppLiveDataCenter::setLiveState(bool live, bool byError)
{
    logInfo("AppLiveDataCenter::setLiveState live = %d byError = %d result = %d", live ? 1 : 0, byError ? 1 : 0,
            m_resultCode);
    // Stored before any signal, so a slot that asks isLive() sees the new state.
    m_live = live;
    if (m_pushlinkHelper)
        m_pushlinkHelper->resetRetryCount();
    if (live)
        sigLiveStart.emit();
    else if (byError)
        sigLiveStopByError.emit();
    else
        sigLiveStop.emit();
}
