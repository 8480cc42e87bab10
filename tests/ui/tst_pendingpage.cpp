// The release records page on a seeded jobs store: the filter and labels, hiding and restoring,
// counters that include hidden jobs, cards made only for what is on screen, and the start sequence.
#include "../release/ReleaseFixture.h"
#include "TestClock.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "ui/creation/LazyRowView.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/release/PendingPage.h"
#include "ui/release/ReleaseRecordRules.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestPendingPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<FanqieUploadManager> m;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<HiddenRecords> hidden;
    std::unique_ptr<PageState> state;
    std::unique_ptr<PageContext> context;

    void seed(const FanqieUploadJobList &jobs)
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        m = fx->start();
        app = std::make_unique<AppModel>();
        settings = std::make_unique<Settings>();
        hidden = std::make_unique<HiddenRecords>(*settings);
        state = std::make_unique<PageState>(*app);
        context = std::make_unique<PageContext>(PageContext{*app, [this]() -> FanqieUploadManager & { return *m; }, *hidden, *state});
    }
    static FanqieUploadJob job(const QString &account, const QString &record, const QString &state, const QString &mark = {})
    {
        FanqieUploadJob j = releaseJob(account, record, 0, state);
        j.title = u"歌 "_s + record;
        if (!mark.isEmpty())
            j.releaseMark = mark;
        return j;
    }

private slots:
    void init() { fx = std::make_unique<ReleaseFixture>(); }
    void cleanup()
    {
        context.reset();
        state.reset();
        hidden.reset();
        settings.reset();
        m.reset();
        app.reset();
        fx.reset();
    }

    void filtersAndLabels_data()
    {
        QTest::addColumn<QString>("jobState");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("listedUnder");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        const auto mint = int(ReleaseRecords::Tone::Mint), orange = int(ReleaseRecords::Tone::Orange), muted = int(ReleaseRecords::Tone::Muted);
        QTest::newRow("released mark over a failed state") << u"未通过"_s << u"已发行"_s << QStringList{u"全部"_s, u"已发行"_s, u"发行失败"_s} << u"已发行"_s << mint;
        QTest::newRow("failure mark on a waiting job") << u"待上传"_s << u"发行失败"_s << QStringList{u"全部"_s, u"发行失败"_s} << u"发行失败 · 待上传"_s << orange;
        QTest::newRow("in review") << u"审核中"_s << QString() << QStringList{u"全部"_s, u"已发行"_s} << u"已发行"_s << mint;
        QTest::newRow("needs Chrome") << u"需在 Chrome 上传"_s << QString() << QStringList{u"全部"_s, u"发行失败"_s} << u"发行失败 · 需在 Chrome 上传"_s << orange;
        QTest::newRow("cancelled is in progress") << u"已取消"_s << QString() << QStringList{u"全部"_s, u"进行中"_s} << u"已取消"_s << muted;
        QTest::newRow("waiting for authorization") << u"等待授权"_s << QString() << QStringList{u"全部"_s, u"进行中"_s} << u"等待授权"_s << muted;
    }
    void filtersAndLabels()
    {
        QFETCH(QString, jobState);
        QFETCH(QString, mark);
        QFETCH(QStringList, listedUnder);
        QFETCH(QString, label);
        QFETCH(int, tone);
        const FanqieUploadJob j = job(u"A"_s, u"r"_s, jobState, mark);
        QStringList under;
        for (const QString &option : ReleaseRecords::filterOptions())
            if (ReleaseRecords::matches(j, option))
                under << option;
        QCOMPARE(under, listedUnder);
        QVERIFY(!ReleaseRecords::matches(j, u"别的"_s));
        QCOMPARE(ReleaseRecords::statusLabel(j).text, label);
        QCOMPARE(int(ReleaseRecords::statusLabel(j).tone), tone);

        seed({j});
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        for (const QString &option : ReleaseRecords::filterOptions()) {
            state->setPendingFilter(option);
            QCOMPARE(page.list()->model()->rowCount(), listedUnder.contains(option) ? 1 : 0);
        }
        state->setPendingFilter(u"全部"_s);
        QTRY_VERIFY(page.list()->rowWidget(0));
        QCOMPARE(page.list()->rowWidget(0)->findChild<QLabel *>(u"jobStatus"_s)->text(), label);
    }

    void hidingAndRestoringKeepOtherAccountsHidden()
    {
        seed({job(u"A"_s, u"1"_s, u"预检通过"_s), job(u"A"_s, u"2"_s, u"已提交"_s), job(u"A"_s, u"3"_s, u"待上传"_s), job(u"B"_s, u"9"_s, u"待上传"_s)});
        hidden->hide({u"B-9-0"_s}, true);
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        QCOMPARE(page.list()->model()->rowCount(), 3);
        hidden->hide({u"A-1-0"_s, u"A-2-0"_s}, true);
        QCOMPARE(page.list()->model()->rowCount(), 1);
        const QStringList stored = settings->stringList(HiddenRecords::hiddenReleasesKey).value_or(QStringList{});
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()), (QSet<QString>{u"A-1-0"_s, u"A-2-0"_s, u"B-9-0"_s}));
        // Hidden jobs still count and still take part in a batch.
        QCOMPARE(page.findChild<QLabel *>(u"stateCounters"_s)->text(), u"预检通过 1  等待授权 0  已提交 1  审核中 0  已上架 0  未通过 0"_s);
        QCOMPARE(page.findChild<QPushButton *>(u"startBatch"_s)->text(), u"一键开始批量上传 · 2 首"_s);
        hidden->restoreReleases({u"A-1-0"_s, u"A-2-0"_s, u"A-3-0"_s});
        QCOMPARE(page.list()->model()->rowCount(), 3);
        QCOMPARE(*settings->stringList(HiddenRecords::hiddenReleasesKey), QStringList{u"B-9-0"_s});
        // Everything hidden: the empty state, with the way to the library.
        hidden->hide({u"A-1-0"_s, u"A-2-0"_s, u"A-3-0"_s}, true);
        QVERIFY(page.findChild<QWidget *>(u"noReleaseRecords"_s)->isVisible());
    }

    void cardsFollowTheScreenAndKeepTheirGroupOpen()
    {
        FanqieUploadJobList jobs;
        for (int i = 0; i < 10000; ++i)
            jobs << job(u"A"_s, QString::number(i), i % 3 ? u"待上传"_s : u"已提交"_s);
        jobs[0].title = u"<img src=file:///etc/hostname>"_s;
        seed(jobs);
        PendingPage page(*context);
        page.resize(1200, 900);
        page.show();
        QTRY_VERIFY(page.list()->rowWidget(0));
        QVERIFY2(page.list()->liveRowCount() < 40, qPrintable(QString::number(page.list()->liveRowCount())));
        QLabel *title = page.list()->rowWidget(0)->findChild<QLabel *>(u"jobTitle"_s);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), u"<img src=file:///etc/hostname> · 版本 1"_s);
        // Record controls exist only in an open group, which stays open across a remake.
        QVERIFY(!page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        page.list()->rowWidget(0)->findChild<QToolButton *>(u"recordDisclosure"_s)->click();
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        state->setPendingFilter(u"进行中"_s);
        state->setPendingFilter(u"全部"_s);
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        QVERIFY(!page.list()->rowWidget(1)->findChild<FanqieReleaseRecordControls *>());
        const QString artifacts = qEnvironmentVariable("HV_ARTIFACTS");
        if (!artifacts.isEmpty())
            QVERIFY(page.grab().save(artifacts + u"/release-records.png"_s));
        // Ticks go to the page state.
        page.list()->rowWidget(1)->findChild<QCheckBox *>(u"select"_s)->click();
        QCOMPARE(state->selectedReleaseIDs(), (StringSet{u"A-1-0"_s}));
    }

    void startShowsRecordsAtOnceAndTheBatchAfterThePause()
    {
        seed({job(u"A"_s, u"1"_s, u"待核对"_s), job(u"A"_s, u"2"_s, u"等待授权"_s)});
        TestClock clock;
        m->update(u"A-1-0"_s, u"待上传"_s, u"x"_s);
        PendingPage page(*context);
        page.show();
        state->setPage(u"files"_s);
        m->setMessage(QString());
        QPushButton *start = page.findChild<QPushButton *>(u"startBatch"_s);
        QVERIFY(start->isEnabled());
        start->click();
        QCOMPARE(state->page(), u"fanqie"_s);
        QVERIFY(m->message().isEmpty());
        // An unresolved draft refuses the batch, and the refusal shows on the page.
        QTRY_COMPARE_WITH_TIMEOUT(m->message(), u"存在待核对或待提交的网页草稿，请先处理，避免重复提交或混入本批次"_s, 10000);
        QCOMPARE(page.findChild<QLabel *>(u"releaseMessage"_s)->text(), m->message());
    }
};

QTEST_MAIN(TestPendingPage)
#include "tst_pendingpage.moc"
