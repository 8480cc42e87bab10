// The release records page on a seeded jobs store: the filter and labels, hiding and restoring,
// counters that include hidden jobs and kept by difference, cards made only for what is on screen,
// the page scrolling as one in the window, the captions and the start sequence.
#include "../release/ReleaseFixture.h"
#include "PageShot.h"
#include "WidgetLookup.h"
#include "TestClock.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "ui/creation/LazyRowView.h"
#include "ui/release/FanqieReleaseRecordControls.h"
#include "ui/release/PendingPage.h"
#include "ui/release/ReleaseAccountPicker.h"
#include "ui/release/ReleaseJobsModel.h"
#include "ui/release/ReleaseRecordRules.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

// QtTest calls init() and cleanup() around each data row, so no row sees another row's jobs or
// settings. The members are declared from the lowest layer up, and cleanup() takes them apart in
// exactly the reverse order. A new member belongs after what it is built from, and in the mirrored
// place in cleanup(). Pages are locals of the tests and are gone before cleanup() runs.
class TestPendingPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    // The window test fills this one alone and leaves the members below it null; cleanup() copes,
    // as reset() on a null unique_ptr does nothing.
    std::unique_ptr<AppModel> app;
    std::unique_ptr<FanqieUploadManager> m;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<HiddenRecords> hidden;
    std::unique_ptr<PageState> state;
    std::unique_ptr<PageContext> context;

    // Call once per test, before a page is made. The accounts and jobs are stored first, then
    // start() gives the manager, and the context comes last because it is given the objects made
    // above it. Both accounts are stored whatever the jobs are, so a test can give B jobs and
    // check that they stay out of A's numbers.
    void seed(const FanqieUploadJobList &jobs)
    {
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        m = fx->start();
        app = std::make_unique<AppModel>();
        settings = std::make_unique<Settings>();
        hidden = std::make_unique<HiddenRecords>(*settings);
        state = std::make_unique<PageState>(*app);
        // The manager is handed over as a function that reads the member at the time of the call,
        // while the other three are passed directly. The member must therefore be set whenever a
        // page asks for it.
        context = std::make_unique<PageContext>(PageContext{*app, [this]() -> FanqieUploadManager & { return *m; }, *hidden, *state});
    }
    // The tests name jobs by the id that results from account, record and version: job(A, 1, ...)
    // becomes A-1-0. The version is 0 throughout, which a card's title shows as 版本 1.
    static FanqieUploadJob job(const QString &account, const QString &record, const QString &state, const QString &mark = {})
    {
        FanqieUploadJob j = releaseJob(account, record, 0, state);
        j.title = u"歌 "_s + record;
        // Without a mark the field stays as releaseJob() made it, so no empty string is stored as
        // if it were a mark.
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

    // The filters in listedUnder stand in the order of filterOptions(), since the test compares
    // lists and not sets. A mark and a state can place one job under two filters: 未通过 marked 已发行
    // is listed under 已发行 and under 发行失败 too, while its label and tone follow the mark alone.
    void filtersAndLabels_data()
    {
        QTest::addColumn<QString>("jobState");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("listedUnder");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        // Tones travel through the table as plain numbers, and the test casts the result the same
        // way before comparing.
        const auto mint = int(ReleaseRecords::Tone::Mint), orange = int(ReleaseRecords::Tone::Orange), muted = int(ReleaseRecords::Tone::Muted);
        QTest::newRow("released mark over a failed state") << u"未通过"_s << u"已发行"_s << QStringList{u"全部"_s, u"已发行"_s, u"发行失败"_s} << u"已发行"_s << mint;
        QTest::newRow("failure mark on a waiting job") << u"待上传"_s << u"发行失败"_s << QStringList{u"全部"_s, u"发行失败"_s} << u"发行失败 · 待上传"_s << orange;
        QTest::newRow("in review") << u"审核中"_s << QString() << QStringList{u"全部"_s, u"已发行"_s} << u"已发行"_s << mint;
        QTest::newRow("needs Chrome") << u"需在 Chrome 上传"_s << QString() << QStringList{u"全部"_s, u"发行失败"_s} << u"发行失败 · 需在 Chrome 上传"_s << orange;
        QTest::newRow("cancelled is in progress") << u"已取消"_s << QString() << QStringList{u"全部"_s, u"进行中"_s} << u"已取消"_s << muted;
        QTest::newRow("waiting for authorization") << u"等待授权"_s << QString() << QStringList{u"全部"_s, u"进行中"_s} << u"等待授权"_s << muted;
    }
    // Asks the rules directly first, then asks the page for the same answers, so a failure tells
    // whether the rule or the page's use of it is at fault.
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
        // A name that is no filter must match nothing; treating an unknown name like 全部 would list
        // every job under it.
        QVERIFY(!ReleaseRecords::matches(j, u"别的"_s));
        QCOMPARE(ReleaseRecords::statusLabel(j).text, label);
        QCOMPARE(int(ReleaseRecords::statusLabel(j).tone), tone);

        seed({j});
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        for (const QString &option : ReleaseRecords::filterOptions()) {
            state->setPendingFilter(option);
            // Compared without waiting, so the list must be filtered again by the time
            // setPendingFilter() returns. With one job stored, the count is 1 under its own
            // filters and 0 under the others.
            QCOMPARE(page.list()->model()->rowCount(), listedUnder.contains(option) ? 1 : 0);
        }
        // The last filter of the loop may have emptied the list, so the filter goes back to 全部
        // before the card is read. Unlike the row count, the card may come a little later, hence
        // the wait.
        state->setPendingFilter(u"全部"_s);
        QTRY_VERIFY(page.list()->rowWidget(0));
        QCOMPARE(page.list()->rowWidget(0)->findChild<QLabel *>(u"jobStatus"_s)->text(), label);
    }

    // Four jobs, three of them in account A. B's job is hidden before the page opens, so that
    // hiding and restoring A's jobs can be seen to add to the stored list and take from it,
    // without writing it anew from the account on screen.
    void hidingAndRestoringKeepOtherAccountsHidden()
    {
        seed({job(u"A"_s, u"1"_s, u"预检通过"_s), job(u"A"_s, u"2"_s, u"已提交"_s), job(u"A"_s, u"3"_s, u"待上传"_s), job(u"B"_s, u"9"_s, u"待上传"_s)});
        // With true as second argument the ids go to the hidden releases, which are read back
        // below under hiddenReleasesKey.
        hidden->hide({u"B-9-0"_s}, true);
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        QCOMPARE(page.list()->model()->rowCount(), 3);
        hidden->hide({u"A-1-0"_s, u"A-2-0"_s}, true);
        QCOMPARE(page.list()->model()->rowCount(), 1);
        const QStringList stored = settings->stringList(HiddenRecords::hiddenReleasesKey).value_or(QStringList{});
        // Compared as sets, because the order in which the ids are stored is not part of the rule.
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()), (QSet<QString>{u"A-1-0"_s, u"A-2-0"_s, u"B-9-0"_s}));
        // Hidden jobs still count and still take part in a batch.
        QCOMPARE(page.findChild<QLabel *>(u"stateCounters"_s)->text(), u"预检通过 1  等待授权 0  已提交 1  审核中 0  已上架 0  未通过 0"_s);
        // The 2 is A-1-0, which is hidden, and A-3-0. A-2-0 is submitted already, and B's waiting
        // job belongs to another account.
        QCOMPARE(page.findChild<QPushButton *>(u"startBatch"_s)->text(), u"一键开始批量上传 · 2 首"_s);
        // A-3-0 was not hidden; restoring it along with the others must change nothing for it. The
        // rows go from 1 back to 3, and B-9-0 stays in the stored list.
        hidden->restoreReleases({u"A-1-0"_s, u"A-2-0"_s, u"A-3-0"_s});
        QCOMPARE(page.list()->model()->rowCount(), 3);
        QCOMPARE(*settings->stringList(HiddenRecords::hiddenReleasesKey), QStringList{u"B-9-0"_s});
        // Everything hidden: the empty state, with the way to the library (a second whole count in
        // one turn of the event loop waits for the next).
        hidden->hide({u"A-1-0"_s, u"A-2-0"_s, u"A-3-0"_s}, true);
        QTRY_VERIFY(page.findChild<QWidget *>(u"noReleaseRecords"_s)->isVisible());
    }

    void cardsFollowTheScreenAndKeepTheirGroupOpen()
    {
        // Jobs 0, 3, 6 and so on are submitted and the rest wait for upload, so row 0 and row 1
        // differ in state.
        FanqieUploadJobList jobs;
        for (int i = 0; i < 10000; ++i)
            jobs << job(u"A"_s, QString::number(i), i % 3 ? u"待上传"_s : u"已提交"_s);
        // A QLabel left at its default format takes such a title for rich text and would try to
        // load the image. The checks below want the format set to plain text and the tags shown as
        // typed.
        jobs[0].title = u"<img src=file:///etc/hostname>"_s;
        seed(jobs);
        PendingPage page(*context);
        page.resize(1200, 900);
        page.show();
        QTRY_VERIFY(page.list()->rowWidget(0));
        // A card for each row would give 10000 here. The message prints the real count, so a
        // failure shows how far the list went past the screen.
        QVERIFY2(page.list()->liveRowCount() < 40, qPrintable(QString::number(page.list()->liveRowCount())));
        QLabel *title = page.list()->rowWidget(0)->findChild<QLabel *>(u"jobTitle"_s);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), u"<img src=file:///etc/hostname> · 版本 1"_s);
        // Record controls exist only in an open group, which stays open across a remake.
        QVERIFY(!page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        // The click may replace the card, so the tests ask rowWidget(0) again in each check and
        // keep no pointer from before the press.
        page.list()->rowWidget(0)->findChild<QToolButton *>(u"recordDisclosure"_s)->click();
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        // The opened card has its new height and the next card lies below it.
        QWidget *opened = page.list()->rowWidget(0);
        // Both geometry checks wait, as the layout may settle a little after the controls appear.
        // The new size hint has to reach the real height; otherwise the opened group would be cut
        // off.
        QTRY_COMPARE(opened->height(), opened->sizeHint().height());
        // QRect::bottom() is the last line inside the rectangle: a card at top 0 with height 300
        // has bottom 299. The next card may start at 300, directly below, and still passes the
        // strict comparison.
        QTRY_VERIFY(page.list()->visualRect(page.list()->model()->index(1, 0)).top() > opened->geometry().bottom());
        // The filter goes away and back with no wait in between. Row 0 must come back open, and
        // row 1, which was not opened, must come back without controls, so the open state belongs
        // to the job and not to whichever card is drawn.
        state->setPendingFilter(u"进行中"_s);
        state->setPendingFilter(u"全部"_s);
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        QVERIFY(!page.list()->rowWidget(1)->findChild<FanqieReleaseRecordControls *>());
        // The picture is taken only when HV_ARTIFACTS names a folder; then a failed save fails the
        // test.
        const QString artifacts = qEnvironmentVariable("HV_ARTIFACTS");
        if (!artifacts.isEmpty())
            QVERIFY(page.grab().save(artifacts + u"/release-records.png"_s));
        // Ticks go to the page state.
        page.list()->rowWidget(1)->findChild<QCheckBox *>(u"select"_s)->click();
        // Row 1 holds job 1, so its tick arrives as that job's id, and as the single one, since
        // nothing was ticked before.
        QCOMPARE(state->selectedReleaseIDs(), (StringSet{u"A-1-0"_s}));
    }

    // Every button, menu entry and alert in a card that changes the card's own job, pressed as the
    // user presses it: the change remakes the card's record controls (the pressed one with them) and
    // is seen in the remade card, with nothing used after it was gone.
    void pressesThatChangeTheirOwnJob_data()
    {
        QTest::addColumn<QString>("press");
        // jobState is what the job starts with; state and detail are what the store must hold
        // after the press.
        QTest::addColumn<QString>("jobState");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::newRow("已核对，重新准备") << u"已核对，重新准备"_s << u"待核对"_s << u"待上传"_s
                                   << u"已由用户核对官网无该作品、清理对应草稿，可重新预检上传"_s;
        // Here and in the next row the state stays as it was, so the detail text is what proves
        // that the press reached the store.
        QTest::newRow("标记已发行") << u"标记已发行"_s << u"待核对"_s << u"待核对"_s
                              << u"用户手动标记已发行；官方授权与审核状态请在官网核对"_s;
        QTest::newRow("记录发行失败") << u"记录发行失败"_s << u"待上传"_s << u"待上传"_s
                                << u"用户标记发行失败；重试前请核对官网草稿，避免重复提交"_s;
        // An empty detail means that the test leaves the job's detail unchecked for this row.
        QTest::newRow("绑定 ID") << u"绑定 ID"_s << u"待核对"_s << u"等待授权"_s << QString();
        QTest::newRow("官网状态 已上架") << u"已上架"_s << u"等待授权"_s << u"已上架"_s
                                  << u"官网状态：已上架；用户按官网手动核对"_s;
        QTest::newRow("指定当前音乐人") << u"指定当前音乐人"_s << u"待上传"_s << u"待上传"_s << u"已更新发行身份，等待重新预检"_s;
        QTest::newRow("取消未开始的发行") << u"取消未开始的发行"_s << u"待上传"_s << u"已取消"_s
                                   << u"用户取消未开始的发行；保留发行记录"_s;
    }
    // One body serves three ways of pressing: through an alert, through a menu entry, and straight
    // on a button of the card. All three end in the same checks, on the store first and then on
    // the card made after the change.
    void pressesThatChangeTheirOwnJob()
    {
        QFETCH(QString, press);
        QFETCH(QString, jobState);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        FanqieUploadJob j = job(u"A"_s, u"r"_s, jobState);
        // Only this row starts with a work ID. The last check of the test depends on that, as a
        // bound ID takes the 核对草稿后重新准备 button away.
        if (press == u"已上架")
            j.officialWorkID = u"7300000000001"_s;
        seed({j});
        // Set before the page is made, for the row that presses 指定当前音乐人 and needs a current artist
        // to assign.
        m->setArtist(u"林晚星"_s);
        const QString id = j.id;
        PendingPage page(*context);
        page.resize(1200, 1800); // the opened card whole on screen, below the page's cards
        page.show();
        // The clicks below test visible regions and send mouse events, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.list()->rowWidget(0));
        page.list()->rowWidget(0)->findChild<QToolButton *>(u"recordDisclosure"_s)->click();
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        QWidget *card = page.list()->rowWidget(0);
        // A QPointer turns null when its object is deleted. That is how the test sees below that
        // the old controls are really gone, with no access to a dead object.
        const QPointer<FanqieReleaseRecordControls> before = card->findChild<FanqieReleaseRecordControls *>();
        // mouseClick() delivers the event to the given widget even if the user could not reach it.
        // So the button must first be enabled, visible and uncovered at the very point that is
        // pressed, its centre.
        const auto click = [](QAbstractButton *b) {
            QVERIFY(b && b->isEnabled());
            QTRY_VERIFY(b->isVisible() && b->visibleRegion().contains(b->rect().center()));
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        };
        if (press == u"已核对，重新准备") {
            // This click has to return while the alert is still open, since the lines after it
            // find the alert and press its button. An alert run with exec() would hold the test
            // here.
            click(button(card, u"核对草稿后重新准备"_s));
            QPointer<QMessageBox> alert;
            QTRY_VERIFY((alert = page.findChild<QMessageBox *>()));
            QVERIFY(QTest::qWaitForWindowExposed(alert));
            click(button(alert, press));
            // The alert must be deleted after its answer, not merely closed; a hidden one would
            // keep the pointer set and fail the wait.
            QTRY_VERIFY(!alert);
        } else if (press == u"已上架") {
            // The status button is found by its text. Its entry is triggered through the action,
            // so no popup menu has to be opened and found on screen.
            QToolButton *status = nullptr;
            for (QToolButton *b : before->findChildren<QToolButton *>())
                if (b->text() == u"录入已核对的官网状态")
                    status = b;
            QVERIFY(status && status->menu());
            for (QAction *a : status->menu()->actions())
                if (a->text() == press)
                    a->trigger();
        } else {
            // The ID has to be in the field before the button is pressed, as binding takes what
            // was typed.
            if (press == u"绑定 ID")
                before->findChild<QLineEdit *>()->setText(u"1234567890"_s);
            click(button(card, press));
        }
        // The change remakes the controls; the card shows the changed job, its open group with
        // controls made from it.
        QTRY_VERIFY(!before);
        // The job is looked up again for each check, and no pointer from find() is kept from
        // before the press.
        QCOMPARE(m->jobStore().find(id)->state, state);
        if (!detail.isEmpty())
            QCOMPARE(m->jobStore().find(id)->detail, detail);
        QTRY_VERIFY(page.list()->rowWidget(0) && page.list()->rowWidget(0)->findChild<FanqieReleaseRecordControls *>());
        QCOMPARE(page.list()->rowWidget(0)->findChild<QLabel *>(u"jobStatus"_s)->text(),
                 ReleaseRecords::statusLabel(*m->jobStore().find(id)).text);
        // button() gives null when the card has no such button. The button must be there exactly
        // while the job is 待核对 without a work ID: 标记已发行 leaves both as they were and keeps it,
        // while 绑定 ID moves the job to 等待授权 and loses it.
        QCOMPARE(button(page.list()->rowWidget(0), u"核对草稿后重新准备"_s) != nullptr,
                 state == u"待核对" && !m->jobStore().find(id)->officialWorkID);
    }

    void startShowsRecordsAtOnceAndTheBatchAfterThePause()
    {
        // A-2-0 at 等待授权 is the draft that refuses the batch. A-1-0 is moved to 待上传 below, which
        // gives the batch something to start with.
        seed({job(u"A"_s, u"1"_s, u"待核对"_s), job(u"A"_s, u"2"_s, u"等待授权"_s)});
        TestClock clock;
        m->update(u"A-1-0"_s, u"待上传"_s, u"x"_s);
        PendingPage page(*context);
        page.show();
        // Another page is chosen, and the message emptied, just before the press. Otherwise the
        // checks after it could pass on what was there already.
        state->setPage(u"files"_s);
        m->setMessage(QString());
        QPushButton *start = page.findChild<QPushButton *>(u"startBatch"_s);
        QVERIFY(start->isEnabled());
        start->click();
        // Both checks follow the click with no wait: the switch to the records must be immediate,
        // while the batch must not have run yet and so has left no message.
        QCOMPARE(state->page(), u"fanqie"_s);
        QVERIFY(m->message().isEmpty());
        // An unresolved draft refuses the batch, and the refusal shows on the page.
        QTRY_COMPARE_WITH_TIMEOUT(m->message(), u"存在待核对或待提交的网页草稿，请先处理，避免重复提交或混入本批次"_s, 10000);
        QCOMPARE(page.findChild<QLabel *>(u"releaseMessage"_s)->text(), m->message());
    }

    // The counts the page keeps by difference, after each change of a table of them, against a count
    // over all of the account's jobs.
    void keptCountsMatchAWholeCount()
    {
        seed({job(u"A"_s, u"1"_s, u"预检通过"_s), job(u"A"_s, u"2"_s, u"已提交"_s), job(u"A"_s, u"3"_s, u"待上传"_s),
              job(u"A"_s, u"4"_s, u"等待授权"_s), job(u"B"_s, u"9"_s, u"待上传"_s)});
        // Ticks kept across changes, one of them for a job that comes later, one of another account.
        state->setSelectedReleaseIDs({u"A-1-0"_s, u"A-3-0"_s, u"A-7-0"_s, u"B-9-0"_s});
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        // The steps change the store itself and not the manager, which lets them insert at any
        // place, restate any job and replace the whole list.
        auto &store = const_cast<FanqieJobStore &>(m->jobStore());
        const auto restate = [&store](const char *id, const char *to) {
            // The ids are ASCII but the states are Chinese, hence the two conversions. update()
            // must report success, so a mistyped id fails here and does not pass as a step that
            // changed nothing.
            QVERIFY(store.update(QString::fromLatin1(id), [to](FanqieUploadJob &j) { j.state = QString::fromUtf8(to); }));
        };
        // Reads the numbers off the widgets as texts, followed by the ids of the listed rows.
        // isHidden() asks about the widget's own flag, so the result does not depend on whether
        // its parents are shown. The flags become 0 or 1 through arg().
        const auto kept = [&] {
            QStringList out{page.findChild<QLabel *>(u"stateCounters"_s)->text(), page.findChild<QPushButton *>(u"startBatch"_s)->text(),
                            page.findChild<QLabel *>(u"selectedCount"_s)->text(),
                            u"草稿 %1"_s.arg(!page.findChild<QPushButton *>(u"restartDrafts"_s)->isHidden()),
                            u"全部删除 %1"_s.arg(page.findChild<QPushButton *>(u"deleteAll"_s)->isEnabled()),
                            u"恢复 %1"_s.arg(page.findChild<QPushButton *>(u"restore"_s)->isEnabled()),
                            u"空 %1"_s.arg(!page.findChild<QWidget *>(u"noReleaseRecords"_s)->isHidden())};
            for (int row = 0; row < page.list()->model()->rowCount(); ++row)
                out << page.list()->model()->index(row, 0).data(ReleaseJobsModel::JobIDRole).toString();
            return out;
        };
        // Builds the same texts in the same order from the jobs themselves. Hidden jobs go into
        // the counters and the batch number, but not into the ticks or the rows. An entry added to
        // kept() needs its partner here at the same position.
        const auto whole = [&] {
            const FanqieUploadJobList jobs = m->visibleJobs();
            const StringSet &hiddenIDs = hidden->deletedReleaseIDs();
            int selected = 0, hiddenHere = 0;
            QStringList listed;
            for (const FanqieUploadJob &j : jobs) {
                hiddenHere += hiddenIDs.contains(j.id);
                selected += !hiddenIDs.contains(j.id) && state->selectedReleaseIDs().contains(j.id);
                if (!hiddenIDs.contains(j.id) && ReleaseRecords::matches(j, state->pendingFilter()))
                    listed << j.id;
            }
            // jobs covers the selected account, so hiddenHere leaves out hidden jobs of the other
            // one. The page counts as empty when every job is hidden, and also when there are no
            // jobs, as 0 equals 0.
            QStringList out{ReleaseRecords::counterLine(jobs).join(u"  "_s),
                            u"一键开始批量上传 · %1 首"_s.arg(ReleaseRecords::batchReadyCount(jobs)), u"已选 %1 条"_s.arg(selected),
                            u"草稿 %1"_s.arg(m->hasUnresolvedDraft()), u"全部删除 %1"_s.arg(jobs.size() > hiddenHere),
                            u"恢复 %1"_s.arg(hiddenHere > 0), u"空 %1"_s.arg(jobs.size() == hiddenHere)};
            // The ids keep the order of the jobs, so a row inserted at the wrong place fails even
            // if all numbers agree.
            return out + listed;
        };
        struct Step
        {
            const char *change;
            std::function<void()> apply;
        };
        // The steps build on each other and share one page, so their order matters: a removed or
        // moved step changes what the later ones start from.
        const QList<Step> steps{
            {"as opened", [] {}},
            {"insert a ticked job at the end", [&] { store.append(job(u"A"_s, u"7"_s, u"待上传"_s)); }},
            {"insert in the middle", [&] { store.insert(1, job(u"A"_s, u"8"_s, u"等待授权"_s)); }},
            {"insert for another account", [&] { store.insert(0, job(u"B"_s, u"10"_s, u"预检通过"_s)); }},
            {"state change: submitted", [&] { restate("A-3-0", "已提交"); }},
            {"state change: waiting for authorization", [&] { restate("A-1-0", "等待授权"); }},
            {"state change: drafts resolved", [&] {
                 // Three of A's jobs are at 等待授权 before this step: A-1-0 from the step above,
                 // A-4-0 from the seed and A-8-0 from its insertion. After it none is left, so a
                 // count kept by difference has to come down three times.
                 restate("A-1-0", "已上架");
                 restate("A-4-0", "未通过");
                 restate("A-8-0", "待重试");
             }},
            {"release mark", [&] { store.update(u"A-8-0"_s, [](FanqieUploadJob &j) { j.releaseMark = u"已发行"_s; }); }},
            {"remove a ticked job", [&] { store.remove(u"A-7-0"_s); }},
            {"hide a ticked job", [&] { hidden->hide({u"A-3-0"_s}, true); }},
            {"hide another", [&] { hidden->hide({u"A-2-0"_s}, true); }},
            {"a hidden job changes", [&] { restate("A-3-0", "待上传"); }},
            {"restore", [&] { hidden->restoreReleases({u"A-2-0"_s, u"A-3-0"_s}); }},
            {"filter: released", [&] { state->setPendingFilter(u"已发行"_s); }},
            {"state change leaves the filter", [&] { restate("A-2-0", "待上传"); }},
            {"filter: failed", [&] { state->setPendingFilter(u"发行失败"_s); }},
            {"tick one more", [&] { state->setSelectedReleaseIDs(state->selectedReleaseIDs() + StringSet{u"A-4-0"_s}); }},
            {"account switch", [&] { m->selectAccount(u"B"_s); }},
            {"a change in the other account", [&] { restate("A-4-0", "等待授权"); }},
            {"account switch back", [&] { m->selectAccount(u"A"_s); }},
            {"filter: all", [&] { state->setPendingFilter(u"全部"_s); }},
            {"reload", [&] { store.reset({job(u"A"_s, u"3"_s, u"处理中"_s), job(u"A"_s, u"5"_s, u"预检通过"_s)}); }},
            {"hide every job of the account", [&] { hidden->hide({u"A-3-0"_s, u"A-5-0"_s}, true); }},
        };
        // A count may be put off to the next turn of the event loop, so both sides are worked out
        // again until they agree. On failure the message names the step and prints both lists.
        for (const Step &step : steps) {
            step.apply();
            QTRY_VERIFY2(kept() == whole(), qPrintable(QString::fromLatin1(step.change) + u"\nkept:  "_s + kept().join(u" | "_s)
                                                       + u"\nwhole: "_s + whole().join(u" | "_s)));
        }
        // The last row, as the user reads it.
        QCOMPARE(kept(), (QStringList{u"预检通过 1  等待授权 0  已提交 0  审核中 0  已上架 0  未通过 0"_s, u"一键开始批量上传 · 1 首"_s,
                                      u"已选 0 条"_s, u"草稿 1"_s, u"全部删除 0"_s, u"恢复 1"_s, u"空 1"_s}));
    }

    // Each row gives the three texts and those that may be seen, in the order of the captions. A
    // text is dropped only when it equals one above it: 预检通过 0 首 and 预检通过 4 首 differ by one digit
    // and both stay.
    void captionsShowEachTextOnce_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("three texts") << u"预检通过 1 首 · 需补资料 0 首"_s << u"已开始发行"_s << u"已加入 2 首"_s
                                     << QStringList{u"预检通过 1 首 · 需补资料 0 首"_s, u"已开始发行"_s, u"已加入 2 首"_s};
        QTest::newRow("the message repeats the summary") << u"预检通过 0 首 · 需补资料 0 首"_s << u"预检通过 0 首 · 需补资料 0 首"_s
                                                         << u"预检通过 4 首 · 需补资料 0 首"_s
                                                         << QStringList{u"预检通过 0 首 · 需补资料 0 首"_s, u"预检通过 4 首 · 需补资料 0 首"_s};
        // The empty message stands between the two equal texts, so comparing a caption with its
        // direct neighbour would not be enough.
        QTest::newRow("the library repeats the summary across an empty message")
            << u"预检通过 2 首"_s << QString() << u"预检通过 2 首"_s << QStringList{u"预检通过 2 首"_s};
        QTest::newRow("all three alike") << u"同一句"_s << u"同一句"_s << u"同一句"_s << QStringList{u"同一句"_s};
        QTest::newRow("only the library's") << QString() << QString() << u"已加入 2 首"_s << QStringList{u"已加入 2 首"_s};
    }
    void captionsShowEachTextOnce()
    {
        QFETCH(QString, summary);
        QFETCH(QString, message);
        QFETCH(QString, library);
        QFETCH(QStringList, shown);
        seed({job(u"A"_s, u"1"_s, u"待上传"_s)});
        PendingPage page(*context);
        // The page is shown first, because isVisible() is false for a child of a window not shown,
        // and the texts are set afterwards, so the captions must follow changes and not just their
        // first values.
        page.show();
        m->setPreflightSummary(summary);
        m->setMessage(message);
        state->setLibraryMessage(library);
        QStringList seen;
        // Read in the order of the table's columns, so that the list of seen texts can be compared
        // directly with the expected one.
        for (const char *name : {"preflightSummary", "releaseMessage", "libraryMessage"}) {
            auto *caption = page.findChild<QLabel *>(QString::fromLatin1(name));
            if (caption->isVisible())
                seen << caption->text();
        }
        QCOMPARE(seen, shown);
    }

    // The first three entries are object names; the last is the text on a card's button, which the
    // test finds in another way.
    void startsHereClearTheLibraryMessage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("发行预检") << u"preflight"_s;
        QTest::newRow("查找同名歌词") << u"findLyrics"_s;
        QTest::newRow("一键开始批量上传") << u"startBatch"_s;
        QTest::newRow("重试发行") << u"重试发行"_s;
    }
    void startsHereClearTheLibraryMessage()
    {
        QFETCH(QString, button);
        seed({job(u"A"_s, u"1"_s, u"待上传"_s)});
        TestClock clock;
        PendingPage page(*context);
        page.resize(1200, 800);
        page.show();
        state->setLibraryMessage(u"已加入 1 首"_s);
        // Checks that the caption is up before the press; without this the last check could pass
        // on a caption that was not shown at all.
        QVERIFY(page.findChild<QLabel *>(u"libraryMessage"_s)->isVisible());
        QPushButton *start = page.findChild<QPushButton *>(button);
        // No object has this name, so the entry is a text and the button is looked for in the
        // first card, once that exists.
        if (!start) {
            QTRY_VERIFY(page.list()->rowWidget(0));
            for (QPushButton *b : page.list()->rowWidget(0)->findChildren<QPushButton *>())
                if (b->text() == button)
                    start = b;
        }
        QVERIFY(start && start->isEnabled());
        start->click();
        // Checked straight after the click: the message must be cleared as part of the press,
        // without waiting for the started work.
        QVERIFY(state->libraryMessage().isEmpty());
        QVERIFY(!page.findChild<QLabel *>(u"libraryMessage"_s)->isVisible());
    }

    // At the default window size the page scrolls as one: its cards go up with the rows, so the jobs
    // get the window's height; nothing of a heading is cut; the header offers the account.
    void pageScrollsAsOneInTheWindow()
    {
        FanqieUploadJobList jobs;
        for (int i = 0; i < 10; ++i)
            jobs << job(u"A"_s, QString::number(i), u"待上传"_s);
        // seed() is not used, as the window gets only the AppModel and makes the rest itself. The
        // accounts and jobs are therefore stored before either is made.
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"番茄账号 2"_s)}, u"A"_s);
        fx->storeJobs(jobs);
        app = std::make_unique<AppModel>();
        applyTheme(*qApp);
        // A local, so the window is destroyed when the test returns, before cleanup() drops the
        // model it refers to.
        WorkflowShell shell(*app);
        shell.resize(1280, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.pageState().setPage(u"fanqie"_s);
        auto *page = qobject_cast<PendingPage *>(shell.currentPageView());
        QVERIFY(page);
        LazyRowView *list = page->list();
        QTRY_COMPARE(list->model()->rowCount(), 10);
        QWidget *header = list->headerWidget();
        QVERIFY(header && header->isVisible());

        auto *picker = header->findChild<ReleaseAccountPicker *>();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->currentText(), account(u"A"_s).label);

        // Every text of the header has the height it asks for and lies inside the view.
        const QRect viewport = list->viewport()->rect();
        QTRY_VERIFY(header->height() > 0);
        for (QLabel *label : header->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(header) || label->text().isEmpty())
                continue;
            // A wrapped label's height depends on its width, so it is asked for the height at the
            // width it really got; the others have a fixed wish in their size hint.
            const int wanted = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= wanted, qPrintable(label->text()));
            const QRect at(label->mapTo(list->viewport(), QPoint(0, 0)), label->size());
            // Only these two headings must be in view before scrolling. Other labels may lie
            // further down, but still have to fit inside their parents.
            if (label->text() == u"发行记录" || label->text() == u"发行追踪")
                QVERIFY2(viewport.contains(at), qPrintable(label->text()));
            // Within each parent, so no card cuts it off either.
            for (QWidget *w = label; w != header; w = w->parentWidget())
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(label->text()));
        }

        // Scrolled to the list, the cards fill the window's height.
        list->scrollTo(list->model()->index(0, 0), QAbstractItemView::PositionAtTop);
        // In the coordinates of the view a negative bottom means that the whole header has moved
        // out above the top edge.
        QTRY_VERIFY(header->geometry().bottom() < 0);
        int whole = 0;
        // The count starts again at each try, or repeated tries would add up to 3 by themselves.
        // Rows without a card are skipped, and a card cut by the window's edge does not count.
        QTRY_VERIFY([&] {
            whole = 0;
            for (int row = 0; row < 10; ++row)
                if (QWidget *card = list->rowWidget(row))
                    whole += viewport.contains(card->geometry());
            return whole >= 3;
        }());
        saveShot(&shell, u"release-records-scrolled.png"_s);
    }
};

QTEST_MAIN(TestPendingPage)
#include "tst_pendingpage.moc"
