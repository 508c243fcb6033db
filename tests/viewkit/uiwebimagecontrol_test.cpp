/*
 * Runs the web image control against a local server whose answer depends only on the request path.
 * A test sets an address, lets the event loop run until downloadDone or downloadFailed arrives,
 * then compares the pixmap, the failure text and the requests the server has recorded. Spies are
 * connected before the address is set, so no signal can slip by. Where a test has to act in the
 * middle of a download, it first waits until the server has seen the request.
 */
#include "uiwebimagecontrol.h"

#include "httptestserver.h"
#include "qtmessagecapture.h"
#include "qtwait.h"
#include "testcertificates.h"
#include "viewkittesthelpers.h"
#include "viewkittuning.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;

namespace {

// Encodes a one-coloured picture in memory; the buffer has to be open for writing before the image
// is saved into it.
QByteArray pngBytes(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    viewkittest::filledImage(width, height, Qt::magenta).save(&buffer, "PNG");
    return bytes;
}

// The answers of an image host: a picture, a slow picture, a wide picture,
// a web page, a body above the bound, a small body that claims a huge
// picture, a redirect to the picture, a host that never answers, and 404
// for the rest.
HttpAnswer imageHost(const HttpExchange& request)
{
    HttpAnswer answer;
    const QByteArray path = request.path();
    if (path == "/wide.png") {
        // Twice the allowed edge in width and exactly the edge in height, so only the width forces
        // scaling and both sides must halve.
        answer.body = pngBytes(2 * viewkit::tuning::webImageMaxEdgePx, viewkit::tuning::webImageMaxEdgePx);
    } else if (path == "/huge.ppm") {
        // 5000 x 5000 in its header: 100 MB decoded, from a few bytes.
        answer.body = QByteArray("P6\n5000 5000\n255\n") + QByteArray(64, '\0');
    } else if (path == "/hung.png") {
        // The request is recorded but stays unanswered, so the server's answered count does not
        // rise.
        answer.mode = HttpAnswer::Mode::Never;
    } else if (path == "/pic.png" || path == "/slow.png") {
        answer.body = pngBytes(12, 8);
        answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        // 600 ms leaves a test time to step in during the download, and is shorter than the 800
        // and 1200 ms that the tests wait afterwards.
        answer.delayMs = path == "/slow.png" ? 600 : 0;
    } else if (path == "/page") {
        answer.body = "<html>not a picture</html>";
        answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    } else if (path == "/big") {
        // No length announced: the bound must hold on the bytes themselves.
        answer.mode = HttpAnswer::Mode::CloseDelimited;
        // 512 KiB more than the bound, so the limit is passed before the body ends.
        answer.body = QByteArray(int(viewkit::tuning::webImageMaxBodyBytes) + 512 * 1024, 'x');
    } else if (path == "/moved") {
        // The redirect carries a body of its own, so a control that does not follow it has
        // something to decode, and fail on.
        answer.status = 302;
        answer.body = "<a>moved</a>";
        answer.headers.append(qMakePair(QByteArray("Location"), QByteArray("/pic.png")));
    } else {
        answer.status = 404;
        answer.body = "not found";
    }
    return answer;
}

// Counts every request recorded since the server started, so callers compare running totals: 1
// after the first fetch, 2 after the second.
int requestsFor(const HttpTestServer& server, const QByteArray& path)
{
    int count = 0;
    for (const HttpExchange& request : server.requests())
        count += request.path() == path ? 1 : 0;
    return count;
}

class WebImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is in place before the server listens, so no request can arrive without one.
        server.setHandler(&imageHost);
        ASSERT_TRUE(server.listen());
    }

    // host:port/path, without a scheme
    QString bare(const char* path) const { return server.url(QString::fromLatin1(path)).mid(7); }
    // The full address. bare() drops its first 7 characters, the length of the plain http prefix,
    // so it would cut an https address wrongly.
    QString url(const char* path) const { return server.url(QString::fromLatin1(path)); }

    HttpTestServer server;
};

} // namespace

TEST_F(WebImageTest, AddressWithoutSchemeGetsHttpAndTheSameAddressStartsNothing)
{
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(bare("/pic.png"));
    // The prefix is added at once, before anything has been downloaded.
    EXPECT_EQ(control.imageUrl(), url("/pic.png"));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(control.pixmap().size(), QSize(12, 8));
    EXPECT_EQ(requestsFor(server, "/pic.png"), 1);

    control.setImageUrl(url("/pic.png"));  // the stored, prefixed address: nothing new
    // Waits for a signal that must not come; the unchanged request total below shows that no fetch
    // was started either.
    EXPECT_FALSE(done.wait(200));
    EXPECT_EQ(requestsFor(server, "/pic.png"), 1);

    control.setImageUrl(bare("/pic.png"));  // differs from the stored text: fetched again
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(requestsFor(server, "/pic.png"), 2);

    // The scheme is recognised in capitals too: no second prefix is added and the text is stored
    // as given. It differs from the stored address, so it is fetched.
    const QString upper = QStringLiteral("HTTP://") + bare("/pic.png");
    control.setImageUrl(upper);
    EXPECT_EQ(control.imageUrl(), upper);
    ASSERT_TRUE(done.wait(5000));
}

TEST_F(WebImageTest, FailuresAreReportedAndNeverAsDone)
{
    // A path and a fragment of the expected reason; the fragment is searched for, as the full
    // message may say more.
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"/page", "no image"},
        {"/big", "the body is larger than"},
        {"/huge.ppm", "the picture of 5000 x 5000 is larger than"},
        {"/missing", "HTTP status 404"},
    };
    // A fresh control for each case, so a null pixmap means that this failure put nothing in
    // place, not even a part of a picture.
    for (const Case& c : cases) {
        UIWebImageControl control;
        QSignalSpy done(&control, &UIWebImageControl::downloadDone);
        QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
        control.setImageUrl(url(c.path));
        ASSERT_TRUE(failed.wait(10000)) << c.path;
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(QLatin1String(c.why)))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_EQ(done.count(), 0) << c.path;
        EXPECT_TRUE(control.pixmap().isNull()) << c.path;
    }
}

TEST_F(WebImageTest, LargePictureIsScaledDownWhileRead)
{
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(url("/wide.png"));
    ASSERT_TRUE(done.wait(10000));
    constexpr int edge = viewkit::tuning::webImageMaxEdgePx;
    // A picture of 2 x edge by edge becomes edge by edge / 2: the longer side meets the bound and
    // the proportions stay.
    EXPECT_EQ(control.pixmap().size(), QSize(edge, edge / 2));
}

// A host that takes the request and never answers: after the transfer
// time-out the control gives up, says why and keeps its default picture.
TEST_F(WebImageTest, HungHostTimesOutAndTheDefaultPictureStays)
{
    // A throwaway control shows the default time-out; the test itself uses 300 ms to stay short.
    EXPECT_EQ(UIWebImageControl().transferTimeoutMs(), viewkit::tuning::webImageTransferTimeoutMs);
    viewkittest::FixtureDir dir;
    const QString fallback = dir.save("default.png", viewkittest::filledImage(5, 5, Qt::green));
    // Capturing starts before the download, so the logged reason is caught as well as the signal.
    testsupport::QtMessageCapture messages;
    UIWebImageControl control;
    // Set before the address: a local path given during a download would replace that download, as
    // LocalPathDuringADownloadWins shows.
    control.setImagePath(fallback);
    control.setTransferTimeoutMs(300);
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
    control.setImageUrl(url("/hung.png"));
    // Once the request has reached the server, the failure can only come from the missing answer,
    // not from a slow connection.
    ASSERT_TRUE(testsupport::waitFor([&] { return requestsFor(server, "/hung.png") == 1; }, 5000));
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("no picture within 300 ms"));
    EXPECT_TRUE(messages.contains(QStringLiteral("/hung.png not shown: no picture within 300 ms")));
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(control.pixmap().size(), QSize(5, 5));
    EXPECT_EQ(server.answeredCount(), 0);
}

// No redirect is followed: the redirecting reply's body is taken as the
// picture, and this one is none.
TEST_F(WebImageTest, RedirectIsNotFollowed)
{
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
    control.setImageUrl(url("/moved"));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("the body is no image"));
    EXPECT_EQ(done.count(), 0);
    // One request for the redirecting path and none for its target, so the target was not even
    // asked for.
    EXPECT_EQ(requestsFor(server, "/moved"), 1);
    EXPECT_EQ(requestsFor(server, "/pic.png"), 0);
}

TEST_F(WebImageTest, LocalPathDuringADownloadWins)
{
    viewkittest::FixtureDir dir;
    const QString local = dir.save("local.png", viewkittest::filledImage(3, 3, Qt::blue));
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
    control.setImageUrl(url("/slow.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return requestsFor(server, "/slow.png") == 1; }, 5000));
    control.setImagePath(local);
    // The local picture shows at once, without waiting for the download to end.
    EXPECT_EQ(control.pixmap().size(), QSize(3, 3));
    // 1200 ms outlasts the 600 ms answer. Neither signal may fire: a replaced download is dropped
    // silently, not reported as failed.
    EXPECT_FALSE(done.wait(1200));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(control.pixmap().size(), QSize(3, 3));
}

TEST_F(WebImageTest, DestroyedDuringADownload)
{
    auto* control = new UIWebImageControl;
    // Created on the heap so that it can be deleted while its request is still open.
    control->setImageUrl(url("/slow.png"));
    ASSERT_TRUE(testsupport::waitFor([&] { return requestsFor(server, "/slow.png") == 1; }, 5000));
    delete control;
    // Runs past the 600 ms at which the answer was due. The count stays 0, so the connection was
    // dropped with the control, and no late reply reaches a deleted object.
    testsupport::runEventsFor(800);
    EXPECT_EQ(server.answeredCount(), 0);
}

TEST(WebImageTls, HttpsIsUsedAsGivenAndTheServerIsVerified)
{
    testsupport::TestCertificateAuthority authority;
    ASSERT_TRUE(authority.isValid());
    // The certificate names the address the server is reached by; verification compares the two,
    // and a mismatch would fail even with a known authority.
    const testsupport::ServerIdentity identity = authority.issueServerCertificate({QStringLiteral("IP:127.0.0.1")});
    ASSERT_TRUE(identity.isValid());
    HttpTestServer server(identity);
    server.setHandler(&imageHost);
    ASSERT_TRUE(server.listen());
    const QString address = server.url(QStringLiteral("/pic.png"));
    // Guards the test itself: over plain http the checks below would say nothing about TLS.
    ASSERT_TRUE(address.startsWith(QLatin1String("https://")));

    {
        // Not trusted yet: refused.
        UIWebImageControl control;
        QSignalSpy done(&control, &UIWebImageControl::downloadDone);
        QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
        control.setImageUrl(address);
        EXPECT_EQ(control.imageUrl(), address);  // not "http://https://..."
        ASSERT_TRUE(failed.wait(10000));
        // The handshake has to be what failed, not a connection error or a time-out.
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(QLatin1String("SslHandshakeFailedError")))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_EQ(done.count(), 0);
    }

    // Declared before the second control and so destroyed after it: the authority is accepted for
    // that control's whole life and no longer than this test.
    testsupport::ScopedTrustedCertificates trusted({authority.certificate()});
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(address);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(control.pixmap().size(), QSize(12, 8));
}
