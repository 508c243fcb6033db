#include "applivedatacenter.h"

#include "pushlinkhelper.h"

AppLiveDataCenter::~AppLiveDataCenter()
{
    disconnect_all();
}

void AppLiveDataCenter::setLiveState(bool live, bool byError)
{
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
