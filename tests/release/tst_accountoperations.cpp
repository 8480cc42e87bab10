/*
 * Drives the release manager's account and musician operations over seeded accounts and jobs,
 * checking both what it shows and what it stores. Tests write their data through the fixture first
 * and start the manager afterwards; one that needs other jobs stores them and starts again.
 * Messages serve as evidence too: they tell a refusal from a success, and a marker text left
 * standing proves that a call did nothing.
 */
#include "ReleaseFixture.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;


class TestAccountOperations : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;

private slots:
    // QtTest runs init before each test function and each data row, and cleanup after it even when
    // it failed, so no accounts or jobs carry over.
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup() { fx.reset(); }

    void switchingParksAndRestoresViewAndContract()
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"乙"_s)}, u"A"_s);
        // A job of account B that waits for authorization. Switching to B must pick up both its ID
        // and its mode.
        FanqieUploadJob waiting = releaseJob(u"B"_s, u"r"_s, 0, u"等待授权"_s);
        waiting.authorizationMode = u"nonexclusive"_s;
        fx->storeJobs({waiting});
        auto m = fx->start();
        // Reading the view creates it, and the pointer is kept to show later that A gets this same
        // view back.
        ReleaseWebView *viewA = m->webView();
        // State that belongs to A: it must be put aside on leaving and return with A, without
        // leaking into B.
        m->setContractReady(true);
        m->setContractAuthorizationMode(u"exclusive"_s);

        m->selectAccount(u"B"_s);
        QCOMPARE(m->selectedAccountID(), u"B"_s);
        // The choice is written to the settings as part of the switch, so a restart would find B
        // selected.
        QCOMPARE(Settings().string(u"fanqieSelectedAccountID"_s), u"B"_s);
        QCOMPARE(m->webView()->accountID(), u"B"_s);
        QCOMPARE(m->authorizationJobIDs(), QStringList{waiting.id});
        QVERIFY(!m->contractReady());
        // B's mode comes from its waiting job and not from the exclusive mode just set for A.
        QCOMPARE(m->contractAuthorizationMode(), u"nonexclusive"_s);
        QCOMPARE(m->accountLabel(), u"乙"_s);
        QCOMPARE(m->message(), u"已切换账号。音乐人资料已载入，点击打开浏览器可继续登录或采集。"_s);

        m->selectAccount(u"A"_s);
        QCOMPARE(m->webView(), viewA);
        QVERIFY(m->contractReady());
        QCOMPARE(m->contractAuthorizationMode(), u"exclusive"_s);
        QVERIFY(m->authorizationJobIDs().isEmpty());
        m->selectAccount(u"B"_s);
        QCOMPARE(fx->viewsMade, QStringList({u"A"_s, u"B"_s})); // one view per account

        // The current account, an unknown one, or a busy manager: nothing happens.
        m->setMessage(u"x"_s);
        m->selectAccount(u"B"_s);
        m->selectAccount(u"missing"_s);
        // Set only for the last call: A is known and not current, so the busy state alone has to
        // refuse it.
        m->setIsWorking(true);
        m->selectAccount(u"A"_s);
        QCOMPARE(m->selectedAccountID(), u"B"_s);
        QCOMPARE(m->message(), u"x"_s);
    }

    // The view is made on its first read: a switch before that makes none for the account left.
    void switchingBeforeTheViewIsReadMakesOnlyTheIncomingView()
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"乙"_s)}, u"A"_s);
        auto m = fx->start();
        // A's view has not been read at this point, so none exists for it.
        m->selectAccount(u"B"_s);
        QCOMPARE(m->webView()->accountID(), u"B"_s);
        QCOMPARE(fx->viewsMade, QStringList{u"B"_s});
        m->selectAccount(u"A"_s);
        QCOMPARE(m->webView()->accountID(), u"A"_s);
        m->selectAccount(u"B"_s);
        // B comes first because its view was read first; going back to B adds no third entry.
        QCOMPARE(fx->viewsMade, QStringList({u"B"_s, u"A"_s}));
    }

    void deletingAnAccountCancelsItsJobsAndKeepsItsChrome()
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s)}, u"A"_s);
        FanqieUploadJob busy = releaseJob(u"A"_s, u"busy"_s, 0, u"等待授权"_s);
        fx->storeJobs({busy});
        auto m = fx->start();

        // A job waiting for authorization blocks the deletion unless it is paused, so this refusal
        // changes nothing and the next part can use the same account.
        QVERIFY(!m->deleteAccount(u"A"_s));
        QCOMPARE(m->message(), u"该账号还有上传或待签署批次，请先完成或取消后删除。"_s);

        // Paused, the waiting job no longer blocks; a released one keeps its state.
        FanqieUploadJob paused = busy;
        paused.automaticUploadPaused = true;
        FanqieUploadJob released = releaseJob(u"A"_s, u"done"_s, 0, u"审核中"_s);
        fx->storeJobs({paused, released});
        m = fx->start();
        // Opens A's browser session, so that the deletion has one to disconnect.
        m->chromeSession(u"A"_s);
        QVERIFY(m->deleteAccount(u"A"_s));
        // The paused job can no longer be released without its account and is cancelled with a
        // reason, while the job already under review keeps its state.
        QCOMPARE(m->jobStore().find(paused.id)->state, u"已取消"_s);
        QCOMPARE(m->jobStore().find(paused.id)->detail, u"发行账号已从本地删除，已停止自动发行"_s);
        QCOMPARE(m->jobStore().find(released.id)->state, u"审核中"_s);
        QCOMPARE(m->selectedAccountID(), u"B"_s);
        QCOMPARE(fx->session(u"A"_s).disconnects, 1);
        QCOMPARE(m->message(), u"账号已从本地列表删除；成品、发行记录和 Chrome 登录资料保留。"_s);
        // Read back from the file, which shows that the cancellation was saved and not only held
        // in memory.
        QCOMPARE(readFanqieUploadJobsFile(fx->jobsFile())->first().state, u"已取消"_s);

        // Deleting the last account does not leave the list empty: a new one with the default
        // label takes its place and is selected.
        QVERIFY(m->deleteAccount(u"B"_s));
        QCOMPARE(m->accounts().size(), 1);
        QCOMPARE(m->accounts().first().label, u"番茄账号 1"_s);
        QCOMPARE(m->selectedAccountID(), m->accounts().first().id);
    }

    void addAccountSelectsIt()
    {
        fx->storeAccounts({account(u"A"_s)});
        auto m = fx->start();
        m->addAccount();
        QCOMPARE(m->accounts().size(), 2);
        // The number in the label follows the size of the list: one account exists, so the new one
        // gets 2.
        QCOMPARE(m->accounts().last().label, u"番茄账号 2"_s);
        QCOMPARE(m->selectedAccountID(), m->accounts().last().id);
        QCOMPARE(decodeFanqieAccounts(*fx->storedAccounts()).size(), 2);
    }

    void knownMusicianIDs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("ten digits, spaces around") << " 歌手 " << " 1234567890 " << "1234567890";
        // Full-width digits are turned into ASCII before storing, so this ID matches the musician
        // already held under 1234567890.
        QTest::newRow("full-width digits") << "歌手" << "１２３４５６７８９０" << "1234567890";
        // One digit short of the ten that are accepted above.
        QTest::newRow("nine digits") << "歌手" << "123456789" << "";
        // Eleven digits and a letter: long enough, so the letter alone is the reason for refusal.
        QTest::newRow("a letter") << "歌手" << "12345678901a" << "";
        // Ten Arabic-Indic digits. QChar::isDigit accepts them, so that check by itself would let
        // this row through.
        QTest::newRow("other numerals") << "歌手" << "١٢٣٤٥٦٧٨٩٠" << "";
        QTest::newRow("no name") << "  " << "1234567890" << "";
    }
    void knownMusicianIDs()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, stored);
        FanqieAccount a = account(u"A"_s);
        // The first musician has the ID of the accepted rows plus two links, so that replacing can
        // be told from adding; the second must stay untouched.
        a.musicians = QList<FanqieMusician>{{u"1234567890"_s, u"旧"_s, u"https://p/1"_s, u"https://a/1"_s},
                                            {u"5555555555"_s, u"别人"_s, std::nullopt, std::nullopt}};
        fx->storeAccounts({a});
        auto m = fx->start();
        const bool ok = m->addKnownMusician(u"A"_s, name, id);
        QCOMPARE(ok, !stored.isEmpty());
        const QList<FanqieMusician> musicians = *decodeFanqieAccounts(*fx->storedAccounts()).first().musicians;
        if (!ok) {
            QCOMPARE(m->message(), u"请选择账号并填写音乐人名称及官网艺人ID。"_s);
            // A refused entry leaves the stored musician as it was, old name included.
            QCOMPARE(musicians.first().name, u"旧"_s);
            return;
        }
        QCOMPARE(m->message(), u"音乐人资料已添加；请确保该艺人属于所选番茄账号。"_s);
        QCOMPARE(musicians.size(), 2); // replaced in place, links dropped
        QCOMPARE(musicians.first(), (FanqieMusician{stored, u"歌手"_s, std::nullopt, std::nullopt}));
        QCOMPARE(m->musicianCandidates(), musicians);
    }

    void musicianSelectionAndDeletion()
    {
        FanqieAccount a = account(u"A"_s);
        a.musicians = QList<FanqieMusician>{{u"1234567890"_s, u"甲"_s, std::nullopt, std::nullopt},
                                            {u"2222222222"_s, u"乙"_s, std::nullopt, std::nullopt}};
        // The profile is filed under the musician's name, not the ID, so selecting by ID has to
        // find it through the name.
        a.musicianProfiles = QMap<QString, FanqieMusicProfile>{{u"乙"_s, {u"词乙"_s, u"曲乙"_s, u"制乙"_s, u"/c.jpg"_s, 2000}}};
        fx->storeAccounts({a});
        auto m = fx->start();

        m->selectMusician(u"2222222222"_s); // profile stored under the name
        QCOMPARE(m->lyricist(), u"词乙"_s);
        QCOMPARE(m->releaseCoverSize(), 2000);
        QCOMPARE(decodeFanqieAccounts(*fx->storedAccounts()).first().musicianID, u"2222222222"_s);

        // Fields of the previous musician must not linger: the lyricist and the cover become
        // empty, and the size goes from 2000 back to 1440.
        m->selectMusician(u"1234567890"_s); // no profile
        QCOMPARE(m->lyricist(), QString());
        QCOMPARE(m->coverPath(), QString());
        QCOMPARE(m->releaseCoverSize(), 1440);

        // Copies the selected musician's name into the credits and asks for a check before
        // uploading.
        m->useSelectedMusicianAsCredits();
        QCOMPARE(m->producer(), u"甲"_s);
        QCOMPARE(m->message(), u"已按甲（ID 1234567890）填写作词、作曲与制作人，请核对后上传。"_s);

        // Deleting the selected musician also clears the selection, both the artist shown and the
        // stored ID.
        m->deleteCollectedMusician(u"1234567890"_s);
        QCOMPARE(m->message(), u"已从本地列表删除“甲”；可重新采集恢复，官网资料和已有发行记录不受影响。"_s);
        QCOMPARE(m->artist(), QString());
        QCOMPARE(m->lyricist(), u"甲"_s); // the credits shown stay
        const FanqieAccount stored = decodeFanqieAccounts(*fx->storedAccounts()).first();
        QCOMPARE(stored.musicianID, QString());
        QCOMPARE(stored.musicians->size(), 1);

        // Nothing is selected after the deletion, so the call can only ask for a choice.
        m->useSelectedMusicianAsCredits();
        QCOMPARE(m->message(), u"请先从已采集的音乐人列表中选择对应 ID"_s);
    }
};

QTEST_GUILESS_MAIN(TestAccountOperations)
#include "tst_accountoperations.moc"
