/*
 * Remembers when the live began and at each timer tick emits the time since then, read from the
 * clock, so late or lost ticks add no error.
 */
#include "callivetimehelper.h"

#include "desktoplivetuning.h"

CalLiveTimeHelper::CalLiveTimeHelper(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(screengrab::tuning::kLiveClockTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CalLiveTimeHelper::onTimer);
}

void CalLiveTimeHelper::start()
{
    m_startMs = m_clock();
    if (!m_timer.isActive())
        m_timer.start();
}

void CalLiveTimeHelper::stop()
{
    m_timer.stop();
}

void CalLiveTimeHelper::onTimer()
{
    Q_EMIT sigLiveTimeText(elapsedLiveTime(m_startMs, m_clock()));
}
