/*
 * Exercises the main window's frame with a model from a fixture and without signing in. Tests open
 * the shell, change its page state or click a sidebar entry, and check that the page view, the
 * title texts, the badges and the dialogs follow. Hide lists live in the settings, so a test seeds
 * them before open() and reads them back through new Settings objects. Flags in the page state
 * open the confirmation box and the settings sheet, and closing those resets the flags. Shell and
 * fixture are made anew for each test.
 */
#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/RecordStatus.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/creation/LazyRowView.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageRegistry.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WorkflowShell.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Start time is the same for all records, so they differ just by id, title and the status under
// test.
GenerationRecord record(const QString &id, const QString &status)
{
    GenerationRecord r;
    r.id = id;
    r.title = QStringLiteral("歌 ") + id;
    r.status = status;
    r.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return r;
}

// Short way to write an expected set; order and repeated names make no difference to a comparison.
StringSet ids(std::initializer_list<const char *> list)
{
    StringSet out;
    for (const char *s : list)
        out.insert(QString::fromLatin1(s));
    return out;
}

// Reads the list through a new Settings object, apart from the shell's own copy. A missing key
// gives an empty set.
StringSet storedSet(const QString &key)
{
    const QStringList list = Settings().stringList(key).value_or(QStringList{});
    return StringSet(list.begin(), list.end());
}

} // namespace

// The signed-in frame on its own: routing, the chrome's texts and badges, the hide lists.
class TestWorkflowShell : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    // Works on the model owned by fx, so it is declared after it and destroyed before it.
    std::unique_ptr<WorkflowShell> shell;

    // Called by each test and not by init(), so that a test can first put records into the model
    // or lists into the settings. The hiding test calls it a second time to get a fresh frame.
    void open()
    {
        shell = std::make_unique<WorkflowShell>(*fx->model);
        shell->resize(1280, 820);
        shell->show();
    }
    // Gives null for an id that has no sidebar entry, such as "pending".
    QPushButton *entry(const QString &id) const
    {
        return shell->findChild<QPushButton *>(QStringLiteral("sidebar:") + id);
    }
    QLabel *label(const char *name) const { return shell->findChild<QLabel *>(QString::fromLatin1(name)); }
    // Searches inside the task entry, because other entries hold a label of the same name and a
    // search from the shell could return one of those.
    QLabel *badge() const { return entry(QStringLiteral("tasks"))->findChild<QLabel *>(QStringLiteral("executingBadge")); }
    QLabel *note() const { return entry(QStringLiteral("tasks"))->findChild<QLabel *>(QStringLiteral("attentionNote")); }

private slots:
    void initTestCase()
    {
        applyTheme(*qApp);
    }
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel(ModelFixture::SignIn::no);
    }
    // The shell must go before the fixture whose model it refers to.
    void cleanup()
    {
        shell.reset();
        fx.reset();
    }

    void newFrameStartsOnTheFolderPage()
    {
        open();
        QCOMPARE(shell->pageState().page(), QStringLiteral("files"));
        QCOMPARE(shell->pageState().taskFilter(), QStringLiteral("全部"));
        QCOMPARE(shell->pageState().pendingFilter(), QStringLiteral("全部"));
        QCOMPARE(shell->currentPageView()->objectName(), QStringLiteral("folderPage"));
        QCOMPARE(label("heroEyebrow")->text(), QStringLiteral("HALVORA · GENERATE"));
        QCOMPARE(label("heroTitle")->text(), QStringLiteral("歌词批量生成"));
        QCOMPARE(label("heroSubtitle")->text(), QStringLiteral("选择 TXT 歌词目录，设置生成参数，批量提交并保存成品。"));
        QVERIFY(entry(QStringLiteral("files"))->property("selected").toBool());
        // Opening the frame alone must not create the manager; releaseSettingsSheet() shows a case
        // that does.
        QVERIFY(!shell->hasReleaseManager()); // made only when a release page needs it
        QCOMPARE(shell->minimumSize(), QSize(1080, 680));
    }

    // The last column is the creative mode expected after the click. The test starts from
    // "pipeline", so an entry that leaves the mode alone shows that value again. The copywrite and
    // parody rows share one view name and differ in title and mode.
    void sidebarEntriesRouteToTheirPages_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("creativeMode");
        const QString creative = QStringLiteral("HALVORA · CREATIVE");
        const QString distribute = QStringLiteral("HALVORA · DISTRIBUTE");
        QTest::newRow("files") << "files" << "folderPage" << "歌词批量生成" << "HALVORA · GENERATE" << "pipeline";
        QTest::newRow("tasks") << "tasks" << "taskPage" << "生成任务" << "HALVORA · RECORDS" << "pipeline";
        QTest::newRow("library") << "library" << "libraryPage" << "成品库" << distribute << "pipeline";
        QTest::newRow("fanqie") << "fanqie" << "pendingPage" << "发行记录" << distribute << "pipeline";
        QTest::newRow("artists") << "artists" << "artistCapturePage" << "音乐人资料采集" << distribute << "pipeline";
        QTest::newRow("kugou") << "kugou" << "kugouPage" << "酷狗榜单选歌" << creative << "pipeline";
        QTest::newRow("original") << "original" << "originalPage" << "原创写歌" << creative << "original";
        QTest::newRow("copywrite") << "copywrite" << "referencePage" << "参考仿写" << creative << "copywrite";
        QTest::newRow("parody") << "parody" << "referencePage" << "超级仿写" << creative << "parody";
        QTest::newRow("pipeline") << "pipeline" << "pipelinePage" << "批量流水线" << creative << "pipeline";
        QTest::newRow("daily") << "daily" << "dailyPage" << "音乐人任务" << creative << "pipeline";
    }
    // Clicks the real button and follows the effects outward: page id, view, title texts, model
    // and the mark on the entry.
    void sidebarEntriesRouteToTheirPages()
    {
        QFETCH(QString, id);
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(QString, eyebrow);
        QFETCH(QString, creativeMode);
        fx->model->setCreativeMode(QStringLiteral("pipeline")); // only the three creative entries change it
        open();
        QTest::mouseClick(entry(id), Qt::LeftButton);
        QCOMPARE(shell->pageState().page(), id);
        QCOMPARE(shell->currentPageView()->objectName(), view);
        QCOMPARE(label("heroTitle")->text(), title);
        QCOMPARE(label("heroEyebrow")->text(), eyebrow);
        QCOMPARE(fx->model->creativeMode(), creativeMode);
        QVERIFY(entry(id)->property("selected").toBool());
        // Counting over the whole sidebar also shows that the mark was taken off the entry
        // selected before; checking the clicked one alone would miss two marked entries.
        int selected = 0;
        for (QPushButton *b : shell->findChildren<QPushButton *>()) {
            if (b->objectName().startsWith(u"sidebar:") && b->property("selected").toBool())
                ++selected;
        }
        QCOMPARE(selected, 1);
    }

    void sidebarKeepsTheTableOrder()
    {
        open();
        QStringList order;
        for (QPushButton *b : shell->findChildren<QPushButton *>()) {
            // The prefix "sidebar:" has 8 characters, so mid(8) leaves the page id. The buttons
            // come back in the order they were added.
            if (b->objectName().startsWith(u"sidebar:"))
                order << b->objectName().mid(8);
        }
        QCOMPARE(order, (QStringList{"files", "tasks", "library", "fanqie", "artists", "kugou", "original", "copywrite",
                                     "parody", "pipeline", "daily"}));
    }

    // Each part has a fallback of its own, so they do not agree: the view is the folder page, the
    // title is that of the pipeline page, and the subtitle is the one the creative pages share. No
    // sidebar entry is marked.
    void unknownPageIdFallsBack()
    {
        open();
        shell->pageState().setPage(QStringLiteral("Files")); // ids compare exactly
        QCOMPARE(shell->currentPageView()->objectName(), QStringLiteral("folderPage"));
        QCOMPARE(label("heroEyebrow")->text(), QStringLiteral("HALVORA · CREATIVE"));
        QCOMPARE(label("heroTitle")->text(), QStringLiteral("批量流水线"));
        QCOMPARE(label("heroSubtitle")->text(), PageRegistry::hero(QStringLiteral("original")).subtitle);
        QVERIFY(!entry(QStringLiteral("files"))->property("selected").toBool());
    }

    void pendingIdShowsTheReleasePageUnderItsOwnTitle()
    {
        open();
        shell->pageState().setPage(QStringLiteral("pending"));
        QCOMPARE(shell->currentPageView()->objectName(), QStringLiteral("pendingPage"));
        QCOMPARE(label("heroTitle")->text(), QStringLiteral("待发行"));
        QCOMPARE(label("heroEyebrow")->text(), QStringLiteral("HALVORA · DISTRIBUTE"));
        QVERIFY(!shell->findChild<QPushButton *>(QStringLiteral("sidebar:pending")));
        // one view for both ids: switching keeps the page on screen
        QPointer<QWidget> view = shell->currentPageView();
        shell->pageState().setPage(QStringLiteral("fanqie"));
        QCOMPARE(shell->currentPageView(), view.data());
        QCOMPARE(label("heroTitle")->text(), QStringLiteral("发行记录"));
    }

    void creativePagesShareASubtitleButNotATitle()
    {
        const QString subtitle = PageRegistry::hero(QStringLiteral("original")).subtitle;
        QCOMPARE(PageRegistry::hero(QStringLiteral("copywrite")).subtitle, subtitle);
        QCOMPARE(PageRegistry::hero(QStringLiteral("parody")).subtitle, subtitle);
        QCOMPARE(PageRegistry::hero(QStringLiteral("copywrite")).title, QStringLiteral("参考仿写"));
        QCOMPARE(PageRegistry::hero(QStringLiteral("parody")).title, QStringLiteral("超级仿写"));
    }

    // QWIDGETSIZE_MAX is Qt's value for no limit, so such rows say that no parent of the view caps
    // its width.
    void pageAreaSizeRules_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("maxWidth");
        QTest::newRow("files") << "files" << true << 1500;
        QTest::newRow("daily") << "daily" << true << QWIDGETSIZE_MAX;
        QTest::newRow("artists") << "artists" << false << QWIDGETSIZE_MAX;
        // list pages scroll their own view
        QTest::newRow("tasks, one view that keeps the frame itself") << "tasks" << false << QWIDGETSIZE_MAX;
        QTest::newRow("fanqie, one view that keeps the frame itself") << "fanqie" << false << QWIDGETSIZE_MAX;
    }
    void pageAreaSizeRules()
    {
        QFETCH(QString, id);
        QFETCH(bool, scrolls);
        QFETCH(int, maxWidth);
        open();
        // Wider than 1500, so that a cap has something to cut off.
        shell->resize(1900, 900);
        shell->pageState().setPage(id);
        QWidget *view = shell->currentPageView();
        bool inScroll = false;
        int limit = QWIDGETSIZE_MAX;
        // Climbs from the view's parent up to the shell, which is left out. On the way it notes
        // whether the page scroll area is met and keeps the smallest maximum width, so the
        // tightest cap counts wherever it sits.
        for (QWidget *w = view->parentWidget(); w && w != shell.get(); w = w->parentWidget()) {
            if (qobject_cast<QScrollArea *>(w) && w->objectName() == u"hvPageScroll")
                inScroll = true;
            limit = std::min(limit, w->maximumWidth());
        }
        QCOMPARE(inScroll, scrolls);
        QCOMPARE(limit, maxWidth);
        QTRY_VERIFY(view->width() > 0);
        if (maxWidth == 1500)
            QVERIFY(view->width() <= 1500 - 48);
        // Applies where the page has a row list with a header. There no parent sets the limit, yet
        // the list's viewport must come to the same 1452 px.
        if (auto *list = view->findChild<LazyRowView *>(); list && list->headerWidget())
            QTRY_COMPARE(list->viewport()->width(), 1500 - 48);
    }

    // Starts with three executing records and two needing attention; the two finished ones count
    // for neither. Hiding e1, a1 and s1 then leaves 2 and 1, and hiding the five that count makes
    // both labels disappear.
    void badgesCountOnlyVisibleRecords()
    {
        fx->model->setGenerationRecords({record("e1", "生成中"), record("e2", "排队中"), record("e3", "保存中"),
                                     record("a1", "需处理"), record("a2", "生成失败"), record("s1", "生成成功"),
                                     record("s2", "本地成品")});
        open();
        QVERIFY(badge()->isVisible());
        QCOMPARE(badge()->text(), QStringLiteral("3"));
        QVERIFY(note()->isVisible());
        QCOMPARE(note()->text(), QStringLiteral("2需处理"));

        shell->hiddenRecords().setDeletedTaskIDs(ids({"e1", "a1", "s1"}));
        QCOMPARE(badge()->text(), QStringLiteral("2"));
        QCOMPARE(note()->text(), QStringLiteral("1需处理"));
        shell->hiddenRecords().setDeletedTaskIDs(ids({"e1", "e2", "e3", "a1", "a2"}));
        QVERIFY(!badge()->isVisible());
        QVERIFY(!note()->isVisible());

        // Row by row the badges are kept by the difference: after each change they must equal a
        // count made afresh.
        shell->hiddenRecords().setDeletedTaskIDs(ids({"a2"}));
        // The model hands out its store as const. The cast lets the steps append and remove single
        // rows, where setGenerationRecords() would replace the whole list.
        auto &store = const_cast<AppModel::GenerationRecordStore &>(fx->model->recordStore());
        const auto status = [&](const char *id, const char *to) {
            fx->model->updateRecord(QString::fromLatin1(id), [to](GenerationRecord &r) { r.status = QString::fromUtf8(to); });
        };
        // The steps build on each other and must keep their order. After the first, two records
        // are executing; the second brings attention to two; the third touches a hidden record and
        // must change nothing; the fourth brings executing back to three.
        const QList<QPair<const char *, std::function<void()>>> steps{
            {"executing to succeeded", [&] { status("e1", "生成成功"); }},
            {"succeeded to attention", [&] { status("s1", "保存失败"); }},
            {"a hidden record changes", [&] { status("a2", "生成中"); }},
            {"a new executing record", [&] { fx->model->addGenerationRecord(QStringLiteral("n"), QStringLiteral("新"), QStringLiteral("排队中")); }},
            {"a repeated id", [&] { store.append(record("e2", "生成中")); }},
            {"an executing record goes", [&] { store.remove(QStringLiteral("e3")); }},
            {"a hidden record goes", [&] { store.remove(QStringLiteral("a2")); }},
        };
        for (const auto &[name, run] : steps) {
            run();
            qsizetype executing = 0, attention = 0;
            // The reference count goes through the model's list as it now stands and skips hidden
            // ids, so a repeated id counts as often as the model lists it.
            for (const GenerationRecord &r : fx->model->generationRecords()) {
                if (shell->hiddenRecords().deletedTaskIDs().contains(r.id))
                    continue;
                executing += RecordStatus::executing().contains(r.status);
                attention += RecordStatus::attention().contains(r.status);
            }
            // The text is compared only while the count is above zero, since a hidden label may
            // keep any text. The step's name is printed on failure.
            QVERIFY2(badge()->isVisible() == (executing > 0) && (executing == 0 || badge()->text() == QString::number(executing)), name);
            QVERIFY2(note()->isVisible() == (attention > 0) && (attention == 0 || note()->text() == QString::number(attention) + QStringLiteral("需处理")), name);
        }

        shell->hiddenRecords().setDeletedTaskIDs({});
        fx->model->setGenerationRecords({record("s1", "生成成功")});
        QVERIFY(!badge()->isVisible() && !note()->isVisible());
        // the badges belong to the task entry alone
        QVERIFY(!entry(QStringLiteral("files"))->findChild<QLabel *>(QStringLiteral("executingBadge"))->isVisible());
    }

    void hidingAsksThenStoresTheUnion_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("generation records") << false;
        QTest::newRow("release jobs") << true;
    }
    // Runs the same course for both hide lists: seed one, ask, confirm, then check the list in
    // memory, the stored list and the selection, and that the other list stayed empty.
    void hidingAsksThenStoresTheUnion()
    {
        QFETCH(bool, release);
        const QString key = release ? HiddenRecords::hiddenReleasesKey : HiddenRecords::hiddenTasksKey;
        // "old" names no record in the model and r1 is about to be hidden again. The result must
        // keep the first and hold the second once: {old, r1} with {r1, r2, r3} gives {old, r1, r2,
        // r3}.
        Settings().setStringList(key, {QStringLiteral("old"), QStringLiteral("r1")});
        fx->model->setGenerationRecords({record("r1", "生成中"), record("r2", "生成中"), record("r3", "需处理"),
                                     record("r4", "生成中")});
        open();
        const auto setSelected = [&](const StringSet &s) {
            release ? shell->pageState().setSelectedReleaseIDs(s) : shell->pageState().setSelectedTaskIDs(s);
        };
        const auto selected = [&] { return release ? shell->pageState().selectedReleaseIDs() : shell->pageState().selectedTaskIDs(); };
        const auto hidden = [&] { return release ? shell->hiddenRecords().deletedReleaseIDs() : shell->hiddenRecords().deletedTaskIDs(); };
        QCOMPARE(hidden(), ids({"old", "r1"}));
        setSelected(ids({"r1", "r2", "r3", "r4"}));

        // The ids and the kind of list are set before the flag, because raising the flag opens the
        // box, and its text already needs the number.
        shell->pageState().setRecordDeleteIDs(ids({"r1", "r2", "r3"}));
        shell->pageState().setDeletingReleaseHistory(release);
        shell->pageState().setShowRecordDeleteConfirmation(true);
        QMessageBox *box = shell->hideConfirmation();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("删除记录？"));
        // The number is that of the requested ids, 3, although r1 was hidden before.
        QCOMPARE(box->informativeText(),
                 QStringLiteral("从列表删除 3 条记录，可通过恢复记录找回。本地成品、去重历史和官网作品保留；正在执行的任务会继续。"));
        auto *confirm = box->findChild<QPushButton *>(QStringLiteral("confirm"));
        QCOMPARE(confirm->text(), QStringLiteral("删除 3 条记录"));
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("取消"));
        QTest::mouseClick(confirm, Qt::LeftButton);

        // Waits for the box to go, as it need not be gone when the click returns.
        QTRY_VERIFY(!shell->hideConfirmation());
        QVERIFY(!shell->pageState().showRecordDeleteConfirmation());
        QCOMPARE(hidden(), ids({"old", "r1", "r2", "r3"}));
        QCOMPARE(storedSet(key), ids({"old", "r1", "r2", "r3"}));
        // Hidden ids leave the selection and the rest stays: r1 to r4 without the three hidden
        // ones is r4.
        QCOMPARE(selected(), ids({"r4"}));
        QCOMPARE(fx->model->generationRecords().size(), 4); // hiding deletes nothing
        if (release) {
            QVERIFY(shell->hiddenRecords().deletedTaskIDs().isEmpty());
            // Release ids do not hide tasks even where they are equal, so r1, r2 and r4 still
            // count as executing. In the other case r4 alone is left, and with r3 hidden nothing
            // needs attention.
            QCOMPARE(badge()->text(), QStringLiteral("3"));
        } else {
            QVERIFY(shell->hiddenRecords().deletedReleaseIDs().isEmpty());
            QCOMPARE(badge()->text(), QStringLiteral("1"));
            QVERIFY(!note()->isVisible());
        }

        // The lists outlive the frame; its other state does not.
        shell->pageState().setPage(QStringLiteral("tasks"));
        shell.reset();
        open();
        QCOMPARE(hidden(), ids({"old", "r1", "r2", "r3"}));
        QCOMPARE(shell->pageState().page(), QStringLiteral("files"));
        QVERIFY(selected().isEmpty());
    }

    // Goes as far as the confirmation box and then backs out. Selection and requested ids must
    // stay as they were.
    void cancellingChangesNothing()
    {
        open();
        shell->pageState().setSelectedTaskIDs(ids({"r1"}));
        shell->pageState().setRecordDeleteIDs(ids({"r1"}));
        shell->pageState().setDeletingReleaseHistory(false);
        shell->pageState().setShowRecordDeleteConfirmation(true);
        QMessageBox *box = shell->hideConfirmation();
        QVERIFY(box);
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QTRY_VERIFY(!shell->hideConfirmation());
        QVERIFY(!shell->pageState().showRecordDeleteConfirmation());
        QVERIFY(shell->hiddenRecords().deletedTaskIDs().isEmpty());
        // The key must not exist at all; an empty list written on cancel would fail here.
        QVERIFY(!Settings().contains(HiddenRecords::hiddenTasksKey));
        QCOMPARE(shell->pageState().selectedTaskIDs(), ids({"r1"}));
        QCOMPARE(shell->pageState().recordDeleteIDs(), ids({"r1"})); // kept until the next request
    }

    // Puts values of the wrong shape under both keys, a map and a list of numbers, and writes them
    // out before the shell reads them. The numbers must not turn into the ids "1" and "2".
    void unreadableHideListsReadAsEmpty()
    {
        Settings settings;
        settings.setValue(HiddenRecords::hiddenTasksKey, QVariantMap{{QStringLiteral("a"), 1}});
        settings.setValue(HiddenRecords::hiddenReleasesKey, QVariantList{1, 2});
        settings.sync();
        open();
        QVERIFY(shell->hiddenRecords().deletedTaskIDs().isEmpty());
        QVERIFY(shell->hiddenRecords().deletedReleaseIDs().isEmpty());
    }

    void restoringBringsHiddenRecordsBack()
    {
        Settings().setStringList(HiddenRecords::hiddenTasksKey, {QStringLiteral("r1")});
        Settings().setStringList(HiddenRecords::hiddenReleasesKey, {QStringLiteral("j1"), QStringLiteral("j2")});
        open();
        // Restoring tasks takes no ids: the list becomes empty and its key is removed from the
        // settings.
        shell->hiddenRecords().restoreTasks();
        QVERIFY(shell->hiddenRecords().deletedTaskIDs().isEmpty());
        QVERIFY(!Settings().contains(HiddenRecords::hiddenTasksKey));
        // only the jobs the release pages list come back
        shell->hiddenRecords().restoreReleases(ids({"j1", "j3"}));
        QCOMPARE(shell->hiddenRecords().deletedReleaseIDs(), ids({"j2"}));
        QCOMPARE(storedSet(HiddenRecords::hiddenReleasesKey), ids({"j2"}));
    }

    // Raising the flag opens the sheet, and the sheet needs the release manager, which is created
    // at this point. Rejecting the sheet must lower the flag again.
    void releaseSettingsSheet()
    {
        open();
        shell->pageState().setShowReleaseSettings(true);
        QDialog *sheet = shell->releaseSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->size(), QSize(1140, 740));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("releaseSettingsPage")));
        QVERIFY(shell->hasReleaseManager());
        // Becomes null if the manager is deleted, so the last check would notice one that went
        // away with the sheet and was made anew.
        QPointer<FanqieUploadManager> manager = shell->fanqie();
        sheet->reject();
        QTRY_VERIFY(!shell->releaseSheet());
        QVERIFY(!shell->pageState().showReleaseSettings());
        QCOMPARE(shell->fanqie(), manager.data()); // one manager per frame
    }

    // A balance text containing tags must appear letter by letter. The label has to follow the
    // model at once, as the test compares without waiting.
    void headerShowsTheBalanceAsPlainText()
    {
        open();
        QLabel *balance = label("balance");
        QCOMPARE(balance->text(), fx->model->balanceText());
        QCOMPARE(balance->textFormat(), Qt::PlainText);
        fx->model->setBalanceText(QStringLiteral("可用积分：<i>42</i>"));
        QCOMPARE(balance->text(), QStringLiteral("可用积分：<i>42</i>"));
    }

    // Asks for a resource that does not exist, so the drawn substitute is returned.
    void brandImageFallsBackToTheNoteSymbol()
    {
        const QPixmap fallback = WorkflowShell::brandImage(QStringLiteral(":/no-such-logo.png"));
        QVERIFY(!fallback.isNull());
        // The size is in logical pixels: on a screen with ratio 2 the pixmap has 76 by 76 real
        // pixels and still reports 38 by 38.
        QCOMPARE(fallback.deviceIndependentSize().toSize(), QSize(38, 38));
        const QImage image = fallback.toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 128;
        QVERIFY(inked > 100); // the note is drawn, not an empty box
        open();
        QCOMPARE(label("brandImage")->size(), QSize(38, 38));
    }
};

QTEST_MAIN(TestWorkflowShell)
#include "tst_workflowshell.moc"
