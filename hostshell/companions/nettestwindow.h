#pragma once
// The progress of the upload speed test that the video settings window
// starts: a bar of five steps while the facade's test runs (about 5 s),
// then "you can start live now" with a countdown of 5 s after which the
// window closes. "cancel" stops the test. When no result comes within
// 15 s of opening (the facade missing or its test not starting), the test
// is stopped and the window says it could not be done. Its timers run on a
// clock, Qt's unless a test hands in its own. GUI thread only.

#include "basethemewindow.h"

#include "castkittypes.h"

#include <memory>

class CastkitProxy;
class DataCenter;
class UIClock;
class UITimer;
class UILabelControl;
class UIProgressBarControl;
class UIStackedControl;

class NetTestWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    enum Page { TestingPage = 0, DonePage = 1, TimedOutPage = 2 };

    explicit NetTestWindow(QWidget* parent = nullptr);
    ~NetTestWindow() override;

    static UIBaseWindow* creatorOfNetTestWindow(UIBaseWindow* parent);
    // Built from its layout over `parent` (the video settings window); null
    // when that fails.
    static NetTestWindow* create(UIBaseWindow* parent);
    // Records the window as shown and starts waiting for the result; the
    // test is stopped through the facade bridge.
    void init(DataCenter* dataCenter, CastkitProxy* castkitProxy);
    // The clock its timers run on; before init().
    void setClock(UIClock& clock);

    int currentPage() const;
    int progressValue() const;
    QString secondsText() const;
    bool isTesting() const;
    bool isCountingDown() const;
    bool isWaitingForResult() const;

public slots:
    void on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed);
    // A live that starts ends a test still running: it would take the
    // live's upload.
    void on_sigLiveStateChanged();
    void on_processTimer_timeout();
    void on_closeWinTimer_timeout();
    void on_timeoutTimer_timeout();
    void on_cancelButton_clicked();

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stopFacadeTest();

    std::unique_ptr<UITimer> m_processTimer;
    std::unique_ptr<UITimer> m_closeWinTimer;
    std::unique_ptr<UITimer> m_timeoutTimer;
    int m_ticks = 0;  // of the process timer since the test started
    // Set by init; null before.
    DataCenter* m_dataCenter = nullptr;
    CastkitProxy* m_castkitProxy = nullptr;
    UIStackedControl* m_stackedControl = nullptr;
    UIProgressBarControl* m_processBarControl = nullptr;
    UILabelControl* m_secondLabel = nullptr;
};
