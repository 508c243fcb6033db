// The gift pictures against the fake platform: fetched a few at a time
// into the cache folder and memory, kept apart by gift, a broken address
// retried a bounded number of times and then skipped (the set then stays
// incomplete), and the version flag that spares the next start every fetch.
// Against a hostile picture host: pictures that would take much memory
// decoded are held at the shown size or refused, bad and hung addresses do
// not hold up a good picture, and a link planted in the cache folder is
// replaced, never written through.
#include "sessionfixture.h"

#include "giftinfohelper.h"

#include "pubfunc.h"

#include "hostilepictureserver.h"
#include "qtwait.h"
#include "tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using sessiontest::kWaitMs;
using testsupport::waitFor;

namespace {

const QString kGiftList = QStringLiteral("GiftClientApiController/getGiftList");
// Short waits between the retries of a failed picture.
const GiftFetchPacing kFastRetries{20, 80, 2};

QString cacheFolder()
{
    return QString::fromStdWString(pubfunc::getAppCacheDirPath());
}

QString storedFlag()
{
    return QString::fromStdWString(pubfunc::getUserInfoString(L"GiftVersion", L"VerFlag", L"<none>"));
}

class GiftsTest : public sessiontest::SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        QDir(cacheFolder()).removeRecursively();
        QFile::remove(QString::fromStdWString(pubfunc::getUserInfoFileName()));
        base = QStringLiteral("http://127.0.0.1:%1").arg(fake().apiPort());
        listReplies = std::make_unique<QSignalSpy>(serverEvent.get(), &ServerEvent::sigGiftListResp);
    }
    void TearDown() override
    {
        helper.reset();
        listReplies.reset();
        SessionFixture::TearDown();
    }

    // The platform's list from now on: {id, address} each.
    void listGifts(const QList<QPair<int, QString>>& gifts)
    {
        QJsonArray list;
        for (const auto& [id, logo] : gifts)
            list.append(QJsonObject{{"id", id}, {"name", QStringLiteral("gift %1").arg(id)}, {"logo", logo}});
        ASSERT_TRUE(fake().setReply(kGiftList, QJsonObject{{"data", QJsonObject{{"list", list}}}}));
    }

    // A helper as the composition root makes it, then the version flag's
    // reply, as after a login.
    void start(const GiftFetchPacing& pacing = kFastRetries)
    {
        helper = std::make_unique<GiftInfoHelper>(dataCenter.get(), serverCommu.get(), serverEvent.get(), nullptr,
                                                  pacing);
        helper->init();
        serverCommu->reqGiftVersionFlag();
    }

    // Until `lists` list replies were taken and every picture is settled.
    bool waitUntilDone(int lists = 1)
    {
        return waitFor([&] { return listReplies->count() >= lists && helper->pendingTaskCount() == 0; }, kWaitMs);
    }

    QStringList downloads()
    {
        QStringList paths;
        for (const QJsonValue& path : fake().command({{"cmd", "downloads"}}).value("downloads").toArray())
            paths << path.toString();
        return paths;
    }

    QRgb colourOf(int id) const
    {
        const QImage image = helper->giftImage(id);
        return image.isNull() ? 0 : image.pixel(0, 0);
    }

    QString base;
    std::unique_ptr<GiftInfoHelper> helper;
    std::unique_ptr<QSignalSpy> listReplies;
};

} // namespace

TEST(GiftCacheFile, IsTheGiftIdAndThePlainLastPartOfTheAddress)
{
    const QString folder = cacheFolder();
    struct Case {
        const char* url;
        QString expected;
    };
    const Case cases[] = {
        {"http://host/g/logo.png", folder + "/7_logo.png"},
        {"logo.png", folder + "/7_logo.png"},  // no "/": the whole address
        {"http://host/g/", QString()},
        {"http://host/g/.", QString()},
        {"http://host/g/..", QString()},
        {"http://host/g/a\\b.png", QString()},
        {"http://host/g/c:d.png", QString()},
        {"http://host/g/a?b=1", QString()},
        {"http://host/g/a\tb.png", QString()},
        {"http://host/g/a\nb.png", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GiftInfoHelper::giftCacheFilePath(7, QString::fromUtf8(c.url)), c.expected) << c.url;
    EXPECT_EQ(GiftInfoHelper::giftCacheFilePath(7, QStringLiteral("http://host/g/a") + QChar(0) + "b.png"),
              QString());
}

TEST_F(GiftsTest, PicturesArriveKeptApartAndABrokenOneIsSkippedAfterItsRetries)
{
    listGifts({{1, base + "/g/1.png"},
               {2, base + "/g/rgb-00c000/logo.png"},
               {3, base + "/g/missing.jpg"},
               {4, base + "/g/rgb-0000c0/logo.png"},
               {5, base + "/g/bad:name.png"}});
    start();
    ASSERT_TRUE(waitUntilDone());

    EXPECT_EQ(colourOf(1), qRgb(200, 40, 40));
    // Two addresses ending in the same name: each gift its own picture.
    EXPECT_EQ(colourOf(2), qRgb(0, 192, 0));
    EXPECT_EQ(colourOf(4), qRgb(0, 0, 192));
    EXPECT_TRUE(QFile::exists(cacheFolder() + "/2_logo.png"));
    EXPECT_TRUE(QFile::exists(cacheFolder() + "/4_logo.png"));
    // The missing picture was asked for three times (two retries), and the
    // pictures after it still came; a name that is no file name is not
    // fetched at all.
    EXPECT_TRUE(helper->giftImage(3).isNull());
    EXPECT_TRUE(helper->giftImage(5).isNull());
    QStringList fetched = downloads();
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList{"/g/1.png", "/g/missing.jpg", "/g/missing.jpg", "/g/missing.jpg",
                                    "/g/rgb-0000c0/logo.png", "/g/rgb-00c000/logo.png"}));
    // The reason Wirekit gave is in the log.
    EXPECT_NE(sessiontest::applicationLog().find("id = 3: HTTP status 404"), std::string::npos);
    // One picture is missing: the set is not recorded as complete.
    EXPECT_EQ(storedFlag(), "<none>");
    EXPECT_TRUE(helper->giftImage(99).isNull());
}

TEST_F(GiftsTest, ACompleteSetIsRecordedAndTheNextStartFetchesNothing)
{
    listGifts({{1, base + "/g/rgb-101010/a.png"}, {2, base + "/g/rgb-202020/b.png"}});
    start();
    ASSERT_TRUE(waitUntilDone());
    EXPECT_EQ(storedFlag(), "v1");
    EXPECT_EQ(downloads().size(), 2);

    // The next start: same flag, everything cached.
    ASSERT_TRUE(fake().clear());
    const std::string userIni = testsupport::readFile(QString::fromStdWString(pubfunc::getUserInfoFileName()).toStdString());
    helper.reset();
    start();
    ASSERT_TRUE(waitUntilDone(2));
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_EQ(colourOf(1), qRgb(16, 16, 16));
    EXPECT_EQ(colourOf(2), qRgb(32, 32, 32));
    EXPECT_EQ(testsupport::readFile(QString::fromStdWString(pubfunc::getUserInfoFileName()).toStdString()), userIni);
}

TEST_F(GiftsTest, ANewFlagReplacesTheCachedPicturesAndACachedOneInTheMiddleLoadsAtOnce)
{
    listGifts({{1, base + "/g/rgb-101010/a.png"}, {2, base + "/g/rgb-202020/b.png"}, {3, base + "/g/rgb-303030/c.png"}});
    // A stale picture of gift 1 under another flag: deleted and fetched again.
    QDir().mkpath(cacheFolder());
    QImage stale(4, 3, QImage::Format_RGB32);
    stale.fill(qRgb(255, 255, 255));
    ASSERT_TRUE(stale.save(cacheFolder() + "/1_a.png"));
    ASSERT_TRUE(pubfunc::setUserInfoString(L"GiftVersion", L"VerFlag", L"v0"));
    start();
    ASSERT_TRUE(waitUntilDone());
    EXPECT_EQ(colourOf(1), qRgb(16, 16, 16));
    EXPECT_EQ(storedFlag(), "v1");

    // Flag equal, the middle picture cached, the others not.
    helper.reset();
    ASSERT_TRUE(fake().clear());
    QFile::remove(cacheFolder() + "/1_a.png");
    QFile::remove(cacheFolder() + "/3_c.png");
    start();
    ASSERT_TRUE(waitUntilDone(2));
    QStringList fetched = downloads();
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList{"/g/rgb-101010/a.png", "/g/rgb-303030/c.png"}));
    EXPECT_EQ(colourOf(2), qRgb(32, 32, 32));
    EXPECT_EQ(colourOf(3), qRgb(48, 48, 48));
}

TEST_F(GiftsTest, ListRepliesThatOverlapAFetchStartNoSecondFetchAndEveryPictureLandsWithItsGift)
{
    listGifts({{1, base + "/g/rgb-101010/a.png"}, {2, base + "/g/rgb-202020/b.png"}, {3, base + "/g/rgb-303030/c.png"}});
    helper = std::make_unique<GiftInfoHelper>(dataCenter.get(), serverCommu.get(), serverEvent.get(), nullptr,
                                              kFastRetries);
    helper->init();
    helper->on_sigGiftVersionFlagResp(QStringLiteral("v1"));
    serverCommu->reqGiftInfoList();
    serverCommu->reqGiftInfoList();
    ASSERT_TRUE(waitUntilDone(3));
    EXPECT_EQ(colourOf(1), qRgb(16, 16, 16));
    EXPECT_EQ(colourOf(2), qRgb(32, 32, 32));
    EXPECT_EQ(colourOf(3), qRgb(48, 48, 48));
    // Each picture fetched once; the later lists found them cached.
    QStringList fetched = downloads();
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList{"/g/rgb-101010/a.png", "/g/rgb-202020/b.png", "/g/rgb-303030/c.png"}));
}

TEST_F(GiftsTest, AnEmptyListQueuesNothingAndWritesNoFlag)
{
    listGifts({});
    start();
    ASSERT_TRUE(waitUntilDone());
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_EQ(storedFlag(), "<none>");
}

TEST_F(GiftsTest, APictureSavedOverALinkInTheCacheReplacesTheLinkAndWritesNothingOutside)
{
    // The flag matches, so the cache is not cleared first: the planted link
    // is still there when the picture arrives.
    ASSERT_TRUE(pubfunc::setUserInfoString(L"GiftVersion", L"VerFlag", L"v1"));
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    testsupport::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.file("planted.png"));
    const QString cached = cacheFolder() + "/1_a.png";
    ASSERT_TRUE(QFile::link(outside, cached));
    listGifts({{1, base + "/g/rgb-101010/a.png"}});
    start();
    ASSERT_TRUE(waitUntilDone());

    EXPECT_FALSE(QFileInfo::exists(outside));
    const QFileInfo file(cached);
    EXPECT_FALSE(file.isSymLink());
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(colourOf(1), qRgb(16, 16, 16));
}

namespace {

class HostileGiftsTest : public GiftsTest {
protected:
    void SetUp() override
    {
        GiftsTest::SetUp();
        ASSERT_TRUE(pictures.start()) << pictures.lastError();
    }

    QString at(const std::string& path) const { return QString::fromStdString(pictures.url(path)); }

    testsupport::HostilePictureServer pictures;
};

constexpr int kShownSide = chat::tuning::kGiftPictureSize;

} // namespace

TEST_F(HostileGiftsTest, PicturesThatWouldTakeMuchMemoryAreHeldAtTheShownSizeOrRefused)
{
    // The largest picture decoded is one at the decode bound.
    const int bound = 1024;
    ASSERT_EQ(qint64(bound) * bound * 4, chat::tuning::kGiftMaxDecodeBytes);
    struct Case {
        const char* path;
        QSize shown;  // empty: no picture
    };
    const Case cases[] = {
        {"/good/00c000/400x200/wide.png", QSize(kShownSide, kShownSide / 2)},
        {"/good/0000c0/1024x1024/bound.png", QSize(kShownSide, kShownSide)},
        {"/good/c00000/1025x1024/past.png", QSize()},
        {"/good/c0c000/3x5/small.png", QSize(15, kShownSide)},
        {"/huge/header.png", QSize()},
        {"/bomb/bomb.png", QSize()},
        {"/truncated/cut.png", QSize()},
        {"/text/page.png", QSize()},
    };
    QList<QPair<int, QString>> gifts;
    for (int i = 0; i < int(std::size(cases)); ++i)
        gifts.append({i + 1, at(cases[i].path)});
    listGifts(gifts);

    // Fetched and decoded, then again from the cache at the next start.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "fetched" : "from the cache");
        start();
        ASSERT_TRUE(waitUntilDone(round));
        qint64 heldBytes = 0;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].path);
            const QImage image = helper->giftImage(i + 1);
            EXPECT_EQ(image.isNull() ? QSize() : image.size(), cases[i].shown);
            heldBytes += image.sizeInBytes();
        }
        EXPECT_EQ(helper->heldPictureCount(), int(std::size(cases)));
        EXPECT_EQ(helper->heldPictureBytes(), heldBytes);
        EXPECT_LE(heldBytes, qint64(std::size(cases)) * kShownSide * kShownSide * 4);
        EXPECT_EQ(colourOf(2), qRgb(0, 0, 192));
        EXPECT_EQ(storedFlag(), "v1");
    }
    EXPECT_EQ(pictures.requestCount("/bomb/bomb.png"), 1);
}

TEST_F(HostileGiftsTest, ABodyLargerThanAGiftPictureIsCutOffAndTheGiftSkipped)
{
    const std::string endless = "/oversized/" + std::to_string(8 * chat::tuning::kGiftMaxDownloadBytes) + "/big.png";
    listGifts({{1, at(endless)}, {2, at("/good/101010/4x4/after.png")}});
    start();
    ASSERT_TRUE(waitUntilDone());
    EXPECT_TRUE(helper->giftImage(1).isNull());
    EXPECT_EQ(colourOf(2), qRgb(16, 16, 16));
    EXPECT_EQ(pictures.requestCount(endless), 1 + kFastRetries.retries);
    EXPECT_FALSE(QFileInfo::exists(GiftInfoHelper::giftCacheFilePath(1, at(endless))));
    EXPECT_NE(sessiontest::applicationLog().find("id = 1: reply too large"), std::string::npos);
    EXPECT_EQ(storedFlag(), "<none>");
}

TEST_F(HostileGiftsTest, BadAndHungAddressesInFrontHoldUpNoGoodPicture)
{
    GiftFetchPacing shortTimeOut;
    shortTimeOut.requestTimeoutMs = 300;
    struct Case {
        const char* what;
        QStringList inFront;
        GiftFetchPacing pacing;
        // The hung requests still held when the good picture is in: it did
        // not wait for their time-out.
        bool hungStillHeld;
    };
    const Case cases[] = {
        {"four bad addresses and a hung server",
         {at("/status/404/a.png"), at("/status/500/b.png"),
          QString::fromStdString(testsupport::HostilePictureServer::refusedUrl("/c.png")), at("/cut/d.png"),
          at("/hang/e.png")},
         GiftFetchPacing(),
         true},
        {"a hung server in every fetch slot",
         {at("/hang/1.png"), at("/hang/2.png"), at("/hang/3.png"), at("/hang/4.png"), at("/hang/5.png")},
         shortTimeOut,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPair<int, QString>> gifts;
        for (const QString& url : c.inFront)
            gifts.append({int(gifts.size()) + 1, url});
        const std::string good = "/good/00c000/8x8/" + std::to_string(int(&c - cases)) + ".png";
        gifts.append({99, at(good)});
        ASSERT_TRUE(fake().resetReplies());
        listGifts(gifts);
        start(c.pacing);
        ASSERT_TRUE(waitFor([&] { return !helper->giftImage(99).isNull(); }, kWaitMs));
        EXPECT_EQ(colourOf(99), qRgb(0, 192, 0));
        EXPECT_EQ(pictures.requestCount(good), 1);
        if (c.hungStillHeld) {
            EXPECT_TRUE(waitFor([&] { return pictures.hangingRequests() == 1; }, kWaitMs));
            EXPECT_GE(helper->fetchesInFlight(), 1);
        }
        helper.reset();
    }
}
