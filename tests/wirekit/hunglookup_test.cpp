// A name server that never answers, in a private network: a request whose
// host name lookup hangs ends at its own time-out, and is stopped at once,
// without the event loop waiting for the lookup to give up (seconds later).

#include "httptransfer.h"

#include "dualstackhost.h"
#include "hangingnameserver.h"
#include "qtwait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using wirekit::HttpTransfer;
using wirekit::HttpTransferRequest;

namespace {

constexpr int kTimeoutMs = 1000;
// Far below the lookup's own time-out, far above a request's time-out.
constexpr qint64 kWithoutWaitingMs = testsupport::kHangingLookupSeconds * 1000 / 2;

HttpTransferRequest requestToUnknownName()
{
    HttpTransferRequest request;
    request.url = QUrl(QStringLiteral("http://lookup.test/api/login"));
    request.timeoutMs = kTimeoutMs;
    return request;
}

} // namespace

TEST(HungNameLookup, ARequestEndsAtItsTimeOutAndStopsAtOnce)
{
    std::string why;
    if (!testsupport::inPrivateNetwork(&why))
        GTEST_SKIP() << why;
    testsupport::HangingNameServer dns;
    ASSERT_TRUE(dns.isHanging()) << dns.lastError();

    HttpTransfer timedOut;
    bool finished = false;
    QObject::connect(&timedOut, &HttpTransfer::finished, [&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    timedOut.start(requestToUnknownName());
    ASSERT_TRUE(testsupport::waitFor([&] { return finished; }, 3 * kWithoutWaitingMs));
    EXPECT_LT(clock.elapsed(), kWithoutWaitingMs);
    EXPECT_EQ(timedOut.failure(), HttpTransfer::Failure::TimedOut);
    EXPECT_EQ(timedOut.failureText(), QStringLiteral("time-out"));

    HttpTransfer stopped;
    stopped.start(requestToUnknownName());
    testsupport::runEventsFor(kTimeoutMs / 4);  // the lookup is under way
    ASSERT_TRUE(stopped.isRunning());
    clock.restart();
    stopped.stop();
    EXPECT_LT(clock.elapsed(), kWithoutWaitingMs);
}
