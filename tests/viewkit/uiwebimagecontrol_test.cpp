#include "uiwebimagecontrol.h"

#include "loopbackhttpserver.h"
#include "viewkittesthelpers.h"
#include "viewkittuning.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::LoopbackHttpServer;

namespace {

QByteArray pngBytes(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    viewkittest::filledImage(width, height, Qt::magenta).save(&buffer, "PNG");
    return bytes;
}

class WebImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        LoopbackHttpServer::Response picture;
        picture.contentType = "image/png";
        picture.body = pngBytes(12, 8);
        server.route("/pic.png", picture);
        LoopbackHttpServer::Response slow = picture;
        slow.delayMs = 600;
        server.route("/slow.png", slow);
        LoopbackHttpServer::Response text;
        text.contentType = "text/html";
        text.body = "<html>not a picture</html>";
        server.route("/page", text);
        LoopbackHttpServer::Response big;
        big.closeDelimited = true;  // no length announced: the bound must hold on the bytes themselves
        big.body = QByteArray(int(viewkittuning::webImageMaxBodyBytes) + 512 * 1024, 'x');
        server.route("/big", big);
        LoopbackHttpServer::Response moved;
        moved.status = 302;
        moved.contentType = "text/html";
        moved.body = "<a>moved</a>";
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/pic.png")));
        server.route("/moved", moved);
    }

    // host:port/path, without a scheme
    QString bare(const QByteArray& path) const { return server.url(path).mid(7); }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(WebImageTest, AddressWithoutSchemeGetsHttpAndTheSameAddressStartsNothing)
{
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(bare("/pic.png"));
    EXPECT_EQ(control.imageUrl(), server.url("/pic.png"));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(control.pixmap().size(), QSize(12, 8));
    EXPECT_EQ(server.requestCount("/pic.png"), 1);

    control.setImageUrl(server.url("/pic.png"));  // the stored, prefixed address: nothing new
    QCoreApplication::processEvents();
    EXPECT_FALSE(done.wait(200));
    EXPECT_EQ(server.requestCount("/pic.png"), 1);

    control.setImageUrl(bare("/pic.png"));  // differs from the stored text: fetched again
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(server.requestCount("/pic.png"), 2);

    const QString upper = QStringLiteral("HTTP://") + bare("/pic.png");
    control.setImageUrl(upper);
    EXPECT_EQ(control.imageUrl(), upper);
    ASSERT_TRUE(done.wait(5000));
}

TEST_F(WebImageTest, FailuresAreReportedAndNeverAsDone)
{
    struct Case {
        QByteArray path;
        const char* why;
    };
    const Case cases[] = {
        {"/page", "no image"},
        {"/big", "larger than"},
        {"/missing", "ContentNotFoundError"},
    };
    for (const Case& c : cases) {
        UIWebImageControl control;
        QSignalSpy done(&control, &UIWebImageControl::downloadDone);
        QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
        control.setImageUrl(server.url(c.path));
        ASSERT_TRUE(failed.wait(10000)) << c.path.constData();
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(QLatin1String(c.why))) << failed.at(0).at(0).toString().toStdString();
        EXPECT_EQ(done.count(), 0) << c.path.constData();
        EXPECT_TRUE(control.pixmap().isNull()) << c.path.constData();
    }
}

TEST_F(WebImageTest, RedirectIsFollowedToTheImage)
{
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(server.url("/moved"));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(control.pixmap().size(), QSize(12, 8));
    EXPECT_EQ(server.requestCount("/pic.png"), 1);
}

TEST(WebImageTls, HttpsIsUsedAsGivenAndTheServerIsVerified)
{
    // A self-signed certificate for 127.0.0.1: refused until it is trusted.
    viewkittest::FixtureDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), dir.path("key.pem"), QStringLiteral("-out"), dir.path("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile certFile(dir.path("cert.pem"));
    QFile keyFile(dir.path("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QByteArray certificate = certFile.readAll();

    LoopbackHttpServer server;
    ASSERT_TRUE(server.listenTls(certificate, keyFile.readAll()));
    LoopbackHttpServer::Response picture;
    picture.contentType = "image/png";
    picture.body = pngBytes(12, 8);
    server.route("/pic.png", picture);
    const QString address = server.url("/pic.png");
    ASSERT_TRUE(address.startsWith(QLatin1String("https://")));

    {
        UIWebImageControl control;
        QSignalSpy done(&control, &UIWebImageControl::downloadDone);
        QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
        control.setImageUrl(address);
        EXPECT_EQ(control.imageUrl(), address);  // not "http://https://..."
        ASSERT_TRUE(failed.wait(10000));
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(QLatin1String("SslHandshakeFailedError")))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_EQ(done.count(), 0);
    }

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    control.setImageUrl(address);
    const bool arrived = done.wait(10000);
    QSslConfiguration::setDefaultConfiguration(original);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(control.pixmap().size(), QSize(12, 8));
}

TEST_F(WebImageTest, LocalPathDuringADownloadWins)
{
    viewkittest::FixtureDir dir;
    const QString local = dir.save("local.png", viewkittest::filledImage(3, 3, Qt::blue));
    UIWebImageControl control;
    QSignalSpy done(&control, &UIWebImageControl::downloadDone);
    QSignalSpy failed(&control, &UIWebImageControl::downloadFailed);
    control.setImageUrl(server.url("/slow.png"));
    QElapsedTimer started;
    started.start();
    while (server.requestCount("/slow.png") == 0 && started.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    control.setImagePath(local);
    EXPECT_EQ(control.pixmap().size(), QSize(3, 3));
    EXPECT_FALSE(done.wait(1200));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(control.pixmap().size(), QSize(3, 3));
}

TEST_F(WebImageTest, DestroyedDuringADownload)
{
    auto* control = new UIWebImageControl;
    control->setImageUrl(server.url("/slow.png"));
    QCoreApplication::processEvents();
    delete control;
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    SUCCEED();
}
