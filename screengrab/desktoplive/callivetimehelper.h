#pragma once
// The running time of a live as "hh:mm:ss", once a second from the last
// start, for the region box's band.

#include "liveclock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

class CalLiveTimeHelper : public QObject {
    Q_OBJECT

public:
    explicit CalLiveTimeHelper(QObject* parent = nullptr);

    // Counts from now; the timer keeps running when it runs already.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    void setClock(LiveClock clock) { m_clock = std::move(clock); }

signals:
    void sigLiveTimeText(const QString& text);

public slots:
    void onTimer();

private:
    QTimer m_timer;
    LiveClock m_clock = steadyLiveClock();
    uint64_t m_startMs = 0;
};
