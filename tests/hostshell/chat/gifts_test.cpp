// The gift pictures against the fake platform: fetched one at a time in
// list order into the cache folder and memory, kept apart by gift, a
// broken address retried a bounded number of times and then skipped (the
// set then stays incomplete), and the version flag that spares the next
// start every fetch.
#include "sessionfixture.h"

#include "giftinfohelper.h"

#include "pubfunc.h"

#include "qtwait.h"
#include "tempdir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using sessiontest::kWaitMs;
using testsupport::waitFor;

namespace {

const QString kGiftList = QStringLiteral("GiftClientApiController/getGiftList");
// Short waits between the retries of a failed picture.
const GiftRetryPacing kFastRetries{20, 80, 2};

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
    void start()
    {
        helper = std::make_unique<GiftInfoHelper>(dataCenter.get(), serverCommu.get(), serverEvent.get(), nullptr,
                                                  kFastRetries);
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

TEST_F(GiftsTest, PicturesArriveInOrderKeptApartAndABrokenOneIsSkippedAfterItsRetries)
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
    EXPECT_EQ(downloads(), (QStringList{"/g/1.png", "/g/rgb-00c000/logo.png", "/g/missing.jpg", "/g/missing.jpg",
                                        "/g/missing.jpg", "/g/rgb-0000c0/logo.png"}));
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
    EXPECT_EQ(downloads(), (QStringList{"/g/rgb-101010/a.png", "/g/rgb-303030/c.png"}));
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
