#include "KugouPageFixture.h"
#include "TestClock.h"
#include "base/Clock.h"

using namespace hv;
using namespace hv::test;

namespace {
const QString checkKey = QStringLiteral("GET /v2/get_userinfo_qrcode");
const QString initialStatus = QStringLiteral("请使用酷狗音乐 App 扫码登录");
const QString expiredStatus = QStringLiteral("二维码已过期，请刷新");

QJsonObject state(int status) { return QJsonObject{{QStringLiteral("status"), status}}; }

int checksFor(const KugouStandin &kugou, const QString &key)
{
    int n = 0;
    for (const StandinRequest &r : kugou.received(checkKey))
        n += KugouStandin::paramsOf(r).value(QStringLiteral("qrcode")) == key;
    return n;
}
} // namespace

class TestKugouLogin : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    std::unique_ptr<KugouStandin> kugou;
    std::unique_ptr<TestClock> clock;

    QJsonObject confirmed(const QJsonValue &nickname = QStringLiteral("听歌的人")) const
    {
        QJsonObject o{{QStringLiteral("status"), 4},
                      {QStringLiteral("token"), kugou->token},
                      {QStringLiteral("userid"), kugou->userID.toLongLong()}};
        if (!nickname.isUndefined())
            o.insert(QStringLiteral("nickname"), nickname);
        return o;
    }

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
        kugou = std::make_unique<KugouStandin>(testLoginSalt, testRankSalt);
        configureKugou(*kugou);
        clock = std::make_unique<TestClock>();
    }
    void cleanup()
    {
        clock.reset();
        kugou.reset();
        home.reset();
    }

    void freshStartShowsTheEmptyPage()
    {
        AppModel model;
        QCOMPARE(model.kugouLoginStatus(), initialStatus);
        QVERIFY(model.kugouQRCode().isNull());
        QVERIFY(model.references().isEmpty());
        QCOMPARE(model.selectedRank(), 0);
        QCOMPARE(model.rankPage(), 1);
        QVERIFY(model.referenceSource().isEmpty());
        QVERIFY(settle());
        QVERIFY(!model.kugouLoggedIn());
        QVERIFY(kugou->requests().isEmpty());
    }

    void scanAndConfirmLogsInAndSurvivesARestart()
    {
        // scanned, then waiting again: the line keeps the scanned text until the confirmation
        kugou->qrStates = {state(1), state(2), state(1), confirmed()};
        {
            AppModel model;
            TextLog status(model, &AppModel::kugouLoginStatusChanged, &AppModel::kugouLoginStatus);
            model.startKugouLogin();
            QCOMPARE(model.kugouLoginStatus(), QStringLiteral("正在生成酷狗登录二维码…"));
            QTRY_VERIFY(model.kugouLoggedIn());
            QCOMPARE(status.values,
                     QStringList({QStringLiteral("正在生成酷狗登录二维码…"), QStringLiteral("请用酷狗音乐 App 扫码"),
                                  QStringLiteral("已扫码，请在手机上确认"), QStringLiteral("酷狗已登录：听歌的人")}));
            QCOMPARE(model.kugouNickname(), QStringLiteral("听歌的人"));
            QVERIFY(model.kugouQRCode().isNull());
            QCOMPARE(kugou->received(checkKey).size(), 4);
            QTRY_COMPARE(kugou->received(QStringLiteral("GET /ocean/v6/rank/list")).size(), 1); // ranks load
            QTRY_VERIFY(!model.rankLoading());
        }
        const KugouSessionStore::ReadResult stored = storedSession();
        QCOMPARE(stored.session.token, kugou->token);
        QCOMPARE(stored.session.userID, QStringLiteral("987"));

        AppModel restarted;
        QTRY_VERIFY(restarted.kugouLoggedIn());
        QCOMPARE(restarted.kugouNickname(), QStringLiteral("听歌的人"));
        QCOMPARE(restarted.kugouLoginStatus(), initialStatus); // the restore leaves the line alone
        QTRY_COMPARE(kugou->received(QStringLiteral("GET /ocean/v6/rank/list")).size(), 2);
        QCOMPARE(kugou->received(checkKey).size(), 4); // nothing is checked with the service
    }

    void confirmationWithoutNicknameShowsTheDefault()
    {
        kugou->qrStates = {confirmed(QJsonValue::Undefined)};
        AppModel model;
        model.startKugouLogin();
        QTRY_VERIFY(model.kugouLoggedIn());
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("酷狗已登录：酷狗用户"));
    }

    void qrThatIsNeverScannedExpiresAfterNinetyChecks()
    {
        kugou->qrStates = {state(1)};
        AppModel model;
        model.startKugouLogin();
        QTRY_COMPARE_WITH_TIMEOUT(model.kugouLoginStatus(), expiredStatus, 20000);
        clock->advance(std::chrono::seconds(10)); // past the next check's time: a 91st must not come
        QVERIFY(settle());
        QCOMPARE(kugou->received(checkKey).size(), 90);
        QVERIFY(!model.kugouLoggedIn());
        QVERIFY(!model.kugouQRCode().isNull()); // the last code stays until a new login
    }

    void pollEndsOnTheFirstFinalAnswer_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("status");
        QTest::newRow("expired") << state(3) << 200 << expiredStatus;
        QTest::newRow("no status") << QJsonObject() << 200 << expiredStatus;
        QTest::newRow("no credentials") << state(4) << 200 << QStringLiteral("酷狗扫码成功，但没有返回账号凭据");
        QTest::newRow("service down") << QJsonObject() << 500 << QStringLiteral("酷狗服务暂时不可用");
    }
    void pollEndsOnTheFirstFinalAnswer()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, httpStatus);
        QFETCH(QString, status);
        if (httpStatus == 200)
            kugou->qrStates = {answer};
        else
            kugou->script(checkKey, StandinReply::json(QJsonObject(), httpStatus));
        AppModel model;
        model.startKugouLogin();
        QTRY_COMPARE(model.kugouLoginStatus(), status);
        QVERIFY(settle());
        QCOMPARE(kugou->received(checkKey).size(), 1);
        QVERIFY(!model.kugouLoggedIn());
        QVERIFY(!storedSession().session.isLoggedIn());
    }

    void unusableQRCodeStartsNoPoll()
    {
        kugou->qrImage = QStringLiteral("data:image/png;base64,not base64!");
        AppModel model;
        model.startKugouLogin();
        QTRY_COMPARE(model.kugouLoginStatus(), QStringLiteral("酷狗没有返回可用的登录二维码"));
        QVERIFY(settle());
        QVERIFY(kugou->received(checkKey).isEmpty());
        QVERIFY(model.kugouQRCode().isNull());
    }

    void newLoginStopsTheOldPoll()
    {
        kugou->qrStates = {state(1)};
        AppModel model;
        model.startKugouLogin();
        QTRY_VERIFY(checksFor(*kugou, QStringLiteral("qr-key-1")) >= 2);

        kugou->qrKey = QStringLiteral("qr-key-2");
        model.startKugouLogin();
        QTRY_VERIFY(checksFor(*kugou, QStringLiteral("qr-key-2")) >= 1);
        const int oldChecks = checksFor(*kugou, QStringLiteral("qr-key-1"));
        QTRY_VERIFY(checksFor(*kugou, QStringLiteral("qr-key-2")) >= 4);
        QCOMPARE(checksFor(*kugou, QStringLiteral("qr-key-1")), oldChecks);
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("请用酷狗音乐 App 扫码"));
    }

    void logoutDuringQRCreationStartsNoPoll()
    {
        kugou->script(QStringLiteral("GET /v2/qrcode"),
                      [this] {
                          StandinReply r = StandinReply::json(QJsonObject{
                              {QStringLiteral("status"), 1},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("qrcode"), kugou->qrKey},
                                                                   {QStringLiteral("qrcode_img"), kugou->qrImage}}}});
                          r.delayMs = 200;
                          return r;
                      }());
        clock->setIdleAdvance(false); // the code arrives after the sign-out
        AppModel model;
        model.startKugouLogin();
        QTRY_COMPARE(kugou->received(QStringLiteral("GET /v2/qrcode")).size(), 1);
        QVERIFY(!await(model.logoutKugou()).error);
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("已退出酷狗"));
        clock->advance(std::chrono::seconds(1));
        QTRY_COMPARE(kugou->inFlight(), 0);
        QVERIFY(settle());
        QVERIFY(kugou->received(checkKey).isEmpty());
        QVERIFY(model.kugouQRCode().isNull());
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("已退出酷狗"));
    }

    void logoutKeepsTheDeviceAndClearsTheKugouState()
    {
        kugou->rankTree = QJsonArray{rankNode(7, QStringLiteral("飙升榜"))};
        kugou->rankSongs[7] = rankSongs(3, QStringLiteral("a"));
        const KugouSession before = storeLogin(*kugou);
        AppModel model;
        QTRY_VERIFY(model.kugouLoggedIn());
        QTRY_COMPARE(model.rankLoadMessage(), QStringLiteral("全部榜单 1/1 已缓存"));
        QTRY_VERIFY(!model.rankLoading());
        QCOMPARE(model.references().size(), 3);
        model.setReferenceQuery(QStringLiteral("晚风"));
        const ReferenceSong picked = model.references().first();
        model.setSelectedReference(picked);
        model.setSelectedReferenceIDs({picked.mid});
        model.setSelectedReferences({picked});
        model.setReferenceLyrics(QStringLiteral("一句\n两句"));
        const QString epoch = model.rankLoadEpoch();
        const qsizetype sent = kugou->requests().size();

        QVERIFY(!await(model.logoutKugou()).error);

        const KugouSessionStore::ReadResult stored = storedSession();
        QCOMPARE(stored.state, KugouSessionStore::ReadState::Stored);
        QCOMPARE(stored.session.guid, before.guid);
        QCOMPARE(stored.session.mid, before.mid);
        QCOMPARE(stored.session.dev, before.dev);
        QCOMPARE(stored.session.dfid, before.dfid);
        QVERIFY(stored.session.token.isEmpty() && stored.session.userID.isEmpty() && stored.session.nickname.isEmpty());

        QVERIFY(!model.kugouLoggedIn());
        QVERIFY(model.kugouNickname().isEmpty());
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("已退出酷狗"));
        QVERIFY(model.rankLoadEpoch() != epoch);
        QVERIFY(model.rankCache().isEmpty());
        QVERIFY(model.referenceRanks().isEmpty());
        QVERIFY(model.references().isEmpty());
        QVERIFY(!model.selectedReference());
        QVERIFY(model.selectedReferenceIDs().isEmpty() && model.selectedReferences().isEmpty());
        QVERIFY(model.referenceLyrics().isEmpty());
        // what the page was looking at stays
        QCOMPARE(model.selectedRank(), 7);
        QCOMPARE(model.rankTotal(), 3);
        QCOMPARE(model.referenceSource(), QStringLiteral("飙升榜"));
        QCOMPARE(model.referenceQuery(), QStringLiteral("晚风"));
        QCOMPARE(model.rankLoadMessage(), QStringLiteral("全部榜单 1/1 已缓存"));
        QCOMPARE(kugou->requests().size(), sent); // nothing goes to Kugou

        AppModel restarted;
        QVERIFY(settle());
        QVERIFY(!restarted.kugouLoggedIn());
    }

    void logoutWhileLoggedOutStillClearsTheStore()
    {
        KugouSession half;
        half.token = kugou->token; // a token without a user id is not a login
        half.nickname = QStringLiteral("半个");
        QVERIFY(!await(KugouSessionStore::save(half)).error);
        AppModel model;
        QVERIFY(settle());
        QVERIFY(!model.kugouLoggedIn());
        QVERIFY(kugou->received(QStringLiteral("GET /ocean/v6/rank/list")).isEmpty());

        QVERIFY(!await(model.logoutKugou()).error);
        QCOMPARE(model.kugouLoginStatus(), QStringLiteral("已退出酷狗"));
        const KugouSession stored = storedSession().session;
        QCOMPARE(stored.guid, half.guid);
        QVERIFY(stored.token.isEmpty() && stored.nickname.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKugouLogin)
#include "tst_kugoulogin.moc"
