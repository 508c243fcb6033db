#pragma once
// The upload speed test: a worker thread POSTs 51200-byte bodies to the given
// URL for about five seconds and reports the bytes per second. Reports reach
// the GUI thread as posted events.

#include "castkit_global.h"
#include "castkittypes.h"
#include "sigslot.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct SpeedTestRun;

class CASTKIT_EXPORT TestSpeed : public QObject {
    Q_OBJECT

public:
    // The clock a run measures its time with, in milliseconds: the
    // performance counter unless a test hands in its own.
    using MsClock = std::function<uint64_t()>;

    explicit TestSpeed(QObject* parent = nullptr, MsClock clock = {});
    ~TestSpeed() override;

    void startUploadSpeedTest(const std::wstring& url);
    void stopUploadSpeedTest();

    // One POST; true for the status codes 200, 204 and 206. `stop`, when
    // set, aborts the request.
    static bool postSpeedTestData(const std::string& url, const std::string& extraHeaders, const char* body,
                                  size_t size, const std::atomic<bool>* stop = nullptr);

    // Emitted on the GUI thread (the facade's sigUploadSpeedTestStatus).
    xsignals::signal<void(KxVelvane::UPLOAD_SPEED_TEST_STATUS, unsigned int)> sigUploadSpeedTestStatus;

protected:
    bool event(QEvent* e) override;

private:
    MsClock m_clock;
    std::shared_ptr<SpeedTestRun> m_run;  // null when no test runs
    std::thread m_worker;
    std::wstring m_url;
};
