#include "recordingstatuswindow.h"

#include "desktoplivetuning.h"
#include "overlaywindow.h"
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

void RecordingStatusWindow::init()
{
    overlaywindow::applyFlags(this);
    setDragMode(QGraphicsView::NoDrag);
    m_timeLabel = findChild<UILabelControl*>(QStringLiteral("time_label"));
    if (m_timeLabel)
        m_timeLabel->setText(formatLiveTime(0));
    if (auto* title = findChild<UILabelControl*>(QStringLiteral("title_label")))
        title->setText(tr("recording..."));
}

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

QString RecordingStatusWindow::timeText() const
{
    return m_timeLabel ? m_timeLabel->text() : QString();
}

void RecordingStatusWindow::onTimer()
{
    if (m_timeLabel)
        m_timeLabel->setText(elapsedLiveTime(m_startMs, m_clock()));
}
