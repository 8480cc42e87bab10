/*
 * Checks the release settings that FanqieUploadManager keeps per account, and the naming commands
 * that depend on them. The settings tests store accounts, start a manager, assign through its
 * setters and read the stored accounts back, so they see what was saved and not just what the
 * manager holds. Others feed raw JSON to the loader to pin its defaults and limits. The naming
 * tests add stored jobs and follow both the job titles and the message shown to the user. Accounts
 * and jobs have to be stored before start(), which reads them.
 */
#include "ReleaseFixture.h"
#include "release/browser/ChromeSession.h"
#include "release/browser/ReleaseSite.h"
#include "release/model/ReleaseNaming.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestReleaseSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;

    // Decodes the saved list anew on each call. It needs a stored list with at least one account,
    // and looks at the first one only.
    FanqieAccount stored() const { return decodeFanqieAccounts(*fx->storedAccounts()).first(); }

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        // The random source is process-wide and outlives the fixture, so it is reset separately.
        ReleaseNaming::setRandomSource(nullptr);
        fx.reset();
    }

    void everyAssignmentRewritesTheAccounts()
    {
        FanqieAccount a = account(u"A"_s);
        // One collected musician, so the test can compare a typed name that matches with one that
        // does not.
        a.musicians = QList<FanqieMusician>{{u"1234567890"_s, u"歌手"_s, std::nullopt, std::nullopt}};
        fx->storeAccounts({a});
        auto m = fx->start();
        m->setSelectedMusicianID(u"1234567890"_s);
        m->setArtist(u"歌手"_s);
        m->setReleaseCoverSize(2000);
        QCOMPARE(stored().musicianID, u"1234567890"_s);
        QCOMPARE(stored().musicianProfiles->value(u"1234567890"_s).coverSize, 2000);

        // A typed name that is not a collected musician files the profile under the name.
        m->setArtist(u"新名字"_s);
        // The old ID must be cleared, or the new name would stay tied to the earlier musician.
        QCOMPARE(stored().musicianID, QString());
        QVERIFY(stored().musicianProfiles->contains(u"新名字"_s));
        // Typing the collected name again finds its ID without a new selection.
        m->setArtist(u"歌手"_s);
        QCOMPARE(stored().musicianID, u"1234567890"_s);

        // An equal value is written too.
        Settings().remove(u"fanqieAccounts"_s);
        m->setLyricist(m->lyricist());
        QVERIFY(fx->storedAccounts());

        // The limit is raised to 1 only in the stored copy; the property keeps the 0 that was
        // typed.
        m->setAlbumSongLimit(0);
        QCOMPARE(stored().albumSongLimit, 1);
        QCOMPARE(m->albumSongLimit(), 0);
        // The text is cleaned before saving: brackets go, and the second 伤感版 is then a repeat.
        m->setSuffixPoolText(u"（伤感版）\n伤感版\nDJ版"_s);
        QCOMPARE(stored().suffixPool, QStringList({u"伤感版"_s, u"DJ版"_s}));
    }

    void emptyArtistAddsNoProfile()
    {
        fx->storeAccounts({account(u"A"_s)});
        auto m = fx->start();
        m->setLyricist(u"词作者"_s);
        QCOMPARE(stored().lyricist, u"词作者"_s);
        // With no artist there is no key to file a profile under, so the map is stored but empty.
        // The lyricist is still saved on the account itself.
        QVERIFY(stored().musicianProfiles->isEmpty());
        QCOMPARE(stored().musicianID, QString());
    }

    void automaticQueueRecordsWhenItWasSwitchedOn()
    {
        fx->storeAccounts({account(u"A"_s)});
        auto m = fx->start();
        m->setAutomaticQueue(true);
        const auto since = stored().automaticQueueSince;
        QVERIFY(since);
        // Saving an unrelated setting must not move the start time, since the whole account is
        // rewritten on each assignment.
        m->setLyricist(u"x"_s);
        QCOMPARE(stored().automaticQueueSince, since);
        m->setAutomaticQueue(false);
        QVERIFY(!stored().automaticQueueSince);
    }

    void storedValuesLoadAsTheirDefaults_data()
    {
        // A fragment of JSON added to the account object; an empty one means the tested key is
        // absent.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        // Loaded limits are held to 1 to 100: 0 becomes 1 and 250 becomes 100, while an absent
        // limit becomes 10.
        QTest::newRow("limit 0") << QByteArray(R"("albumSongLimit":0)") << "albumSongLimit" << QVariant(qint64(1));
        QTest::newRow("limit 250") << QByteArray(R"("albumSongLimit":250)") << "albumSongLimit" << QVariant(qint64(100));
        QTest::newRow("limit absent") << QByteArray() << "albumSongLimit" << QVariant(qint64(10));
        // The comparison is case-sensitive, so capitals count as an unknown mode and fall back to
        // exclusive.
        QTest::newRow("mode in capitals") << QByteArray(R"("authorizationMode":"NONEXCLUSIVE")") << "authorizationMode" << QVariant(u"exclusive"_s);
        QTest::newRow("mode empty") << QByteArray(R"("authorizationMode":"")") << "authorizationMode" << QVariant(u"exclusive"_s);
        QTest::newRow("mode nonexclusive") << QByteArray(R"("authorizationMode":"nonexclusive")") << "authorizationMode" << QVariant(u"nonexclusive"_s);
        // Unlike the authorization mode, an unknown identity is kept as stored and not replaced by
        // a default.
        QTest::newRow("identity unknown kept") << QByteArray(R"("signingIdentity":"other")") << "signingIdentity" << QVariant(u"other"_s);
        QTest::newRow("second suffix absent") << QByteArray() << "secondVersionSuffix" << QVariant(u"回响版"_s);
        QTest::newRow("random naming absent") << QByteArray() << "randomNaming" << QVariant(true);
        QTest::newRow("fast mode absent") << QByteArray() << "fastReleaseMode" << QVariant(true);
        QTest::newRow("keep e-sign absent") << QByteArray() << "keepElectronicSignPage" << QVariant(true);
        QTest::newRow("account self absent") << QByteArray() << "useAccountSelf" << QVariant(false);
        // musicianID is empty in this row, so the size in the profile filed under the name is not
        // used and the property shows 1440. The next row has the ID and gets its 3000.
        QTest::newRow("profile under a name") << QByteArray(R"("musicianProfiles":{"歌手":{"lyricist":"","composer":"","producer":"","coverPath":"","coverSize":3000}})")
                                              << "releaseCoverSize" << QVariant(qint64(1440));
        QTest::newRow("profile under the id") << QByteArray(R"("musicianID":"1","musicianProfiles":{"1":{"lyricist":"","composer":"","producer":"","coverPath":"","coverSize":3000}})")
                                              << "releaseCoverSize" << QVariant(qint64(3000));
    }
    void storedValuesLoadAsTheirDefaults()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // The object is left open here; the closing brace follows after the optional parts.
        QByteArray object = R"({"id":"A","label":"甲","portalName":"","musicianName":"歌手","lyricist":"","composer":"","coverPath":"","aiDefaultNoApplied":true)";
        // The key is added only if the row does not bring its own, so the object never has it
        // twice.
        if (!extra.contains("musicianID"))
            object += R"(,"musicianID":"")";
        if (!extra.isEmpty())
            object += ',' + extra;
        const QByteArray data = '[' + object + "}]";
        // Raw bytes are stored so that a row can leave a key out or give it a value no setter
        // would write.
        Settings().setData(u"fanqieAccounts"_s, data);
        auto m = fx->start();
        // The property is looked up by name at run time, and the expected QVariant carries the
        // type as well, hence the qint64 in the rows.
        QCOMPARE(m->property(qPrintable(property)), expected);
        // Loading writes nothing back but the start-up's own save of the list as read.
        QCOMPARE(encodeFanqieAccounts(decodeFanqieAccounts(*fx->storedAccounts())), encodeFanqieAccounts(decodeFanqieAccounts(data)));
    }

    void contractSettingsClearAPreparedContract()
    {
        fx->storeAccounts({account(u"A"_s)});
        auto m = fx->start();
        m->setContractReady(true);
        // Assigning the authorization mode it already has leaves the prepared contract alone.
        m->setAuthorizationMode(m->authorizationMode());
        QVERIFY(m->contractReady());
        m->setSigningIdentity(u"company"_s);
        QVERIFY(!m->contractReady());
        m->setContractReady(true);
        // The company setter clears the flag even for an equal value, so code that only refreshes
        // fields must not go through it.
        m->setSigningCompany(m->signingCompany());
        QVERIFY(!m->contractReady());
        m->setContractReady(true);
        // Loading the profile fills in settings without counting as a change to the contract.
        m->loadProfile();
        QVERIFY(m->contractReady());
    }

    void labels()
    {
        // An identity that was never chosen is shown as personal.
        QCOMPARE(FanqieUploadManager::signingIdentityLabel(std::nullopt), u"个人"_s);
        QCOMPARE(FanqieUploadManager::signingIdentityLabel(u"personal"_s), u"个人"_s);
        QCOMPARE(FanqieUploadManager::signingIdentityLabel(u"soleproprietor"_s), u"个体工商户"_s);
        QCOMPARE(FanqieUploadManager::signingIdentityLabel(u"company"_s), u"企业"_s);
        fx->storeAccounts({account(u"A"_s)});
        auto m = fx->start();
        QCOMPARE(m->contractAuthorizationLabel(), u"独家"_s);
        m->setContractAuthorizationMode(u"nonexclusive"_s);
        QCOMPARE(m->contractAuthorizationLabel(), u"非独家"_s);
    }

    // Sentences other tests take as their expected values, pinned here once.
    void userFacingSentences_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("browser gone") << ChromeSessionFailure::interruptedText()
                                      << u"发行浏览器已关闭或页面已刷新，本批上传中断，可重新开始"_s;
        QTest::newRow("no site address") << ReleaseSite::notConfiguredMessage()
                                         << u"尚未设置番茄音乐官网地址（fanqieSiteHost），请先在设置中填写"_s;
        QTest::newRow("jobs still loading") << FanqieUploadManager::jobsLoadingText() << u"正在读取发行任务，请稍候…"_s;
    }
    void userFacingSentences()
    {
        QFETCH(QString, shown);
        QFETCH(QString, sentence);
        QCOMPARE(shown, sentence);
    }

    void namingOperationsReportThroughTheMessage()
    {
        ReleaseNaming::setRandomSource([](qsizetype) { return 0; });
        fx->storeAccounts({account(u"A"_s), account(u"B"_s)}, u"A"_s);
        // Four jobs cover the cases: a version whose name is fixed by its state, one that may be
        // renamed, one bound to an official work, and one of another account.
        FanqieUploadJob first = releaseJob(u"A"_s, u"r"_s, 0, u"待核对"_s);
        first.title = u"晴天（回响）"_s;
        first.namingSuffix = u"回响"_s;
        FanqieUploadJob second = releaseJob(u"A"_s, u"r"_s, 1, u"资料不全"_s);
        FanqieUploadJob bound = releaseJob(u"A"_s, u"b"_s, 1);
        bound.officialWorkID = u"7000000000001"_s;
        FanqieUploadJob other = releaseJob(u"B"_s, u"r"_s, 1);
        fx->storeJobs({first, second, bound, other});
        auto m = fx->start();

        m->setRandomNaming(false);
        // Empty brackets clean to an empty suffix, which is what the first version already has, so
        // the two would share a title.
        m->setSecondVersionSuffix(u"（）"_s);
        m->applyPendingNaming();
        QCOMPARE(m->message(), u"两个版本的自定义后缀必须不同"_s);

        // The version in "待核对" holds "回响": the fixed second suffix may not repeat it.
        m->setSecondVersionSuffix(u"(回响)"_s);
        m->applyPendingNaming();
        QCOMPARE(m->message(), u"自定义后缀与该歌曲已进入发行流程的版本重复，请换一个后缀"_s);
        // A refused suffix leaves the old title in place.
        QCOMPARE(m->jobStore().find(second.id)->title, u"晴天（DJ版）"_s);

        m->setSecondVersionSuffix(u"回响版"_s);
        m->applyPendingNaming();
        QCOMPARE(m->message(), u"已更新尚未上传的版本名称；重试时保持名称不变"_s);
        QCOMPARE(m->jobStore().find(second.id)->title, u"晴天（回响版）"_s);
        QCOMPARE(m->jobStore().find(bound.id)->title, u"晴天（DJ版）"_s);
        // Only the selected account's jobs are renamed; B keeps its title although its job is a
        // version 1 too.
        QCOMPARE(m->jobStore().find(other.id)->title, u"晴天（DJ版）"_s);
        QCOMPARE(m->jobStore().find(first.id)->title, u"晴天（回响）"_s); // never renamed in "待核对"

        // Takes the suffix off version 0 and puts the job back to 待上传, even from 待核对, where
        // applyPendingNaming() left it alone. Only the one first version is counted.
        m->restoreFirstVersionNames();
        QCOMPARE(m->message(), u"已恢复 1 个版本1原歌名；版本2需设置正式后缀"_s);
        QCOMPARE(m->jobStore().find(first.id)->title, u"晴天"_s);
        QCOMPARE(m->jobStore().find(first.id)->state, u"待上传"_s);
        QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());

        // While work is running both commands return without a change of message, so the text set
        // here must survive.
        m->setIsWorking(true);
        m->setMessage(u"忙"_s);
        m->restoreFirstVersionNames();
        m->applyPendingNaming();
        QCOMPARE(m->message(), u"忙"_s);
    }

    void suffixForNewVersionUsesTheStoredAccount()
    {
        FanqieAccount a = account(u"A"_s);
        a.randomNaming = false;
        fx->storeAccounts({a});
        fx->storeJobs({releaseJob(u"A"_s, u"r"_s, 0), releaseJob(u"B"_s, u"s"_s, 1)});
        auto m = fx->start();
        // Version 0 of r is already queued under A, so no suffix is free for it.
        QCOMPARE(m->suffixForNewVersion(u"r"_s, u"A"_s, 0), std::nullopt);
        QCOMPARE(m->suffixForNewVersion(u"r"_s, u"A"_s, 1), u"后缀2"_s);
        // An empty suffix is a valid answer here: it names a plain first version and must not be
        // read as a refusal.
        QCOMPARE(m->suffixForNewVersion(u"s"_s, u"A"_s, 0), u""_s);
        // An unknown account gives none; the selected account does not stand in for it.
        QCOMPARE(m->suffixForNewVersion(u"r"_s, u"missing"_s, 1), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestReleaseSettings)
#include "tst_releasesettings.moc"
