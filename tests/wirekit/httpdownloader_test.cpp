// Downloads through the process-wide pool, to a slot and to a file.

#include "httpdownloader.h"
#include "httprequestdelegate.h"

#include "httptestserver.h"
#include "qtwait.h"
#include "tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::waitFor;

namespace {

// Downloads from a local server through HttpDownloader's static calls, and checks what reaches the
// receiver's slot and what is left on disk. The fixture's handler chooses the answer by path, so a
// test picks a delay, a cut, an error, silence or a large body through its URL. Results gather in
// the receiver while waitFor runs the event loop, and tests with several cases clear them before
// each one. The pool and its bounds belong to the whole process, so the test that changes the
// bounds sets them again at its end.
constexpr int kWaitMs = 10000;

// The slot copies what it needs out of the delegate, which doesn't outlive its report. Q_OBJECT in
// a source file needs the .moc include at the end of this file.
class DownloadReceiver : public QObject {
    Q_OBJECT
public:
    struct Result {
        QString taskId;
        bool ok = false;
        int status = 0;
        QByteArray data;
        QString errorText;
    };
    QList<Result> results;

public slots:
    void on_download_done(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
    {
        results.append({reqDelegate->taskId(), bSucc, reqDelegate->httpStatus(), data, reqDelegate->errorText()});
    }
};

// The form that Qt's SLOT() macro yields: the digit 1, then the signature. It has to follow any
// change to the slot's parameters, as the compiler doesn't check it.
const char* const kSlot = "1on_download_done(HttpRequestDelegate*, bool, const QByteArray&)";

// Gives 7, 138, 13 and so on. As 131 is odd, all 256 byte values occur before the pattern repeats,
// so zero bytes and high bytes are covered and lost or shifted data shows up in a comparison.
QByteArray picture(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

// Names in the folder other than the expected ones: leftovers of a temporary file.
QStringList strayFiles(const QString& folder, const QStringList& expected)
{
    // Hidden files are asked for as well, since a temporary file whose name starts with a dot
    // would otherwise be missed.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

class HttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The handler reads content and large from the fixture when a request comes, so a test may
        // still change them after SetUp.
        server.setHandler([this](const HttpExchange& exchange) {
            HttpAnswer answer;
            answer.body = content;
            const QByteArray path = exchange.path();
            if (path == "/slow")
                answer.delayMs = 1500;  // the whole pool is busy before a worker frees
            else if (path == "/cut")
                answer.mode = HttpAnswer::Mode::CutShort;
            else if (path == "/missing")
                answer.status = 404;
            else if (path == "/hang")
                answer.mode = HttpAnswer::Mode::Never;
            else if (path == "/unsized")
                answer.mode = HttpAnswer::Mode::CloseDelimited;
            // Kept apart from the chain above because /unsized needs both a mode and the large
            // body. /big announces its length, while /unsized ends only when the connection
            // closes.
            if (path == "/big" || path == "/unsized")
                answer.body = large;
            return answer;
        });
        folder = QString::fromStdString(temp.path());
    }

    HttpTestServer server;
    // 40960 bytes stay below the 65536 that the broken-download test allows, and the 204800 of the
    // large body exceed them.
    QByteArray content = picture(40 * 1024);
    QByteArray large = picture(200 * 1024);
    testsupport::TempDir temp;
    QString folder;
    DownloadReceiver receiver;
};

TEST_F(HttpDownloaderTest, OneSharedPoolOfTwentyDeliversEveryDownloadToTheSlot)
{
    content = "logo";
    QList<QPointer<HttpRequestDelegate>> delegates;
    for (int i = 0; i < 25; ++i) {
        // The slot by name and by member function alike.
        const QString url = server.url(QStringLiteral("/slow?gift=%1").arg(i));
        // Even numbers go by member function and odd ones by name, 13 and 12 downloads. If each
        // form had its own pool of twenty, all 25 would reach the server at once and the count of
        // 20 below would fail.
        HttpRequestDelegate* delegate = i % 2 ? HttpDownloader::get(url, &receiver, kSlot)
                                              : HttpDownloader::get(url, &receiver, &DownloadReceiver::on_download_done);
        ASSERT_NE(delegate, nullptr);
        EXPECT_FALSE(delegate->isForcePost());
        // The caller may still name the download before the event loop runs.
        delegate->setTaskId(QStringLiteral("gift-%1").arg(i));
        delegates.append(delegate);
    }
    ASSERT_TRUE(waitFor([&] { return server.requests().size() >= 20; }, kWaitMs));
    // Long enough for a twenty-first request to show up, and far less than the 1500 ms before a
    // worker is free again.
    testsupport::runEventsFor(100);
    EXPECT_EQ(server.requests().size(), 20) << "more than one pool of twenty";

    ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 25; }, kWaitMs));
    testsupport::runEventsFor(50);
    EXPECT_EQ(receiver.results.size(), 25);
    QSet<QString> names;
    for (const DownloadReceiver::Result& result : receiver.results) {
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.data, "logo");
        names.insert(result.taskId);
    }
    // 25 different names show that each id set after get() returned came through to the slot, and
    // that no download stood in for another.
    EXPECT_EQ(names.size(), 25);
    for (const QPointer<HttpRequestDelegate>& delegate : delegates)
        EXPECT_TRUE(delegate.isNull());
    for (const HttpExchange& exchange : server.requests())
        EXPECT_EQ(exchange.method, "GET");
}

TEST_F(HttpDownloaderTest, DownloadLandsCompleteUnderItsName)
{
    const QString target = folder + QStringLiteral("/gift_7.png");
    HttpRequestDelegate* delegate =
        HttpDownloader::getToFile(server.url(QStringLiteral("/gift.png?v=3")), target, &receiver, kSlot);
    ASSERT_NE(delegate, nullptr);
    ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 1; }, kWaitMs));
    EXPECT_TRUE(receiver.results[0].ok);
    // The query goes to the server unchanged, although the file's name has nothing to do with the
    // URL.
    EXPECT_EQ(server.requests().last().target, "/gift.png?v=3");

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    // Only the owner may have access: masking with the four group and other bits must leave
    // nothing.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(strayFiles(folder, {QStringLiteral("gift_7.png")}), QStringList());
}

TEST_F(HttpDownloaderTest, BrokenDownloadLeavesNothingUnderItsName)
{
    // Both bounds act on the shared pool. 600 ms keeps the hanging case short, and 64 KiB lets the
    // normal 40 KiB body through, so that /cut and /missing fail for their own reasons and not for
    // size.
    HttpDownloader::setRequestTimeoutMs(600);
    HttpDownloader::setMaxDownloadBytes(64 * 1024);
    struct Case {
        const char* path;
        const char* why;
    };
    const std::vector<Case> cases = {{"/cut", "cut short"},     {"/missing", "error status"},
                                     {"/hang", "time-out"},     {"/big", "announced too large"},
                                     {"/unsized", "grew too large"}};
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.why);
        receiver.results.clear();
        const QString target = folder + QStringLiteral("/broken.png");
        ASSERT_NE(HttpDownloader::getToFile(server.url(QString::fromLatin1(broken.path)), target, &receiver, kSlot),
                  nullptr);
        ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 1; }, kWaitMs));
        EXPECT_FALSE(receiver.results[0].ok);
        // Neither the final name nor a temporary file may remain, whether the download failed
        // before, during or after its body.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(strayFiles(folder, {}), QStringList());
    }

    // A complete file already under the name survives a broken download.
    const QString kept = folder + QStringLiteral("/kept.png");
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous picture");
    }
    receiver.results.clear();
    // A download that opened the final name at its start would already have emptied the old
    // picture when the reply breaks off. The old content survives only if the name is touched
    // after the body is complete.
    ASSERT_NE(HttpDownloader::getToFile(server.url(QStringLiteral("/cut")), kept, &receiver, kSlot), nullptr);
    ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 1; }, kWaitMs));
    EXPECT_FALSE(receiver.results[0].ok);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "previous picture");

    // Later tests in this process use the same pool: the next but one requires a time-out above 10
    // s.
    HttpDownloader::setRequestTimeoutMs(30000);
    HttpDownloader::setMaxDownloadBytes(16 * 1024 * 1024);
}

TEST_F(HttpDownloaderTest, ALinkAtTheNameIsReplacedAndNothingIsWrittenThroughIt)
{
    testsupport::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.file("theirs"));
    struct Case {
        const char* what;
        bool targetExists;
    };
    for (const Case& c : {Case{"a dangling link", false}, Case{"a link to a file", true}}) {
        SCOPED_TRACE(c.what);
        // Both cases start without the outside file, so the dangling link really points to
        // nothing.
        QFile::remove(outside);
        if (c.targetExists) {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("their file");
        }
        const QString target = folder + QStringLiteral("/gift_9.png");
        // The first round leaves a regular file here, and QFile::link() fails when the name is
        // taken.
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(outside, target));
        receiver.results.clear();
        ASSERT_NE(HttpDownloader::getToFile(server.url(QStringLiteral("/gift.png")), target, &receiver, kSlot),
                  nullptr);
        ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 1; }, kWaitMs));
        EXPECT_TRUE(receiver.results[0].ok);

        // The name must now hold a file of its own. Opening the target for writing would have
        // followed the link and put the picture into the outside file.
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
        // The outside file keeps its old content, or, behind the dangling link, has not been
        // created.
        if (c.targetExists)
            EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(outside.toStdString())), "their file");
        else
            EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_EQ(strayFiles(folder, {QStringLiteral("gift_9.png")}), QStringList());
    }
}

TEST_F(HttpDownloaderTest, ADownloadsOwnBoundsAreTighterThanThePools)
{
    struct Case {
        const char* path;
        // The bytes come first, then the milliseconds. A time of 0 is not a time-out of zero: /big
        // with 0 ms still ends because of its size.
        DownloadLimits limits;
        const char* errorText;
    };
    const Case cases[] = {
        {"/hang", DownloadLimits{0, 300}, "time-out"},
        {"/big", DownloadLimits{1000, 0}, "reply too large"},
        {"/unsized", DownloadLimits{1000, 0}, "reply too large"},
    };
    // The pool's own time-out must be longer than kWaitMs, so that a time-out seen within the wait
    // can only come from the 300 ms given here.
    ASSERT_GT(HttpDownloader::requestTimeoutMs(), 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        receiver.results.clear();
        ASSERT_NE(HttpDownloader::get(server.url(QString::fromLatin1(c.path)), &receiver, kSlot, c.limits), nullptr);
        ASSERT_TRUE(waitFor([&] { return receiver.results.size() == 1; }, kWaitMs));
        EXPECT_FALSE(receiver.results[0].ok);
        EXPECT_EQ(receiver.results[0].errorText, QString::fromLatin1(c.errorText));
    }
}

TEST_F(HttpDownloaderTest, SlotThatDoesNotFitSendsNothing)
{
    EXPECT_EQ(HttpDownloader::get(server.url(QStringLiteral("/x")), &receiver, "1noSuchSlot(int)"), nullptr);
    EXPECT_EQ(HttpDownloader::get(server.url(QStringLiteral("/x")), nullptr, kSlot), nullptr);
    // The member-function form gets a null pointer with a type, since a bare nullptr doesn't say
    // which class the receiver has.
    const DownloadReceiver* noReceiver = nullptr;
    EXPECT_EQ(HttpDownloader::get(server.url(QStringLiteral("/x")), noReceiver, &DownloadReceiver::on_download_done),
              nullptr);
    // The receiver and slot fit here; the empty file name alone makes the call return null.
    EXPECT_EQ(HttpDownloader::getToFile(server.url(QStringLiteral("/x")), QString(), &receiver, kSlot), nullptr);
    // Requests leave from the event loop, so without running it the empty list below would prove
    // nothing.
    testsupport::runEventsFor(100);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace

#include "httpdownloader_test.moc"
