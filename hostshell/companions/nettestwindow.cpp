/*
 * Runs the upload speed test's window through its testing, done and timed-out pages. init() starts
 * a deadline; the facade's status calls then start the progress ticks and, on a result, swap both
 * for a countdown that closes the window. A timeout, a cancel or a live being started stops the
 * facade's test instead. Closing stops all three timers, whichever of them is running.
 */
#include "nettestwindow.h"

#include "companionresources.h"
#include "companionstuning.h"

#include "layoutwindow.h"

#include "castkitproxy.h"

#include "datacenter.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uiclock.h"
#include "uilabelcontrol.h"
#include "uiprogressbarcontrol.h"
#include "uistackedcontrol.h"

#include "logger.h"

#include <QCloseEvent>

namespace {

const QString kLayout = QStringLiteral(":/layout/nettestwindow.xml");

} // namespace

NetTestWindow::NetTestWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
    // The timers must exist from construction on, since the state queries and closeEvent() use
    // them without a null check.
    setClock(qtClock());
}

NetTestWindow::~NetTestWindow() = default;

void NetTestWindow::setClock(UIClock& clock)
{
    using namespace companions::tuning;
    m_processTimer = clock.makeTimer(this, kNetTestTickMs, true, [this] { on_processTimer_timeout(); });
    m_closeWinTimer = clock.makeTimer(this, kNetTestCloseTickMs, true, [this] { on_closeWinTimer_timeout(); });
    m_timeoutTimer = clock.makeTimer(this, kNetTestTimeoutMs, false, [this] { on_timeoutTimer_timeout(); });
}

bool NetTestWindow::isTesting() const
{
    return m_processTimer->isActive();
}

bool NetTestWindow::isCountingDown() const
{
    return m_closeWinTimer->isActive();
}

bool NetTestWindow::isWaitingForResult() const
{
    return m_timeoutTimer->isActive();
}

UIBaseWindow* NetTestWindow::creatorOfNetTestWindow(UIBaseWindow* parent)
{
    return new NetTestWindow(parent);
}

NetTestWindow* NetTestWindow::create(UIBaseWindow* parent)
{
    companions::registerCompanionClasses();
    return chat::buildLayoutWindow<NetTestWindow>(kLayout, parent);
}

void NetTestWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    // These three may stay null when the layout lacks them, so each later use checks first.
    m_stackedControl = findRequiredChild<UIStackedControl>(this, QStringLiteral("stackedControl"));
    m_processBarControl = findRequiredChild<UIProgressBarControl>(this, QStringLiteral("processBarControl"));
    m_secondLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("secondLabel"));
    if (m_stackedControl)
        m_stackedControl->setCurrentIndex(TestingPage);
    if (m_processBarControl) {
        m_processBarControl->setRange(0, companions::tuning::kNetTestSteps);
        m_processBarControl->setValue(0);
    }
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &NetTestWindow::on_cancelButton_clicked);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("timedOutOkButton")))
        connect(button, &UIButtonControl::clicked, this, &QWidget::close);
}

// dataCenter must not be null, as it is used at once; castkitProxy may be. The test is not started
// here, but its deadline is, so a test that never reports is covered too.
void NetTestWindow::init(DataCenter* dataCenter, CastkitProxy* castkitProxy)
{
    m_dataCenter = dataCenter;
    m_castkitProxy = castkitProxy;
    m_dataCenter->setWindowShowStatus(Data::NetTestWindow, true);
    connect(m_dataCenter, &DataCenter::sigLiveStateChanged, this, &NetTestWindow::on_sigLiveStateChanged);
    m_timeoutTimer->start();
}

void NetTestWindow::on_sigLiveStateChanged()
{
    // Once the result is in, neither timer runs and only the countdown is left, so a live starting
    // then does not cut it short.
    if (m_dataCenter->liveState() < DataCenter::kLiveStartAsked || !(isTesting() || isWaitingForResult()))
        return;
    logInfo("NetTestWindow::on_sigLiveStateChanged a live starts: the speed test is stopped");
    // closeEvent() deals with the timers but not with the facade, so the test is stopped here
    // before closing.
    stopFacadeTest();
    close();
}

int NetTestWindow::currentPage() const
{
    return m_stackedControl ? m_stackedControl->currentIndex() : -1;
}

int NetTestWindow::progressValue() const
{
    return m_processBarControl ? m_processBarControl->value() : 0;
}

QString NetTestWindow::secondsText() const
{
    return m_secondLabel ? m_secondLabel->text() : QString();
}

void NetTestWindow::on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed)
{
    logInfo("NetTestWindow::on_sigOnUploadSpeedTestStatus status == %d, nSpeed = %u", int(status), nSpeed);
    switch (status) {
    // The deadline keeps running from init() and is not restarted here.
    case KxVelvane::UPLOAD_SPEED_TEST_STARTED:
        m_ticks = 0;
        m_processTimer->start();
        break;
    case KxVelvane::UPLOAD_SPEED_TEST_FINISHED:
        // The countdown can outlast the deadline: with a result 12 s after init() it would end at
        // 17 s, and at 15 s the timed-out page would replace the done page.
        m_timeoutTimer->stop();
        if (m_stackedControl)
            m_stackedControl->setCurrentIndex(DonePage);
        m_ticks = 0;
        m_processTimer->stop();
        m_closeWinTimer->start();
        break;
    }
}

void NetTestWindow::on_processTimer_timeout()
{
    // Integer division turns ticks into steps: 9 ticks give 0, 10 give 1 and 37 give 3. From 50
    // ticks on, the cap holds the bar at 5 however late the result comes.
    ++m_ticks;
    if (m_processBarControl)
        m_processBarControl->setValue(
            qMin(m_ticks / companions::tuning::kNetTestTicksPerStep, companions::tuning::kNetTestSteps));
}

void NetTestWindow::on_closeWinTimer_timeout()
{
    // With no label there is no count to keep, so the first tick closes the window.
    if (!m_secondLabel) {
        close();
        return;
    }
    // The label's text is itself the counter, so the layout's text sets the length. From "5" the
    // ticks show 4, 3, 2, 1 and 0, and the fifth closes the window. Text that is not a number
    // reads as 0 and closes it on the first tick.
    const int seconds = m_secondLabel->text().toInt();
    m_secondLabel->setText(QString::number(seconds - 1));
    if (seconds <= 1)
        close();
}

void NetTestWindow::on_timeoutTimer_timeout()
{
    logWarning("NetTestWindow::on_timeoutTimer_timeout no result of the speed test: it is stopped");
    // The window stays open on the timed-out page, so the progress ticks have to be stopped here
    // rather than left to closeEvent().
    m_processTimer->stop();
    stopFacadeTest();
    if (m_stackedControl)
        m_stackedControl->setCurrentIndex(TimedOutPage);
}

void NetTestWindow::on_cancelButton_clicked()
{
    stopFacadeTest();
    close();
}

// Shared by the cancel button, the timeout and a starting live; without a proxy it does nothing.
void NetTestWindow::stopFacadeTest()
{
    if (m_castkitProxy)
        m_castkitProxy->stopUploadSpeedTest();
}

void NetTestWindow::closeEvent(QCloseEvent* event)
{
    // Stopped first, so that no tick reaches a window that is closed but not yet deleted.
    m_processTimer->stop();
    m_closeWinTimer->stop();
    m_timeoutTimer->stop();
    BaseThemeWindow::closeEvent(event);
    // Takes back the shown status set in init(); the check covers a window closed before init()
    // gave it a data center.
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::NetTestWindow, false);
}
