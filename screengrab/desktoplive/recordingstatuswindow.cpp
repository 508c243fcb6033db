/*
 * Shows how long a recording has run by recomputing the elapsed time from a stored start on each
 * timer tick, so late ticks do not add up to drift. ui_setup looks up the labels that init fills,
 * so it has to run first; start and reset then control the ticking.
 */
#include "recordingstatuswindow.h"

#include "desktoplivetuning.h"
#include "overlaywindow.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"

RecordingStatusWindow::RecordingStatusWindow(QWidget* parent) : UIWindow(parent)
{
    m_tickTimer.setInterval(screengrab::tuning::kLiveClockTickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &RecordingStatusWindow::onTimer);
}

RecordingStatusWindow::~RecordingStatusWindow() = default;

UIBaseWindow* RecordingStatusWindow::creatorOfRecordingStatusWindow(UIBaseWindow* parent)
{
    return new RecordingStatusWindow(parent);
}

void RecordingStatusWindow::ui_setup()
{
    UIWindow::ui_setup();
    m_timeLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("time_label"));
    m_titleLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("title_label"));
}

void RecordingStatusWindow::init()
{
    overlaywindow::applyFlags(this);
    setDragMode(QGraphicsView::NoDrag);
    if (m_timeLabel)
        m_timeLabel->setText(formatLiveTime(0));
    if (m_titleLabel)
        m_titleLabel->setText(tr("recording..."));
}

// Calling this while counting moves the start to now; the label follows at the next tick.
void RecordingStatusWindow::start()
{
    m_startMs = m_clock();
    if (!m_tickTimer.isActive())
        m_tickTimer.start();
}

void RecordingStatusWindow::reset()
{
    if (m_timeLabel)
        m_timeLabel->setText(formatLiveTime(0));
    m_tickTimer.stop();
}

// Empty as long as ui_setup has not found the label.
QString RecordingStatusWindow::timeText() const
{
    return m_timeLabel ? m_timeLabel->text() : QString();
}

void RecordingStatusWindow::onTimer()
{
    if (m_timeLabel)
        m_timeLabel->setText(elapsedLiveTime(m_startMs, m_clock()));
}
