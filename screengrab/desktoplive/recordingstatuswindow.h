#pragma once
// The red "recording..." indicator below the region box with the time
// since its start, "hh:mm:ss", once a second.

#include "liveclock.h"
#include "uiwindow.h"

#include <QTimer>

#include <cstdint>

class UILabelControl;

class RecordingStatusWindow : public UIWindow {
    Q_OBJECT

public:
    explicit RecordingStatusWindow(QWidget* parent = nullptr);
    ~RecordingStatusWindow() override;

    static UIBaseWindow* creatorOfRecordingStatusWindow(UIBaseWindow* parent);

    void init();
    // Counts from now; the ticks keep running when they run already.
    void start();
    // Back to "00:00:00", ticks stopped.
    void reset();
    QString timeText() const;
    bool isCounting() const { return m_tickTimer.isActive(); }
    void setClock(LiveClock clock) { m_clock = std::move(clock); }

public slots:
    void onTimer();

protected:
    void ui_setup() override;

private:
    UILabelControl* m_timeLabel = nullptr;
    UILabelControl* m_titleLabel = nullptr;
    QTimer m_tickTimer;
    LiveClock m_clock = steadyLiveClock();
    uint64_t m_startMs = 0;
};
