/*
 * Drives the daily plans page over a model and an upload manager, checking how a batch's progress
 * is counted, which plans are listed, when a row redraws and what the buttons and the plan sheet
 * change. Qt Test runs init() and cleanup() around each test function and data row, so no plans,
 * jobs or page state carry over in the fixture's objects. A test fills the model and manager,
 * builds the page with makePage(), then clicks or changes data and reads back labels, redraw
 * counts and stored plans. The counters test skips the page and calls DailyRunProgress directly.
 */
#include "ModelFixture.h"
#include "PageShot.h"
#include "base/Clock.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/daily/DailyPage.h"
#include "ui/daily/DailyPlanEditor.h"
#include "ui/daily/DailyPlanRow.h"
#include "ui/daily/DailyRunProgress.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
// The address the fixture's model is signed in with: a new draft carries it, and a plan with
// another address is not listed.
const QString email = QStringLiteral("demo@halvora.test");

// An enabled plan of two songs for acc-1. With two versions a song, its release totals read 4, as
// in "0/4 个版本". The account is only named here, so a test that needs it to exist must hand it to
// the manager.
DailyMusicPlan plan(const QString &id, const QString &musician = QStringLiteral("阿木"))
{
    DailyMusicPlan p;
    p.id = id;
    p.name = musician + QStringLiteral(" · 原创");
    p.accountID = QStringLiteral("acc-1");
    p.musicianID = QStringLiteral("m-1");
    p.musicianName = musician;
    p.mode = QStringLiteral("original");
    p.outputFolder = QStringLiteral("/tmp/out");
    p.halvoraEmail = email;
    p.count = 2;
    p.hour = 9;
    p.enabled = true;
    p.autoUpload = true;
    return p;
}

// A record whose title equals its id, so a test can find it by either. The number of files and the
// lyrics flag decide how far the song counts as made: 2 files with lyrics is a finished song, 0
// files without lyrics one that never got going.
GenerationRecord rec(const QString &id, const QString &status, int files, bool lyrics = true)
{
    GenerationRecord r;
    r.id = id;
    r.title = id;
    r.status = status;
    // Qualified because the C library also declares a clock() without arguments, which the
    // using-directive would make ambiguous.
    r.startedAt = hv::clock().now();
    // For id A and 2 files this gives /a/A-0.mp3 and /a/A-1.mp3; with 0 the list stays empty.
    for (int i = 0; i < files; ++i)
        r.audioFiles << QStringLiteral("/a/%1-%2.mp3").arg(id).arg(i);
    if (lyrics)
        r.lyrics = QStringLiteral("词");
    return r;
}

// One release job for one version of a record. An absent account stays absent in accountID and
// shows as "-" in the id.
FanqieUploadJob job(const QString &recordID, qint64 version, const QString &state, std::optional<QString> account)
{
    FanqieUploadJob j;
    // State and account are part of the id so that two jobs of the same version can sit side by
    // side in one list. The id is fixed here: a later change of state leaves it as it was, so it
    // still finds the job.
    j.id = recordID + QString::number(version) + state + account.value_or(QStringLiteral("-"));
    j.recordID = recordID;
    j.version = version;
    j.state = state;
    j.accountID = account;
    return j;
}

// The texts a user could read inside w. isVisibleTo() asks whether a label would show if w did, so
// labels the row has hidden are left out and a contains() check really means the text is
// displayed.
QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            out << l->text();
    return out;
}
} // namespace

using Records = GenerationRecordList;
using Jobs = FanqieUploadJobList;

// Holds the objects a page is built on. The later ones refer to the earlier ones, which fixes the
// order in init() and cleanup().
class TestDailyPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Borrowed from fx, which owns the model; it dangles once fx is reset.
    AppModel *app = nullptr;
    std::unique_ptr<FanqieUploadManager> manager;
    std::unique_ptr<HiddenRecords> hidden;
    std::unique_ptr<PageState> state;

    // Builds and shows a page over the current fixture objects. The context carries references to
    // them, so the returned page must be destroyed before cleanup() runs; as a local of the test
    // it is.
    std::unique_ptr<DailyPage> makePage()
    {
        // The manager is passed as a function, so the page fetches it when it needs it and not at
        // construction.
        PageContext context{*app, [this]() -> FanqieUploadManager & { return *manager; }, *hidden, *state};
        auto page = std::make_unique<DailyPage>(context);
        page->resize(1100, 900);
        page->show();
        return page;
    }
    // Replaces the whole job list directly in the store. The manager hands its store out as const,
    // hence the cast; the store still tells the page about the change.
    void seedJobs(const Jobs &jobs) { const_cast<FanqieJobStore &>(manager->jobStore()).reset(jobs); }

private slots:
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        app = &fx->makeModel();
        manager = std::make_unique<FanqieUploadManager>();
        hidden = std::make_unique<HiddenRecords>(app->settings());
        state = std::make_unique<PageState>(*app);
    }
    void cleanup()
    {
        // Reverse order of init(): the page state refers to the model and the hidden records to
        // its settings, so fx goes last.
        state.reset();
        hidden.reset();
        manager.reset();
        fx.reset();
    }

    // Each row gives the records and jobs of a two-song batch, A and B, and the two lines expected
    // for it. The release total is 2 songs with 2 versions each, 4.
    void counters_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<Jobs>("jobs");
        QTest::addColumn<bool>("autoUpload");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("progress");
        const QString ok = RecordStatus::succeeded;
        QTest::newRow("no records yet") << Records{} << Jobs{} << true << "制作未完成 0/2 首 · 尚未提交发行 0/4 个版本"
                                        << "写词 0/2 · 生成 0/2 · 保存 0/2 · 已提交发行 0/4 个版本";
        // Both songs finished: two files and lyrics each, so making counts 2/2 in the rows below
        // and only the jobs differ.
        const Records saved{rec(QStringLiteral("A"), ok, 2), rec(QStringLiteral("B"), ok, 2)};
        // Of the four jobs only version 0 of A belongs to acc-1, the plan's account, and it
        // appears twice. Counting versions and not jobs gives 1/4.
        QTest::newRow("two jobs of one version count once; other accounts and none not at all")
            << saved
            << Jobs{job(QStringLiteral("A"), 0, QStringLiteral("已上架"), QStringLiteral("acc-1")),
                    job(QStringLiteral("A"), 0, QStringLiteral("审核中"), QStringLiteral("acc-1")),
                    job(QStringLiteral("A"), 1, QStringLiteral("已上架"), QStringLiteral("acc-2")),
                    job(QStringLiteral("B"), 0, QStringLiteral("已上架"), std::nullopt)}
            << true << "制作完成 2/2 首 · 部分已提交 1/4 个版本" << "写词 2/2 · 生成 2/2 · 保存 2/2 · 已提交发行 1/4 个版本";
        // Waiting for authorisation is not a confirmed submission, so the count stays 0/4, but the
        // headline must not claim nothing was submitted either.
        QTest::newRow("pending authorisation") << saved << Jobs{job(QStringLiteral("A"), 0, QStringLiteral("等待授权"), QStringLiteral("acc-1"))}
                                               << true << "制作完成 2/2 首 · 提交结果待核对，已确认 0/4 个版本"
                                               << "写词 2/2 · 生成 2/2 · 保存 2/2 · 已提交发行 0/4 个版本";
        // With automatic upload off, finished songs end the work, so the progress line adds that
        // making and saving are done and nothing is released.
        QTest::newRow("saved without release")
            << saved << Jobs{} << false << "制作完成 2/2 首 · 尚未提交发行 0/4 个版本"
            << "写词 2/2 · 生成 2/2 · 保存 2/2 · 已提交发行 0/4 个版本 · 制作与保存完成，尚未发行";
        // Versions 0 and 1 of both songs, 2 x 2 = 4 submitted jobs, which is what turns 4/4 into
        // the "all submitted" wording.
        Jobs all;
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B")})
            for (qint64 v : {0, 1})
                all << job(id, v, QStringLiteral("已提交"), QStringLiteral("acc-1"));
        QTest::newRow("all released") << saved << all << true << "制作完成 2/2 首 · 已提交全部 4 个版本（审核结果以官网为准）"
                                      << "写词 2/2 · 生成 2/2 · 保存 2/2 · 已提交发行 4/4 个版本 · 已确认全部提交";
        // B has neither lyrics nor files, so each step stops at 1/2. The skip is reported
        // separately and does not lift the total to complete.
        QTest::newRow("a skipped song is never complete")
            << Records{rec(QStringLiteral("A"), ok, 2), rec(QStringLiteral("B"), RecordStatus::skipped, 0, false)} << Jobs{} << false
            << "制作未完成 1/2 首 · 尚未提交发行 0/4 个版本" << "写词 1/2 · 生成 1/2 · 保存 1/2 · 已提交发行 0/4 个版本 · 已跳过 1 首";
    }
    void counters()
    {
        QFETCH(Records, records);
        QFETCH(Jobs, jobs);
        QFETCH(bool, autoUpload);
        QFETCH(QString, headline);
        QFETCH(QString, progress);
        DailyMusicPlan p = plan(QStringLiteral("P1"));
        p.autoUpload = autoUpload;
        DailyMusicRun run;
        run.requestIDs = {QStringLiteral("A"), QStringLiteral("B")};
        // Stands in for the model's record lookup. A null result means the song has no record yet,
        // the case of the first row, where the batch still counts as 2 songs. The pointer leads
        // into records, which outlives its use here.
        const auto lookup = [&](const QString &id) -> const GenerationRecord * {
            for (const GenerationRecord &r : records)
                if (r.id == id)
                    return &r;
            return nullptr;
        };
        const DailyRunProgress counted = DailyRunProgress::of(p, run, lookup, jobs);
        QCOMPARE(counted.headline(), headline);
        // The flag goes in again because the closing note of the line depends on whether the plan
        // releases its songs.
        QCOMPARE(counted.progressLine(autoUpload), progress);
    }

    void listsOnlyTheSignedInAccountsPlans()
    {
        DailyMusicPlan other = plan(QStringLiteral("P2"), QStringLiteral("别人"));
        other.halvoraEmail = QStringLiteral("x@y");
        // The only plan belongs to another address, so the page must look empty, hint included,
        // though the model does hold a plan.
        app->setDailyPlans({other});
        auto page = makePage();
        QVERIFY(labelTexts(page.get()).contains(QStringLiteral("暂无任务。点击添加艺人任务安排歌曲。")));
        QVERIFY(page->rows().isEmpty());

        // The musician's name contains markup on purpose: it has to appear literally, tags and
        // all.
        app->setDailyPlans({other, plan(QStringLiteral("P1"), QStringLiteral("<b>阿木</b>"))});
        QTRY_COMPARE(page->rows().size(), 1);
        QVERIFY(!labelTexts(page.get()).contains(QStringLiteral("暂无任务。点击添加艺人任务安排歌曲。")));
        const QStringList texts = labelTexts(page->rows().first());
        QVERIFY(texts.contains(QStringLiteral("<b>阿木</b>")));
        // No account was given to the manager, so the plan's acc-1 cannot be found and the row
        // says so.
        QVERIFY(texts.contains(QStringLiteral("账号不存在")));
        // Names come from outside, and a QLabel left on automatic format would render the tags.
        for (QLabel *l : page->rows().first()->findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QVERIFY(button(page->rows().first(), QStringLiteral("立即执行"))->isVisibleTo(page->rows().first()));
    }

    // A row counts its redraws, which lets the test prove that a change to one plan leaves the
    // other row alone.
    void rowRedrawsOnlyWhenItsDataChanges()
    {
        app->setDailyPlans({plan(QStringLiteral("P1")), plan(QStringLiteral("P2"), QStringLiteral("小雨"))});
        auto page = makePage();
        QCOMPARE(page->rows().size(), 2);
        const int first = page->rows()[0]->redraws();
        const int second = page->rows()[1]->redraws();
        // Toggling P2 must cost its row exactly one redraw. The first row is compared after that
        // wait, when the update has already gone through.
        app->toggleDailyPlan(QStringLiteral("P2"));
        QTRY_COMPARE(page->rows()[1]->redraws(), second + 1);
        QCOMPARE(page->rows()[0]->redraws(), first);
    }

    void aChangedRecordOrJobRedrawsOnlyItsPlansRow()
    {
        const DailyMusicPlan one = plan(QStringLiteral("P1")), two = plan(QStringLiteral("P2"), QStringLiteral("小雨"));
        app->setDailyPlans({one, two});
        app->setIsAuthenticated(false); // the batches are only prepared
        app->prepareDailyRecords(one, QStringLiteral("D"), hv::clock().now());
        app->prepareDailyRecords(two, QStringLiteral("D"), hv::clock().now());
        // The batches were prepared in the order one, two, so the first run is P1's and the last
        // is P2's.
        const QString songOfTwo = app->dailyRuns().last().requestIDs.first();
        const QString songOfOne = app->dailyRuns().first().requestIDs.first();
        FanqieUploadJob released = job(songOfOne, 0, QStringLiteral("待上传"), QStringLiteral("acc-1"));
        seedJobs({released});
        auto page = makePage();
        QTRY_COMPARE(page->rows().size(), 2);
        // Lets redraws still queued from building the page finish; otherwise they would be counted
        // against the changes below.
        QCoreApplication::processEvents();
        const int first = page->rows()[0]->redraws();
        const int second = page->rows()[1]->redraws();

        // Changes the record in the store itself, as a running task would, so only the store's own
        // notification can reach the page.
        const_cast<AppModel::GenerationRecordStore &>(app->recordStore()).update(songOfTwo, [](GenerationRecord &r) {
            r.lyrics = QStringLiteral("新词");
        });
        QTRY_COMPARE(page->rows()[1]->redraws(), second + 1);
        // New lyrics on one of the two songs move writing to 1/2, while no audio exists and the
        // other steps stay at 0.
        QVERIFY(labelTexts(page->rows()[1]).contains(QStringLiteral("写词 1/2 · 生成 0/2 · 保存 0/2 · 已提交发行 0/4 个版本")));
        QCOMPARE(page->rows()[0]->redraws(), first);

        // The job belongs to P1's song, so now the first row redraws. The second keeps the one
        // redraw it had from the lyrics.
        const_cast<FanqieJobStore &>(manager->jobStore()).update(released.id, [](FanqieUploadJob &j) { j.state = QStringLiteral("等待授权"); });
        QTRY_COMPARE(page->rows()[0]->redraws(), first + 1);
        QVERIFY(labelTexts(page->rows()[0]).contains(QStringLiteral("制作未完成 0/2 首 · 提交结果待核对，已确认 0/4 个版本")));
        QCOMPARE(page->rows()[1]->redraws(), second + 1);
    }

    // The sign-in flag is no row of any store: its change alone must reach the rows waiting on that account.
    void anExpiredSignInRedrawsTheBlockersOfItsAccount()
    {
        const QString ok = RecordStatus::succeeded;
        DailyMusicPlan first = plan(QStringLiteral("P1")), second = plan(QStringLiteral("P2"), QStringLiteral("小雨"));
        second.accountID = QStringLiteral("acc-2");
        app->setDailyPlans({first, second});
        app->setGenerationRecords({rec(QStringLiteral("A"), ok, 2), rec(QStringLiteral("B"), ok, 2)});
        DailyMusicRun one, two;
        one.id = QStringLiteral("R1");
        one.planID = first.id;
        one.requestIDs = {QStringLiteral("A")};
        two.id = QStringLiteral("R2");
        two.planID = second.id;
        two.requestIDs = {QStringLiteral("B")};
        app->setDailyRuns({one, two});
        // Both versions of both songs are queued, so neither row has anything to report but the
        // queue until the sign-in changes.
        seedJobs({job(QStringLiteral("A"), 0, QStringLiteral("待上传"), QStringLiteral("acc-1")),
                  job(QStringLiteral("A"), 1, QStringLiteral("待上传"), QStringLiteral("acc-1")),
                  job(QStringLiteral("B"), 0, QStringLiteral("待上传"), QStringLiteral("acc-2")),
                  job(QStringLiteral("B"), 1, QStringLiteral("待上传"), QStringLiteral("acc-2"))});
        auto page = makePage();
        QTRY_COMPARE(page->rows().size(), 2);
        // Looks the label up afresh on each call, so a redraw that replaces it does no harm.
        const auto blocker = [&](int row) { return page->rows()[row]->findChild<QLabel *>(QStringLiteral("blocker"))->text(); };
        const QString queued = QStringLiteral("已进入发行队列，等待当前批次完成");
        const QString expired = QStringLiteral("番茄账号登录已过期，请登录后继续执行");
        QCOMPARE(blocker(0), queued);
        QCOMPARE(blocker(1), queued);
        // Taken just before the flag changes; the row of acc-2 must keep this number.
        const int untouched = page->rows()[1]->redraws();

        QSignalSpy changed(manager.get(), &FanqieUploadManager::chromeLoginRequiredChanged);
        manager->setChromeLoginRequired(QStringLiteral("acc-1"), true);
        manager->setChromeLoginRequired(QStringLiteral("acc-1"), true); // no change, no signal
        QCOMPARE(changed.size(), 1);
        QTRY_COMPARE(blocker(0), expired);
        QCOMPARE(blocker(1), queued);
        QCOMPARE(page->rows()[1]->redraws(), untouched);

        // Clearing the flag is a real change, so a second signal follows and the row returns to
        // the queue text.
        manager->setChromeLoginRequired(QStringLiteral("acc-1"), false);
        QTRY_COMPARE(blocker(0), queued);
        QCOMPARE(changed.size(), 2);
    }

    void runSelectedWithNothingEnabled()
    {
        DailyMusicPlan off = plan(QStringLiteral("P1"));
        off.enabled = false;
        app->setDailyPlans({off});
        auto page = makePage();
        // The click is refused before any batch is made. The model has the message at once, while
        // the page may show it a moment later.
        button(page.get(), QStringLiteral("执行选中任务"))->click();
        QCOMPARE(app->dailyMessage(), QStringLiteral("没有启用的计划，请先勾选要执行的任务"));
        QTRY_VERIFY(labelTexts(page.get()).contains(QStringLiteral("没有启用的计划，请先勾选要执行的任务")));
    }

    // The number picks the one condition to set up: 0 is a plan left unticked, 1 to 4 are states
    // of the model entered after the page is open.
    void arrangeIsDisabled_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("no selected plan") << 0;
        QTest::newRow("a daily run") << 1;
        QTest::newRow("a creative submission") << 2;
        QTest::newRow("a TXT batch") << 3;
        QTest::newRow("signed out") << 4;
    }
    void arrangeIsDisabled()
    {
        QFETCH(int, which);
        DailyMusicPlan p = plan(QStringLiteral("P1"));
        p.enabled = which != 0;
        app->setDailyPlans({p});
        auto page = makePage();
        QPushButton *arrange = button(page.get(), QStringLiteral("选中任务安排新一批"));
        // Shows that the button was usable before, so the disabled state at the end comes from the
        // one condition set below.
        if (which != 0)
            QVERIFY(arrange->isEnabled());
        if (which == 1)
            app->setDailyRunning(true);
        else if (which == 2)
            app->setCreativeBusy(true);
        else if (which == 3)
            app->setIsRunning(true);
        else if (which == 4)
            app->setIsAuthenticated(false);
        // No waiting here: the button has to follow the model in the same call, so that no click
        // can slip in between.
        QVERIFY(!arrange->isEnabled());
    }

    // Covers the defaults of a new plan without accounts and then with one, including references
    // to ids that do not exist.
    void newTaskDraft()
    {
        auto page = makePage();
        manager->setAccounts({});
        DailyMusicPlan draft = DailyPage::makeDailyDraft(*app, *manager);
        QVERIFY(draft.accountID.isEmpty() && draft.musicianID.isEmpty() && draft.musicianName.isEmpty());
        QCOMPARE(draft.signingIdentity, QStringLiteral("personal"));
        QCOMPARE(draft.count, 20);
        QVERIFY(draft.enabled && draft.autoUpload && !draft.scheduled);
        QCOMPARE(draft.halvoraEmail, email);

        FanqieAccount a;
        a.id = QStringLiteral("acc-1");
        a.label = QStringLiteral("甲");
        // Not among the account's musicians, so the draft has to fall back to the first one, m-1.
        a.musicianID = QStringLiteral("nobody");
        a.musicians = QList<FanqieMusician>{{QStringLiteral("m-1"), QStringLiteral("阿木"), std::nullopt, std::nullopt},
                                            {QStringLiteral("m-2"), QStringLiteral("小雨"), std::nullopt, std::nullopt}};
        a.signingIdentity = QStringLiteral("company");
        a.signingCompany = QStringLiteral("某某文化");
        manager->setAccounts({a});
        // A selected account that does not exist must not leave the draft empty; it takes the
        // first account, acc-1.
        manager->setSelectedAccountID(QStringLiteral("no-such-account"));
        app->setInspirations({Inspiration{QStringLiteral("t1"), QStringLiteral("夜雨"), QStringLiteral("方向"), QStringLiteral("s"), false}});
        draft = DailyPage::makeDailyDraft(*app, *manager);
        QCOMPARE(draft.accountID, QStringLiteral("acc-1"));
        QCOMPARE(draft.musicianID, QStringLiteral("m-1"));
        QCOMPARE(draft.signingIdentity, QStringLiteral("company"));
        QCOMPARE(draft.signingCompany, QStringLiteral("某某文化"));
        // An inspiration in the model becomes a reference song of the draft, with its id, title
        // and direction.
        QCOMPARE(draft.references, (QList<ReferenceSong>{{QStringLiteral("t1"), QStringLiteral("夜雨"), QStringLiteral("方向")}}));

        button(page.get(), QStringLiteral("＋ 添加艺人任务"))->click();
        QVERIFY(state->editingDailyPlan());
        QVERIFY(app->dailyPlans().isEmpty()); // nothing is stored until the editor saves
    }

    void resetAsksFirstAndSkipsTheBatch()
    {
        const DailyMusicPlan p = plan(QStringLiteral("P1"));
        app->setDailyPlans({p});
        app->setIsAuthenticated(false); // no run task starts; the batch is only prepared
        app->prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        auto page = makePage();
        QTRY_VERIFY(page->rows().first()->findChild<QWidget *>() != nullptr);
        bool answer = false;
        int asked = 0;
        // Replaces the question to the user. The lambda reads answer by reference, so setting it
        // later changes the next reply without installing a new one.
        DailyPlanRow::confirmReset = [&](QWidget *) {
            ++asked;
            return answer;
        };
        QPushButton *reset = button(page->rows().first(), QStringLiteral("重置本批"));
        reset->click();
        // The user said no, so the batch is still waiting.
        QCOMPARE(app->dailyRuns().first().state, DailyRunState::waiting);
        answer = true;
        reset->click();
        QCOMPARE(asked, 2);
        QCOMPARE(app->dailyRuns().first().state, DailyRunState::skipped);
        QCOMPARE(manager->message(), QStringLiteral("已跳过本批，其他任务继续排队")); // the release side skipped too
        // The hook is static and its lambda refers to locals of this test, so it may not stay
        // installed once they are gone.
        DailyPlanRow::confirmReset = nullptr;
        QTRY_VERIFY(button(page->rows().first(), QStringLiteral("安排新一批"))->isVisibleTo(page->rows().first()));

        saveShot(page.get(), QStringLiteral("daily-page.png"));
    }

    // The sheet and the page state mirror each other: closing the sheet clears the plan being
    // edited, and clearing that plan from elsewhere closes the sheet.
    void addTaskSheetFollowsTheEditingPlan()
    {
        auto page = makePage();
        button(page.get(), QStringLiteral("＋ 添加艺人任务"))->click();
        QVERIFY(page->editor());
        QVERIFY(page->editor()->isVisible());
        QCOMPARE(page->editor()->draft().id, state->editingDailyPlan()->id);
        page->editor()->findChild<QPushButton *>(QStringLiteral("close"))->click();
        QVERIFY(!state->editingDailyPlan());
        QVERIFY(app->dailyPlans().isEmpty());
        button(page.get(), QStringLiteral("＋ 添加艺人任务"))->click(); // a fresh plan each time
        QTRY_VERIFY(page->editor());
        state->setEditingDailyPlan(std::nullopt);
        // Either outcome will do, since the sheet may be hidden first and deleted later.
        QTRY_VERIFY(!page->editor() || !page->editor()->isVisible());
    }

    void theMusicianChosenInTheSheetSurvivesContinuing()
    {
        const auto musician = [](const char *id, const char *name) {
            return FanqieMusician{QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt, std::nullopt};
        };
        FanqieAccount one;
        one.id = QStringLiteral("acc-1");
        one.label = QStringLiteral("一号");
        one.musicians = QList<FanqieMusician>{musician("m-1", "阿木")};
        FanqieAccount two;
        two.id = QStringLiteral("acc-2");
        two.label = QStringLiteral("二号");
        // The test picks m-4, the second musician; falling back to the account's first would give
        // m-3 and be noticed.
        two.musicians = QList<FanqieMusician>{musician("m-3", "小雨"), musician("m-4", "小周")};
        manager->setAccounts({one, two});
        const DailyMusicPlan p = plan(QStringLiteral("P1"));
        app->setDailyPlans({p});
        app->setIsAuthenticated(false); // the batch is only prepared, no run task starts
        app->prepareDailyRecords(p, QStringLiteral("D"), hv::clock().now());
        app->setIsAuthenticated(true);
        auto page = makePage();
        DailyPlanRow *row = page->rows().first();

        button(row, QStringLiteral("修改详情"))->click();
        DailyPlanEditor *sheet = row->editor();
        QVERIFY(sheet);
        auto *accountPicker = sheet->findChild<QComboBox *>(QStringLiteral("account"));
        accountPicker->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test sends it itself.
        Q_EMIT accountPicker->activated(1);
        auto *musicianPicker = sheet->findChild<QComboBox *>(QStringLiteral("musician"));
        // Searched only after the account has changed, because the musicians on offer are those of
        // the chosen account.
        const int second = musicianPicker->findData(QStringLiteral("m-4"));
        musicianPicker->setCurrentIndex(second);
        Q_EMIT musicianPicker->activated(second);
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QVERIFY(!row->editor() || !row->editor()->isVisible());
        QCOMPARE(row->draft().accountID, QStringLiteral("acc-2"));

        // Continuing must use the draft just saved in the row. The stored plan is checked next, as
        // that is what the batch runs with.
        QTRY_VERIFY(button(row, QStringLiteral("继续执行"))->isVisibleTo(row));
        button(row, QStringLiteral("继续执行"))->click();
        QCOMPARE(app->dailyPlans().first().accountID, QStringLiteral("acc-2"));
        QCOMPARE(app->dailyPlans().first().musicianID, QStringLiteral("m-4"));
        QCOMPARE(app->dailyPlans().first().musicianName, QStringLiteral("小周"));
        // the batch went on to the release side, which says what holds it up
        QCOMPARE(manager->message(), QStringLiteral("当前步骤：《阿木 · 原创 · 第 2 首》排队中"));
    }

    // Three rows in three conditions: P1 without a batch, P2 in the middle of one, P3 finished
    // without release.
    void threePlansPicture()
    {
        FanqieAccount one;
        one.id = QStringLiteral("acc-1");
        one.label = QStringLiteral("一号");
        manager->setAccounts({one});
        DailyMusicPlan idle = plan(QStringLiteral("P1"), QStringLiteral("阿木"));
        DailyMusicPlan busy = plan(QStringLiteral("P2"), QStringLiteral("小雨"));
        busy.scheduled = true;
        busy.customPrompt = QStringLiteral("温暖的钢琴与弦乐");
        DailyMusicPlan done = plan(QStringLiteral("P3"), QStringLiteral("小周"));
        done.autoUpload = false;
        done.mode = QStringLiteral("copywrite");
        done.sourceRankName = QStringLiteral("酷狗TOP500");
        app->setDailyPlans({idle, busy, done});
        const QString ok = RecordStatus::succeeded;
        // The song in progress has no files and a title with markup, so it is the one the blocker
        // names and also tests the plain text there.
        GenerationRecord making = rec(QStringLiteral("B2"), QStringLiteral("生成中"), 0);
        making.title = QStringLiteral("<b>阿木</b>");
        app->setGenerationRecords({rec(QStringLiteral("B1"), ok, 2), making, rec(QStringLiteral("C1"), ok, 2), rec(QStringLiteral("C2"), ok, 2)});
        // Ids are plain ASCII, so Latin-1 is enough for them; the state is passed as a QString
        // because it is Chinese.
        const auto run = [](const char *id, const char *planID, QStringList requests, const QString &runState) {
            DailyMusicRun r;
            r.id = QString::fromLatin1(id);
            r.planID = QString::fromLatin1(planID);
            r.day = QStringLiteral("2026-12-31");
            r.requestIDs = requests;
            r.submitted = requests.size();
            r.state = runState;
            return r;
        };
        app->setDailyRuns({run("R2", "P2", {QStringLiteral("B1"), QStringLiteral("B2")}, QStringLiteral("生成中")),
                           run("R3", "P3", {QStringLiteral("C1"), QStringLiteral("C2")}, QStringLiteral("已完成"))});
        auto page = makePage();
        QTRY_COMPARE(page->rows().size(), 3);
        DailyPlanRow *complete = page->rows()[2];
        QTRY_VERIFY(labelTexts(complete).contains(QStringLiteral("写词 2/2 · 生成 2/2 · 保存 2/2 · 已提交发行 0/4 个版本 · 制作与保存完成，尚未发行")));
        QVERIFY(button(complete, QStringLiteral("安排新一批"))->isVisibleTo(complete));
        // A new batch is offered on the finished row and not on the one still at work.
        QVERIFY(!button(page->rows()[1], QStringLiteral("安排新一批"))->isVisibleTo(page->rows()[1]));
        auto *blocker = page->rows()[1]->findChild<QLabel *>(QStringLiteral("blocker"));
        QCOMPARE(blocker->text(), QStringLiteral("当前步骤：《<b>阿木</b>》生成中"));
        QCOMPARE(blocker->textFormat(), Qt::PlainText);
        QVERIFY(blocker->isVisibleTo(page->rows()[1]));
        QVERIFY(!complete->findChild<QLabel *>(QStringLiteral("blocker"))->isVisibleTo(complete));
        QVERIFY(button(page->rows()[0], QStringLiteral("立即执行"))->isVisibleTo(page->rows()[0]));
        // The picture is saved only when this variable names a folder; without it the test ends
        // with the checks above.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            page->resize(1100, 1000);
            // The new size has to be laid out before the page is grabbed.
            QCoreApplication::processEvents();
            QVERIFY(page->grab().save(QDir(dir).filePath(QStringLiteral("daily-page-plans.png"))));
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDailyPage)
#include "tst_dailypage.moc"
