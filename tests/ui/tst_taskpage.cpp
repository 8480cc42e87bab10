#include "ModelFixture.h"
#include "PageShot.h"
#include "WidgetLookup.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/TaskPage.h"
#include "ui/creation/TaskRow.h"
#include "ui/models/GenerationRecordsTableModel.h"
#include "ui/shell/Desktop.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace hv;
using namespace hv::test;

// Lets a whole record be a column of the rows test's data. The macro has to stand at global scope,
// outside the namespaces used below.
Q_DECLARE_METATYPE(hv::GenerationRecord)

namespace {

// Without a title the record is called "歌 " plus its id, so record a becomes "歌 a", which a later
// test searches for. The start time is fixed and lies in the past; tests that need a recent one
// set it themselves.
GenerationRecord record(const QString &id, const QString &status, const QString &title = {})
{
    GenerationRecord r;
    r.id = id;
    r.title = title.isEmpty() ? QStringLiteral("歌 ") + id : title;
    r.status = status;
    r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return r;
}

// A QSet iterates in no fixed order, so its ids are sorted before they are compared with a literal
// list.
QStringList sortedList(const QSet<QString> &ids)
{
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list;
}

} // namespace

// A file manager on the test's own session bus that keeps what it was asked to show.
class FileManagerService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Grows with each call, so a file asked for twice would appear twice and fail an exact
    // comparison.
    QStringList shown;
public slots:
    // The signature has to match the D-Bus method, a list of URIs and a startup id, for the call
    // to arrive here. The startup id is not used.
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

class TestTaskPage : public QObject, public NamedChildren
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Declared after fx, so it is also destroyed first if cleanup never runs.
    std::unique_ptr<WorkflowShell> shell;
    QList<QUrl> opened;

    // Calling this again within a test acts like opening the window anew: the model and the stored
    // settings stay, while the page state starts over. The new shell is built before the
    // assignment destroys the old one.
    void open(const QString &page = QStringLiteral("tasks"))
    {
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->resize(1400, 900);
        shell->show();
        shell->pageState().setPage(page);
    }
    // Gives null while another page is current, so it is for use after open() with the default
    // page.
    TaskPage *page() const { return qobject_cast<TaskPage *>(shell->currentPageView()); }
    QWidget *lookupRoot() const override { return shell->currentPageView(); }
    // Reads the ids from the list's model and not from row widgets, because rows outside the view
    // may have no widget. The order is that of the list.
    QStringList listed() const
    {
        QStringList ids;
        QAbstractItemModel *m = page()->list()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            ids << m->index(row, 0).data(GenerationRecordsTableModel::RecordIDRole).toString();
        return ids;
    }
    // The live row of a record, once the list has made it.
    QWidget *rowOf(const QString &id) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // rows made anew replace the old
        QWidget *found = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a plain return when it fails, which does
        // not compile in one that returns a value, so it sits in a lambda of its own. On a timeout
        // the test is marked as failed and null is returned.
        [&] { QTRY_VERIFY((found = shell->findChild<QWidget *>(QStringLiteral("taskRow:") + id))); }();
        return found;
    }
    // Versions are numbered from 1. The row is looked up on each call, so a button is not kept
    // across a rebuild of its row. Null means that the card or the button is absent.
    QPushButton *cardButton(const QString &id, int version, const char *name) const
    {
        QWidget *card = rowOf(id)->findChild<QWidget *>(QStringLiteral("version:%1").arg(version));
        return card ? card->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // The click flips the group, so a second call would close it again. A missing toggle marks the
    // test as failed but returns only from this helper.
    void expand(const QString &id) const
    {
        auto *toggle = rowOf(id)->findChild<QToolButton *>(QStringLiteral("versionsToggle"));
        QVERIFY(toggle);
        toggle->click();
    }

    // The expectations in searchAndFilter_data rest on these fields. Only r2 has a space in its
    // title, and it has no job key; r1 has capitals in its job key; r4 carries the raw status
    // "processing". r3 succeeded but has an error, while r7 succeeded with an empty one. A changed
    // title, status or key here can move a record into or out of several expected lists.
    GenerationRecordList searchFixture() const
    {
        GenerationRecord r1 = record(QStringLiteral("r1"), QStringLiteral("生成中"), QStringLiteral("晴天"));
        r1.apiJobId = QStringLiteral("job-AB");
        GenerationRecord r2 = record(QStringLiteral("r2"), QStringLiteral("等待提交"), QStringLiteral("雨 天"));
        GenerationRecord r3 = record(QStringLiteral("r3"), QStringLiteral("生成成功"), QStringLiteral("Night"));
        r3.error = QStringLiteral("封面下载失败");
        GenerationRecord r4 = record(QStringLiteral("r4"), QStringLiteral("processing"), QStringLiteral("夜曲"));
        r4.apiJobId = QStringLiteral("job-x");
        GenerationRecord r5 = record(QStringLiteral("r5"), QStringLiteral("平台生成失败"), QStringLiteral("告白"));
        r5.apiJobId = QStringLiteral("job-y");
        GenerationRecord r6 = record(QStringLiteral("r6"), QStringLiteral("需处理"), QStringLiteral("稻香"));
        GenerationRecord r7 = record(QStringLiteral("r7"), QStringLiteral("生成成功"), QStringLiteral("安静"));
        r7.error = QString(); // set but empty: nothing to handle
        return {r1, r2, r3, r4, r5, r6, r7};
    }

private slots:
    // The theme is applied once, before any widget exists, so the sizes and screenshots of all
    // tests come from the same style.
    void initTestCase()
    {
        applyTheme(*qApp);
        qRegisterMetaType<GenerationRecord>();
    }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        fx->model->setOutputFolder(fx->home.path() + QStringLiteral("/成品"));
        // The frame's session check would start the record polling on success: only the page syncs here.
        StandinReply busy = StandinReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("维护中")}}, 500);
        // One failing answer would be used up by the first check; repeating it keeps later checks
        // from succeeding in the middle of a test.
        busy.times = 100;
        fx->maker.script(QStringLiteral("GET /v1/balance"), busy);
        opened.clear();
        // Collects the URLs and starts no real application. The lambda holds this object, so
        // cleanup takes it out again.
        Desktop::setOpener([this](const QUrl &url) { opened << url; });
    }
    void cleanup()
    {
        // The shell works on the fixture's model, so it is destroyed while the model still exists.
        shell.reset();
        fx.reset();
        Desktop::setOpener({});
    }

    void countersAndEmptyStates()
    {
        // Stored before open(), because the shell takes its hidden ids from the settings. The id
        // matches no record, yet it is enough to enable the restore button.
        Settings().setStringList(HiddenRecords::hiddenTasksKey, {QStringLiteral("gone")});
        open();
        QVERIFY(child(QStringLiteral("noTasks"))->isVisible());
        QVERIFY(!child(QStringLiteral("noMatches"))->isVisible());
        QCOMPARE(text("metric:records"), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(QStringLiteral("selectedCount"))->text(), QStringLiteral("已选 0 条"));
        QVERIFY(!button("deleteSelected")->isEnabled());
        QVERIFY(!button("deleteAll")->isEnabled());
        QVERIFY(button("restore")->isEnabled()); // an id is hidden, even of a record that is gone

        // Of these records h will be hidden, which leaves a and b. The links are 2 + 1 = 3, and
        // the saved files are the single one of a. The two files of h must not be counted, or the
        // last counter would read 3.
        GenerationRecord a = record(QStringLiteral("a"), QStringLiteral("生成成功"));
        a.remoteAudioURLs = QStringList{QStringLiteral("https://x/1.mp3"), QStringLiteral("https://x/2.mp3")};
        a.audioFiles = {QStringLiteral("/tmp/a1.mp3")};
        GenerationRecord b = record(QStringLiteral("b"), QStringLiteral("生成中"));
        b.remoteAudioURLs = QStringList{QStringLiteral("https://x/3.mp3")};
        GenerationRecord hidden = record(QStringLiteral("h"), QStringLiteral("生成成功"));
        hidden.audioFiles = {QStringLiteral("/tmp/h1.mp3"), QStringLiteral("/tmp/h2.mp3")};
        fx->model->setGenerationRecords({a, b, hidden});
        shell->hiddenRecords().hide({QStringLiteral("h")}, false);
        QCOMPARE(text("metric:records"), QStringLiteral("2"));
        QCOMPARE(text("metric:links"), QStringLiteral("3"));
        QCOMPARE(text("metric:saved"), QStringLiteral("1"));
        QVERIFY(!child(QStringLiteral("noTasks"))->isVisible());

        // nothing passes: only the no-match state, the counters still count every visible record
        child<QLineEdit>(QStringLiteral("taskSearch"))->setText(QStringLiteral("没有这首"));
        QVERIFY(child(QStringLiteral("noMatches"))->isVisible());
        QCOMPARE(page()->list()->model()->rowCount(), 0);
        QCOMPARE(text("metric:records"), QStringLiteral("2"));
        QVERIFY(button("deleteAll")->isEnabled());

        // every record hidden: the page is as without records
        shell->hiddenRecords().hide({QStringLiteral("a"), QStringLiteral("b")}, false);
        // The search that matches nothing is still set here, so this also shows that having no
        // visible records takes precedence over having no matches.
        QVERIFY(child(QStringLiteral("noTasks"))->isVisible());
        QVERIFY(!child(QStringLiteral("noMatches"))->isVisible());
    }

    // Expected ids stand in list order. For "job" with 需处理, the search alone finds r1, r4 and r5
    // by their keys, and the filter then leaves only the failed r5. r3 appears under both 生成成功 and
    // 需处理, because its error counts although its status is a success. The query of one space is
    // not trimmed, so it finds the only title that contains one.
    void searchAndFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing typed") << "" << "全部" << QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7"};
        QTest::newRow("spaces are a real query") << " " << "全部" << QStringList{"r2"};
        QTest::newRow("job key, any case") << "job-ab" << "全部" << QStringList{"r1"};
        QTest::newRow("not by id once submitted") << "r1" << "全部" << QStringList{};
        QTest::newRow("by id before submission") << "r2" << "全部" << QStringList{"r2"};
        QTest::newRow("title, any case") << "NIGHT" << "全部" << QStringList{"r3"};
        QTest::newRow("generating") << "" << "生成中" << QStringList{"r1", "r2", "r4"};
        QTest::newRow("succeeded") << "" << "生成成功" << QStringList{"r3", "r7"};
        QTest::newRow("to handle") << "" << "需处理" << QStringList{"r3", "r5", "r6"};
        QTest::newRow("search then filter") << "job" << "需处理" << QStringList{"r5"};
    }
    void searchAndFilter()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        fx->model->setGenerationRecords(searchFixture());
        open();
        child<QLineEdit>(QStringLiteral("taskSearch"))->setText(search);
        child<QComboBox>(QStringLiteral("taskFilter"))->setCurrentText(filter);
        // Checked before the list: a combo box that is not editable ignores a text it has no item
        // for, and the rows would then be judged under the wrong filter.
        QCOMPARE(shell->pageState().taskFilter(), filter);
        QCOMPARE(listed(), expected);
    }

    void tickedRecordsAreHiddenThroughTheConfirmation()
    {
        fx->model->setGenerationRecords(searchFixture());
        open();
        // The tick box is not inside the task row but beside it, in the list's panel around both,
        // hence the step up to the parent.
        rowOf(QStringLiteral("r1"))->parentWidget()->findChild<QCheckBox *>(QStringLiteral("select"))->click();
        QCheckBox *tick = rowOf(QStringLiteral("r3"))->parentWidget()->findChild<QCheckBox *>(QStringLiteral("select"));
        // The title is part of the accessible name, which lets a screen reader tell the otherwise
        // equal boxes apart.
        QCOMPARE(tick->accessibleName(), QStringLiteral("选择 Night"));
        tick->click();
        QCOMPARE(child<QLabel>(QStringLiteral("selectedCount"))->text(), QStringLiteral("已选 2 条"));
        child<QComboBox>(QStringLiteral("taskFilter"))->setCurrentText(QStringLiteral("生成中")); // r3 leaves the list
        QVERIFY(!listed().contains(QStringLiteral("r3")));

        button("deleteSelected")->click();
        // The box is open as soon as click() returns, so the confirmation does not block its
        // caller. The test can therefore press the button itself, without a timer.
        QMessageBox *box = shell->hideConfirmation();
        QVERIFY(box);
        QPushButton *confirm = nullptr;
        // The button's text carries the count. Two records are meant although r3 is no longer
        // listed, because a tick outlasts a change of filter.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == u"删除 2 条记录")
                confirm = qobject_cast<QPushButton *>(b);
        QVERIFY(confirm);
        confirm->click();
        QTRY_VERIFY(!shell->hideConfirmation());
        // The live set is sorted for the comparison, while the stored list is compared as it is,
        // so the ids must be written to the settings in sorted order.
        QCOMPARE(sortedList(shell->hiddenRecords().deletedTaskIDs()), (QStringList{"r1", "r3"}));
        QCOMPARE(Settings().stringList(HiddenRecords::hiddenTasksKey).value_or(QStringList{}), (QStringList{"r1", "r3"}));
        QCOMPARE(child<QLabel>(QStringLiteral("selectedCount"))->text(), QStringLiteral("已选 0 条"));
        QCOMPARE(fx->model->generationRecords().size(), 7); // hiding deletes nothing

        // a new frame keeps them hidden; restoring brings them back and drops the stored list
        open();
        // The new shell also starts without the earlier filter, so r5, r6 and r7, which are not
        // being generated, are listed again.
        QCOMPARE(listed(), (QStringList{"r2", "r4", "r5", "r6", "r7"}));
        button("restore")->click();
        QCOMPARE(listed().size(), 7);
        // Restoring removes the key itself and leaves no empty list behind.
        QVERIFY(!Settings().contains(HiddenRecords::hiddenTasksKey));
        QVERIFY(!button("restore")->isEnabled());
    }

    void selectVisibleKeepsEarlierTicks()
    {
        fx->model->setGenerationRecords(searchFixture());
        open();
        // r7 has no job key and does not match the search below. The button must add r1, r4 and r5
        // to this tick and not replace it, which gives four ids.
        shell->pageState().setSelectedTaskIDs({QStringLiteral("r7")});
        child<QLineEdit>(QStringLiteral("taskSearch"))->setText(QStringLiteral("job"));
        button("selectVisible")->click();
        QCOMPARE(sortedList(shell->pageState().selectedTaskIDs()), (QStringList{"r1", "r4", "r5", "r7"}));
        // "delete all" hands every visible record, whatever the search
        button("deleteAll")->click();
        // The search for "job" lists three records, but all seven ids are handed to the
        // confirmation. The flag below tells that tasks are meant and not the release history.
        QCOMPARE(shell->pageState().recordDeleteIDs().size(), 7);
        QVERIFY(!shell->pageState().deletingReleaseHistory());
    }

    void rows_data()
    {
        QTest::addColumn<GenerationRecord>("r");
        // One digit for each of these four stages, in this order, with 1 for a lit chip.
        QTest::addColumn<QString>("chips"); // 已提交 生成完成 取得链接 保存完成
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("statusRole");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("cards"); // each card's state caption
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("errorText"); // the service's brand name shown as ours

        // Without a job key the row explains how far the record got before submission, and neither
        // resync nor the folder is offered, although it belongs to a workflow.
        GenerationRecord queued = record(QStringLiteral("q"), QStringLiteral("排队中"));
        queued.workflow = true;
        QTest::newRow("queued, not submitted") << queued << "0000" << "提交前进度：排队中 · 尚未提交音乐生成" << "mint"
                                               << QStringList{} << QStringList{}
            << "排队中" << "";

        // The chips are judged one by one and do not fill from the left. The success lights the
        // second and the file lights the fourth, while the first and third stay dark for want of a
        // job key and of links.
        GenerationRecord imported = record(QStringLiteral("i"), QStringLiteral("生成成功"));
        imported.audioFiles = {QStringLiteral("/x/1.mp3")};
        QTest::newRow("saved without submission") << imported << "0101" << "提交前进度：生成成功 · 尚未提交音乐生成" << "mint"
                                                  << QStringList{} << QStringList{"已保存到本地"}
            << "生成成功" << "";

        // The number of cards is the larger of links and files, here 2. The first card has its
        // file and the second only its link. One file for two links is not complete, so the last
        // chip stays dark, while the links light the second chip although the status is not a
        // success.
        GenerationRecord partly = record(QStringLiteral("p"), QStringLiteral("保存中"));
        partly.apiJobId = QStringLiteral("job-p");
        partly.remoteAudioURLs = QStringList{QStringLiteral("https://x/1.mp3"), QStringLiteral("https://x/2.mp3")};
        partly.audioFiles = {QStringLiteral("/x/p1.mp3")};
        QTest::newRow("two links, one file") << partly << "1110" << "" << "mint" << QStringList{}
                                             << QStringList{"已保存到本地", "已取得音频链接"}
            << "保存中" << "";

        // Three files for two links give three cards, all of them local, and light the last chip,
        // since there are at least as many files as links.
        GenerationRecord full = partly;
        full.audioFiles = {QStringLiteral("/x/1.mp3"), QStringLiteral("/x/2.mp3"), QStringLiteral("/x/3.mp3")};
        QTest::newRow("three files, two links") << full << "1111" << "" << "mint" << QStringList{}
                                                << QStringList{"已保存到本地", "已保存到本地", "已保存到本地"}
            << "保存中" << "";

        GenerationRecord waiting = record(QStringLiteral("w"), QStringLiteral("生成中"));
        waiting.apiJobId = QStringLiteral("job-w");
        waiting.workflow = true;
        waiting.outputFolder = QStringLiteral("/x/w");
        QTest::newRow("workflow, generating") << waiting << "1000" << "" << "mint"
                                              << QStringList{"resync", "openFolder"} << QStringList{}
            << "生成中" << "";

        // Keeps the job key, workflow mark and folder of the record above. Success with an error
        // turns the resync action into one for the cover, and the error text shows the brand name
        // replaced.
        GenerationRecord done = waiting;
        done.status = QStringLiteral("生成成功");
        done.error = QStringLiteral("佩洛封面下载失败");
        QTest::newRow("workflow, succeeded") << done << "1100" << "" << "mint"
                                             << QStringList{"syncCover", "openFolder"} << QStringList{}
            << "生成成功" << "澜禾封面下载失败";

        // The workflow mark is optional, and reset() leaves it unset. That takes away both sync
        // actions, so only the folder button remains even though the record failed.
        GenerationRecord plain = done;
        plain.workflow.reset();
        plain.status = QStringLiteral("生成失败");
        QTest::newRow("not workflow, failed") << plain << "1000" << "" << "gold" << QStringList{"openFolder"}
                                              << QStringList{}
            << "生成失败" << "澜禾封面下载失败";

        GenerationRecord check = record(QStringLiteral("c"), QStringLiteral("待核对"));
        check.apiJobId = QStringLiteral("job-c");
        check.workflow = true;
        QTest::newRow("to check, no folder") << check << "1000" << "" << "gold" << QStringList{"resync"} << QStringList{}
            << "待核对" << "";
    }
    void rows()
    {
        QFETCH(GenerationRecord, r);
        QFETCH(QString, chips);
        QFETCH(QString, progress);
        QFETCH(QString, statusRole);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, cards);
        QFETCH(QString, statusText);
        QFETCH(QString, errorText);
        // Another page is opened on purpose: the shell supplies the context, and the row under
        // test is built by hand below, with no list around it to rebuild or resize it.
        open(QStringLiteral("files"));
        TaskRow row(shell->pageContext(), r, true);
        // Collected in the order of the stage names into a string such as "0101", so that one
        // comparison covers all four chips and a failure shows which one is off.
        QString lit;
        for (const char *stage : {"已提交", "生成完成", "取得链接", "保存完成"})
            lit += row.findChild<QWidget *>(QStringLiteral("stage:") + QString::fromUtf8(stage))->property("lit").toBool()
                       ? u'1'
                       : u'0';
        QCOMPARE(lit, chips);
        // The progress line and the error label may be missing altogether. A missing label is read
        // as empty text, so an empty column in the data stands for either case.
        auto *progressLine = row.findChild<QLabel *>(QStringLiteral("progressLine"));
        QCOMPARE(progressLine ? progressLine->text() : QString(), progress);
        auto *status = row.findChild<QLabel *>(QStringLiteral("taskStatus"));
        QCOMPARE(status->property("hvRole").toString(), statusRole);
        QCOMPARE(status->text(), statusText);
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("jobKey"))->text(), jobKey(r));
        auto *error = row.findChild<QLabel *>(QStringLiteral("taskError"));
        QCOMPARE(error ? error->text() : QString(), errorText);
        // The names are tried in a fixed order, so the expected lists must follow it whatever the
        // layout of the buttons.
        QStringList shown;
        for (const char *name : {"resync", "syncCover", "openFolder"})
            if (row.findChild<QPushButton *>(QString::fromLatin1(name)))
                shown << QString::fromLatin1(name);
        QCOMPARE(shown, actions);
        QStringList states;
        // Stops at the first number without a card, so the cards must run from 1 without a gap or
        // the later ones would not be counted.
        for (int i = 1; QWidget *card = row.findChild<QWidget *>(QStringLiteral("version:%1").arg(i)); ++i) {
            states << card->findChild<QLabel *>(QStringLiteral("versionState"))->text();
            // Showing the file and the further menu make sense only for a file on disk, so a card
            // that has just a link must have neither.
            const bool local = states.last() == u"已保存到本地";
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("reveal")) != nullptr, local);
            QCOMPARE(card->findChild<QToolButton *>(QStringLiteral("more")) != nullptr, local);
        }
        QCOMPARE(states, cards);
        // A record without versions has no group to open, so the toggle is absent and not merely
        // disabled. Otherwise its text carries the number of cards.
        QCOMPARE(row.findChild<QToolButton *>(QStringLiteral("versionsToggle")) != nullptr, !cards.isEmpty());
        if (!cards.isEmpty())
            QCOMPARE(row.findChild<QToolButton *>(QStringLiteral("versionsToggle"))->text(),
                     QStringLiteral("音频版本与本地文件 · %1 个版本").arg(cards.size()));
    }

    void syncNowQueriesTheRecordsThatNeedIt()
    {
        fx->maker.addJob(QStringLiteral("job-a"), 2, QStringLiteral("mp3"), 50);
        GenerationRecord a = record(QStringLiteral("a"), QStringLiteral("生成中"));
        a.apiJobId = QStringLiteral("job-a");
        GenerationRecord stopped = record(QStringLiteral("s"), QStringLiteral("已停止"));
        stopped.apiJobId = QStringLiteral("job-s");
        GenerationRecord skipped = record(QStringLiteral("k"), QStringLiteral("失败已跳过"));
        skipped.apiJobId = QStringLiteral("job-k");
        // All three records get the workflow mark and a current start time, so nothing but id, job
        // key and status tells them apart, and the status has to decide which one is queried.
        for (GenerationRecord *r : {&a, &stopped, &skipped}) {
            r->workflow = true;
            r->startedAt = hv::clock().now();
            r->processingStartedAt = r->startedAt;
        }
        fx->model->setGenerationRecords({a, stopped, skipped});
        open();
        button("syncNow")->click();
        QTRY_COMPARE(fx->maker.received(QStringLiteral("GET /v1/generations/job-a")).size(), 1);
        // The syncs have to end before the two checks below. Asked earlier, they could pass merely
        // because a request had not been sent yet.
        QTRY_VERIFY(fx->model->activeRecordSyncs().isEmpty());
        QVERIFY(fx->maker.received(QStringLiteral("GET /v1/generations/job-s")).isEmpty());
        QVERIFY(fx->maker.received(QStringLiteral("GET /v1/generations/job-k")).isEmpty());
    }

    void resyncPutsAFailedWorkflowRecordBackAndSyncsOnce()
    {
        fx->maker.addJob(QStringLiteral("job-f"), 2, QStringLiteral("mp3"), 50);
        GenerationRecord failed = record(QStringLiteral("f"), QStringLiteral("生成失败"));
        failed.apiJobId = QStringLiteral("job-f");
        failed.workflow = true;
        fx->model->setGenerationRecords({failed});
        open();
        rowOf(QStringLiteral("f"))->findChild<QPushButton *>(QStringLiteral("resync"))->click();
        // Read straight after the click, without waiting: the status is put back at once, before
        // any answer of the service can change it.
        QCOMPARE(fx->model->generationRecords().first().status, QStringLiteral("等待自动重试"));
        QTRY_VERIFY(fx->model->activeRecordSyncs().isEmpty());
        // Counted only after no sync is active, so a second query started by the same click would
        // show up here.
        QCOMPARE(fx->maker.received(QStringLiteral("GET /v1/generations/job-f")).size(), 1);
    }

    void rowFollowsItsRecordInPlace()
    {
        GenerationRecord r = record(QStringLiteral("f"), QStringLiteral("排队中"), QStringLiteral("晴天"));
        r.workflow = true;
        fx->model->setGenerationRecords({r, record(QStringLiteral("g"), QStringLiteral("生成中"))});
        open();
        // The row and its panel are kept as guarded pointers. If an update built them anew,
        // rowOf() would return another widget and the comparisons with these would fail.
        const QPointer<QWidget> row = rowOf(QStringLiteral("f"));
        const QPointer<QWidget> panel = page()->list()->rowWidget(0);
        QVERIFY(panel && panel->isAncestorOf(row));
        // A missing label gives "(none)", so it can be told apart from one that is there but
        // empty.
        const auto label = [&](const char *name) {
            auto *l = row->findChild<QLabel *>(QString::fromLatin1(name));
            return l ? l->text() : QStringLiteral("(none)");
        };
        const auto buttons = [&] {
            QStringList shown;
            for (const char *name : {"resync", "syncCover", "openFolder"})
                if (row->findChild<QPushButton *>(QString::fromLatin1(name)))
                    shown << QString::fromLatin1(name);
            return shown;
        };
        QCOMPARE(label("progressLine"), QStringLiteral("提交前进度：排队中 · 尚未提交音乐生成"));
        QCOMPARE(buttons(), QStringList{});

        // The record gets its job key, so the line about the time before submission must go and
        // the key must appear. A workflow record that is generating now offers resync; there is no
        // folder yet and therefore no folder button.
        QVERIFY(fx->model->updateRecord(QStringLiteral("f"), [](GenerationRecord &x) {
            x.apiJobId = QStringLiteral("job-f");
            x.status = QStringLiteral("生成中");
        }));
        QCOMPARE(rowOf(QStringLiteral("f")), row.data());
        QCOMPARE(label("progressLine"), QStringLiteral("(none)"));
        QCOMPARE(label("jobKey"), QStringLiteral("job-f"));
        QCOMPARE(label("taskStatus"), QStringLiteral("生成中"));
        QCOMPARE(buttons(), QStringList{"resync"});
        QVERIFY(!row->findChild<QToolButton *>(QStringLiteral("versionsToggle")));

        // Links, a saved file, success with an error and a folder: the row grows, and the list with it.
        QVERIFY(fx->model->updateRecord(QStringLiteral("f"), [](GenerationRecord &x) {
            x.title = QStringLiteral("晴天 二");
            x.status = QStringLiteral("生成成功");
            x.remoteAudioURLs = QStringList{QStringLiteral("https://x/1.mp3"), QStringLiteral("https://x/2.mp3")};
            x.audioFiles = {QStringLiteral("/x/1.mp3")};
            x.error = QStringLiteral("封面下载失败");
            x.outputFolder = QStringLiteral("/x/f");
        }));
        QCOMPARE(rowOf(QStringLiteral("f")), row.data());
        QCOMPARE(page()->list()->rowWidget(0), panel.data());
        QCOMPARE(label("taskTitle"), QStringLiteral("晴天 二"));
        QCOMPARE(label("taskError"), QStringLiteral("封面下载失败"));
        // Success with an error replaces resync by the cover action, and the folder that was set
        // adds its button. Two links and one file make two versions in the toggle's text.
        QCOMPARE(buttons(), (QStringList{"syncCover", "openFolder"}));
        QCOMPARE(row->findChild<QToolButton *>(QStringLiteral("versionsToggle"))->text(),
                 QStringLiteral("音频版本与本地文件 · 2 个版本"));
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("stage:生成完成"))->property("lit").toBool());
        QCOMPARE(panel->findChild<QCheckBox *>(QStringLiteral("select"))->accessibleName(), QStringLiteral("选择 晴天 二"));
        LazyRowView *list = page()->list();
        // The new height reaches the list only when layout events are handled, so these checks
        // wait. The list's own rectangle, the panel's real height and the top of the next row must
        // all follow; otherwise the grown row would be cut off or overlap its neighbour.
        QTRY_COMPARE(list->visualRect(list->model()->index(0, 0)).height(), panel->sizeHint().height());
        QTRY_COMPARE(panel->height(), panel->sizeHint().height());
        QTRY_VERIFY(list->visualRect(list->model()->index(1, 0)).top() > panel->geometry().bottom());

        // The open group stays open as its versions change.
        expand(QStringLiteral("f"));
        // The second file turns the second card from a link into a saved version. The group must
        // not close for it, and both cards must then have a reveal button.
        QVERIFY(fx->model->updateRecord(QStringLiteral("f"), [](GenerationRecord &x) {
            x.audioFiles = {QStringLiteral("/x/1.mp3"), QStringLiteral("/x/2.mp3")};
        }));
        QCOMPARE(rowOf(QStringLiteral("f")), row.data());
        QVERIFY(row->findChild<QWidget *>(QStringLiteral("versionCards"))->isVisible());
        QCOMPARE(row->findChildren<QPushButton *>(QStringLiteral("reveal")).size(), 2);
        // Opened, the row has its new height and the next row lies below it.
        QTRY_COMPARE(panel->height(), panel->sizeHint().height());
        QTRY_VERIFY(list->visualRect(list->model()->index(1, 0)).top() > panel->geometry().bottom());
    }

    void playLabelsFollowThePreview()
    {
        const QString folder = fx->home.path() + QStringLiteral("/成品/晴天");
        // Real audio files of 3 seconds, because the test presses play and waits for the preview
        // to start.
        const QString v1 = makeAudio(folder, QStringLiteral("晴天.mp3"), QStringLiteral("mp3"), 3);
        const QString v2 = makeAudio(folder, QStringLiteral("晴天 (2).mp3"), QStringLiteral("mp3"), 3);
        QVERIFY(!v1.isEmpty() && !v2.isEmpty());
        GenerationRecord r = record(QStringLiteral("p"), QStringLiteral("生成成功"));
        r.audioFiles = {v1, v2};
        fx->model->setGenerationRecords({r});
        open();
        expand(QStringLiteral("p"));
        QCOMPARE(cardButton(QStringLiteral("p"), 1, "play")->text(), QStringLiteral("播放"));
        cardButton(QStringLiteral("p"), 1, "play")->click();
        // Waits, as the label turns to 暂停 only once the preview has started. The button is fetched
        // again each time, because the row may have been built anew since.
        QTRY_COMPARE(cardButton(QStringLiteral("p"), 1, "play")->text(), QStringLiteral("暂停"));
        QCOMPARE(cardButton(QStringLiteral("p"), 2, "play")->text(), QStringLiteral("播放"));
        cardButton(QStringLiteral("p"), 2, "play")->click();
        QTRY_COMPARE(cardButton(QStringLiteral("p"), 2, "play")->text(), QStringLiteral("暂停"));
        // Starting version 2 takes over from version 1, whose button must offer playing again. Two
        // buttons reading 暂停 would mean that the row does not follow the one preview.
        QCOMPARE(cardButton(QStringLiteral("p"), 1, "play")->text(), QStringLiteral("播放"));
        // the open group stays open while the row is made again
        QVERIFY(rowOf(QStringLiteral("p"))->findChild<QWidget *>(QStringLiteral("versionCards"))->isVisible());
        saveShot(shell.get(), QStringLiteral("task-centre.png"));
    }

    void releaseInLibrary_data()
    {
        QTest::addColumn<bool>("filesExist");
        QTest::newRow("saved files") << true;
        QTest::newRow("files gone") << false;
    }
    void releaseInLibrary()
    {
        QFETCH(bool, filesExist);
        const QString folder = fx->home.path() + QStringLiteral("/成品/夜曲");
        GenerationRecord r = record(QStringLiteral("n"), QStringLiteral("生成成功"));
        r.audioFiles = {folder + QStringLiteral("/夜曲.mp3"), folder + QStringLiteral("/夜曲 (2).mp3")};
        // In the second data row the record still names its files, but none exist, so a scan of
        // the disk must drop them.
        if (filesExist)
            for (const QString &f : r.audioFiles)
                writeFile(f, "ID3");
        // This file exists in both data rows, so its selection has to survive the jump to the
        // library whatever happens to the other record.
        GenerationRecord other = record(QStringLiteral("o"), QStringLiteral("生成成功"));
        other.audioFiles = {fx->home.path() + QStringLiteral("/成品/other.mp3")};
        writeFile(other.audioFiles.first(), "ID3");
        fx->model->setGenerationRecords({r, other});
        open();
        // Library ids are the record's id, a # and the position of the file counted from 0.
        // "gone#0" belongs to no record and must be pruned.
        shell->pageState().setSelectedLibraryIDs({QStringLiteral("o#0"), QStringLiteral("gone#0")});
        expand(QStringLiteral("n"));
        auto *more = rowOf(QStringLiteral("n"))->findChild<QWidget *>(QStringLiteral("version:2"))->findChild<QToolButton *>(
            QStringLiteral("more"));
        // The menu is opened from the second version, yet the action selects the files of the
        // whole record, n#0 and n#1, and not just that one.
        more->menu()->findChild<QAction *>(QStringLiteral("releaseInLibrary"))->trigger();
        QTRY_COMPARE(shell->pageState().page(), QStringLiteral("library"));
        // a union with what was selected, after the scan pruned what no longer exists
        const QStringList expected = filesExist ? QStringList{"n#0", "n#1", "o#0"} : QStringList{"o#0"};
        QCOMPARE(sortedList(shell->pageState().selectedLibraryIDs()), expected);
    }

    void revealShowsTheFileInTheFileManager()
    {
        // The # must be percent-encoded in the URI. Left as it is, it would start a fragment and
        // the file manager would be given the path /a.
        const QString file = fx->home.path() + QStringLiteral("/成品/a#b/a#b.mp3");
        writeFile(file, "ID3");
        GenerationRecord r = record(QStringLiteral("v"), QStringLiteral("生成成功"));
        r.audioFiles = {file};
        fx->model->setGenerationRecords({r});
        open();
        expand(QStringLiteral("v"));

        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        FileManagerService service;
        // The object is registered before the name. In the other order a call could find the name
        // on the bus with nothing behind it yet.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        cardButton(QStringLiteral("v"), 1, "reveal")->click();
        // Comparing the whole list shows that exactly one item was asked for, in its fully encoded
        // form.
        QTRY_COMPARE(service.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
        QVERIFY(service.shown.first().endsWith(u"/a%23b/a%23b.mp3"));
        // The folder must not be opened as well when the file manager has taken the request.
        QVERIFY(opened.isEmpty());

        // without a file manager on the bus, the folder opens
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        cardButton(QStringLiteral("v"), 1, "reveal")->click();
        // The fallback opens the folder that holds the file and not the file itself, which would
        // start a player.
        QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
    }

    void openOutputMakesTheFolderFirst()
    {
        // Neither the folder nor its parent exists yet, so the click has to create the whole path
        // before it opens it. The space and the # check that the path is turned into a URL as a
        // local file.
        const QString out = fx->home.path() + QStringLiteral("/新的 #1/成品");
        fx->model->setOutputFolder(out);
        open();
        button("openOutput")->click();
        QVERIFY(QFileInfo(out).isDir());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
    }

    // The cards above the list scroll away with the rows: at the default window size, scrolled to
    // the list, whole task cards fill the view; at the top no heading is cut.
    void pageScrollsAsOne()
    {
        GenerationRecordList records;
        // Ten rows are more than one view holds, so the list has somewhere to scroll to.
        for (int i = 0; i < 10; ++i) {
            GenerationRecord r = record(QStringLiteral("s%1").arg(i), QStringLiteral("生成中"));
            r.apiJobId = QStringLiteral("job-s%1").arg(i);
            records << r;
        }
        fx->model->setGenerationRecords(records);
        // Built here and not with open(), because this test depends on the window being 1280 by
        // 820.
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->resize(1280, 820);
        shell->show();
        shell->pageState().setPage(QStringLiteral("tasks"));
        // Nothing has a visible region before the window is on screen, so the measurements below
        // have to wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        LazyRowView *list = page()->list();
        QWidget *viewport = list->viewport();
        QTRY_VERIFY(list->rowWidget(0));
        saveShot(shell.get(), QStringLiteral("tasks-top.png"));

        int headings = 0;
        for (QLabel *label : shell->findChildren<QLabel *>()) {
            // Headings are found by their text, so a changed wording must be changed here too.
            // Labels in other windows and hidden ones are passed over.
            static const QStringList titles{QStringLiteral("HALVORA · RECORDS"), QStringLiteral("生成任务"),
                                            QStringLiteral("全流程追踪"), QStringLiteral("全部创作任务")};
            if (!titles.contains(label->text()) || !label->isVisible() || label->window() != shell.get())
                continue;
            if (qobject_cast<QPushButton *>(label->parentWidget()))
                continue; // the sidebar's own text
            ++headings;
            // The visible region shrinks wherever a parent or the viewport cuts the label off, so
            // it must still cover the label's whole rectangle. The height is compared with the
            // size hint to catch a heading that the layout itself has squeezed.
            QVERIFY2(label->visibleRegion().boundingRect() == label->rect() && label->height() >= label->sizeHint().height(),
                     qPrintable(label->text()));
        }
        // Guards the loop above, which would pass without checking anything if no label matched.
        QVERIFY(headings >= 4);

        QScrollBar *bar = list->verticalScrollBar();
        // visualRect is relative to the viewport, so adding its top to the scroll value brings row
        // 0 to the upper edge. With the bar at 0 and the row at 400, the bar goes to 400 and the
        // row ends near 0.
        bar->setValue(bar->value() + list->visualRect(list->model()->index(0, 0)).top());
        QVERIFY(list->visualRect(list->model()->index(0, 0)).top() <= 10);
        // Counts only rows that lie completely inside the viewport; one cut at an edge does not
        // count. A row without a widget is skipped, since the list makes them only when needed.
        const auto wholeCards = [&] {
            int n = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (QWidget *w = list->rowWidget(row); w && w->isVisible() && viewport->rect().contains(w->geometry()))
                    ++n;
            return n;
        };
        QTRY_VERIFY2(wholeCards() >= 3, qPrintable(QString::number(wholeCards())));
        saveShot(shell.get(), QStringLiteral("tasks-list.png"));
    }

    // The counters and the tick count are kept by the difference as records come, go and change;
    // after each step they must equal a count made afresh over the whole list.
    void keptCountsMatchAFullCount()
    {
        GenerationRecord a = record(QStringLiteral("a"), QStringLiteral("生成成功"));
        a.remoteAudioURLs = QStringList{QStringLiteral("https://x/a1.mp3"), QStringLiteral("https://x/a2.mp3")};
        a.audioFiles = {QStringLiteral("/x/a1.mp3")};
        GenerationRecord b = record(QStringLiteral("b"), QStringLiteral("生成中"));
        b.apiJobId = QStringLiteral("job-b");
        GenerationRecord c = record(QStringLiteral("c"), QStringLiteral("平台生成失败"));
        c.audioFiles = {QStringLiteral("/x/c1.mp3"), QStringLiteral("/x/c2.mp3")};
        fx->model->setGenerationRecords({a, b, c});
        open();
        PageState &state = shell->pageState();
        HiddenRecords &hidden = shell->hiddenRecords();
        auto &store = const_cast<AppModel::GenerationRecordStore &>(fx->model->recordStore());
        // Only a exists at the start, so one tick counts. The tick for n begins to count when that
        // record comes in, and "gone" never does.
        state.setSelectedTaskIDs({QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("gone")});

        GenerationRecord n = record(QStringLiteral("n"), QStringLiteral("等待提交"));
        n.remoteAudioURLs = QStringList{QStringLiteral("https://x/n1.mp3")};
        // Has the id of b but other contents, for the case where the list holds one id twice.
        GenerationRecord copyOfB = b;
        copyOfB.audioFiles = {QStringLiteral("/x/b-copy.mp3")};
        struct Step
        {
            const char *name;
            std::function<void()> run;
            int records, ticked, rows; // what a user reads then: counters, "已选", listed rows
        };
        // The repeated id makes 5 rows but still 4 records, and removing b takes away just one of
        // the two. Hiding n and c leaves a and b, so 2 records and 1 tick; c is then removed while
        // hidden, so restoring gives 3 records and not 4. At the reload the filter 生成中 is still
        // set, and a as first made has succeeded while c failed, so 2 records give 0 rows. Each
        // step starts from what the one before it left.
        const QList<Step> steps{
            {"start", [] {}, 3, 1, 3},
            {"insert a ticked record", [&] { store.prepend(n); }, 4, 2, 4},
            {"insert a repeated id", [&] { store.append(copyOfB); }, 4, 2, 5},
            {"remove the repeat", [&] { store.remove(QStringLiteral("b")); }, 4, 2, 4},
            {"status change", [&] { fx->model->updateRecord(QStringLiteral("a"), [](GenerationRecord &r) { r.status = QStringLiteral("生成中"); }); }, 4, 2, 4},
            {"saved versions change", [&] { fx->model->updateRecord(QStringLiteral("n"), [](GenerationRecord &r) { r.audioFiles = {QStringLiteral("/x/n1.mp3"), QStringLiteral("/x/n2.mp3")}; }); }, 4, 2, 4},
            {"hide a ticked and an unticked record", [&] { hidden.hide({QStringLiteral("n"), QStringLiteral("c")}, false); }, 2, 1, 2},
            {"a hidden record changes", [&] { fx->model->updateRecord(QStringLiteral("c"), [](GenerationRecord &r) { r.remoteAudioURLs = QStringList{QStringLiteral("https://x/c.mp3")}; }); }, 2, 1, 2},
            {"a hidden record is removed", [&] { store.remove(QStringLiteral("c")); }, 2, 1, 2},
            {"restore", [&] { hidden.restoreTasks(); }, 3, 2, 3},
            {"filter", [&] { state.setTaskFilter(QStringLiteral("生成中")); }, 3, 2, 3},
            {"search", [&] { state.setTaskSearch(QStringLiteral("歌 a")); }, 3, 2, 1},
            {"search finds nothing", [&] { state.setTaskSearch(QStringLiteral("没有这首")); }, 3, 2, 0},
            {"tick every listed record", [&] {
                 // The search that found nothing is still set, and the button ticks only listed
                 // rows, so it has to be cleared first. The filter stays, but all three records
                 // pass it.
                 state.setTaskSearch(QString());
                 button("selectVisible")->click();
             }, 3, 3, 3},
            {"remove a ticked record", [&] { store.remove(QStringLiteral("a")); }, 2, 2, 2},
            {"untick", [&] { state.setSelectedTaskIDs({QStringLiteral("n")}); }, 2, 1, 2},
            {"reload", [&] { fx->model->setGenerationRecords({a, c}); }, 2, 0, 0},
            {"hide everything", [&] { hidden.hide({QStringLiteral("a"), QStringLiteral("c")}, false); }, 0, 0, 0},
        };
        for (const Step &step : steps) {
            step.run();
            const StringSet &hiddenIDs = hidden.deletedTaskIDs();
            // A set, so a repeated id counts as one record. Links and saved files are added up per
            // record, so those of both copies count.
            QSet<QString> ids;
            qsizetype links = 0, saved = 0;
            for (const GenerationRecord &r : fx->model->generationRecords()) {
                if (hiddenIDs.contains(r.id))
                    continue;
                ids.insert(r.id);
                // The links are optional, and a record that has none set counts as 0.
                links += r.remoteAudioURLs ? r.remoteAudioURLs->size() : 0;
                saved += r.audioFiles.size();
            }
            // The intersection leaves out ticks whose record is hidden or not there, which are
            // kept in the state but must not be counted.
            const qsizetype ticked = (state.selectedTaskIDs() & ids).size();
            const QByteArray at = QByteArray("after: ") + step.name;
            QVERIFY2(text("metric:records") == QString::number(ids.size()), at);
            QVERIFY2(text("metric:links") == QString::number(links), at);
            QVERIFY2(text("metric:saved") == QString::number(saved), at);
            QVERIFY2(text("selectedCount") == QStringLiteral("已选 %1 条").arg(ticked), at);
            QVERIFY2(button("deleteSelected")->isEnabled() == (ticked > 0), at);
            QVERIFY2(button("deleteAll")->isEnabled() == !ids.isEmpty(), at);
            // The fresh count is itself held against the fixed numbers of the step. Otherwise a
            // step that changed nothing would go unnoticed, since both counts would still agree.
            QVERIFY2(ids.size() == step.records && ticked == step.ticked, at);
            QVERIFY2(page()->list()->model()->rowCount() == step.rows, at);
            QVERIFY2(child(QStringLiteral("noTasks"))->isVisible() == (step.records == 0), at);
            // The two empty states exclude each other: this one needs visible records of which
            // none passes the search and filter.
            QVERIFY2(child(QStringLiteral("noMatches"))->isVisible() == (step.records > 0 && step.rows == 0), at);
        }
    }

    void tenThousandRecordsKeepFewLiveRows()
    {
        GenerationRecordList many;
        // The ids follow the row numbers, so m5 is row 5 as long as nothing is filtered or
        // reordered.
        for (int i = 0; i < 10000; ++i) {
            GenerationRecord r = record(QStringLiteral("m%1").arg(i), QStringLiteral("生成中"));
            r.apiJobId = QStringLiteral("job-%1").arg(i);
            many.append(r);
        }
        fx->model->setGenerationRecords(many);
        open();
        LazyRowView *list = page()->list();
        QTRY_VERIFY(list->liveRowCount() > 0);
        const int live = list->liveRowCount();
        // The limit has to hold whatever the number of records. It leaves room for the rows in
        // view and some around them, but not for one widget per record.
        QVERIFY2(live < 30, qPrintable(QString::number(live)));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        // Scrolled halfway down, the first row must give up its widget. If rows were only added
        // while scrolling, the number of live widgets would keep growing.
        QTRY_VERIFY(!list->rowWidget(0));
        QTRY_VERIFY(list->liveRowCount() > 0 && list->liveRowCount() < 30);

        // The spies are set up after the scrolling, so they record only what the one update below
        // causes.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(list->model(), &QAbstractItemModel::layoutChanged);
        // The record is far outside the view at this point. Its change must still be announced as
        // a single dataChanged for row 5, since a reset or a new layout would make the view go
        // through all ten thousand rows again.
        QVERIFY(fx->model->updateRecord(QStringLiteral("m5"), [](GenerationRecord &r) { r.status = QStringLiteral("生成成功"); }));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 5);
    }
};

// The tests show real windows, so they need the full QApplication that this macro creates when
// widgets are in use.
QTEST_MAIN(TestTaskPage)
#include "tst_taskpage.moc"
