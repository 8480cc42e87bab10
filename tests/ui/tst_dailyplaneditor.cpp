#include "../release/ReleaseFixture.h"
#include "base/Clock.h"
#include "ModelFixture.h"
#include "WidgetLookup.h"
#include "app/AppModel.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/daily/DailyPlanEditor.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Set in plan() and compared again in save(), so a save that loses the address shows up.
const QString email = QStringLiteral("demo@halvora.test");

FanqieMusician musician(const QString &id, const QString &name) { return {id, name, std::nullopt, std::nullopt}; }

// A plan that can be saved as it stands: m-1 belongs to acc-1 in the accounts that init() stores,
// and the count is within 1 to 200. Tests spoil one field at a time, so a refusal can be traced to
// that field. The schedule, rank, titles file and signing identity are not set here.
DailyMusicPlan plan(const QString &output)
{
    DailyMusicPlan p;
    p.id = QStringLiteral("P1");
    p.accountID = QStringLiteral("acc-1");
    p.musicianID = QStringLiteral("m-1");
    p.musicianName = QStringLiteral("阿木");
    p.mode = QStringLiteral("original");
    p.outputFolder = output;
    p.halvoraEmail = email;
    p.count = 2;
    p.hour = 9;
    p.enabled = true;
    p.autoUpload = true;
    return p;
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Bitwise CRC-32 in the reflected form that PNG uses, with the register starting at all ones and
// inverted at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims another size (with a valid checksum, so only the size is wrong).
QByteArray pngClaiming(int width, int height)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A PNG starts with an 8-byte signature, then the header chunk: 4 bytes of length, 4 of type,
    // 13 of data and 4 of checksum. Width is therefore at offset 16 and height at 20, both
    // big-endian.
    qToBigEndian<quint32>(quint32(width), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(height), bytes.data() + 20);
    // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, which puts the checksum itself at 29. It has to be computed after both sizes are
    // written.
    qToBigEndian<quint32>(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

} // namespace

// The musician task editor sheet: its form, its reactions, the cover, the category load over real
// HTTP against the maker's stand-in, and save() checked in the stored settings.
class TestDailyPlanEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> f;
    // Borrowed: points at the model obtained from the fixture, so it is good only between init()
    // and cleanup().
    AppModel *app = nullptr;
    std::unique_ptr<FanqieUploadManager> manager;

    // Uses show() rather than exec(), so control comes straight back to the test. The editor is
    // given the model and the manager by reference; the returned pointer is a local in each test
    // and is destroyed before cleanup() removes them.
    std::unique_ptr<DailyPlanEditor> open(const DailyMusicPlan &p)
    {
        auto editor = std::make_unique<DailyPlanEditor>(*app, *manager, p);
        editor->show();
        return editor;
    }
    template<typename W = QWidget>
    static W *child(DailyPlanEditor *e, const QString &name)
    {
        return namedChild<W>(e, name);
    }
    // Picks an entry by its exact visible text, as a user would. A missing text fails the test
    // with that text as the message.
    static void choose(DailyPlanEditor *e, const QString &combo, const QString &text)
    {
        auto *box = child<QComboBox>(e, combo);
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so it is emitted by hand for code that listens to it.
        Q_EMIT box->activated(i);
    }
    static void press(DailyPlanEditor *e, const QString &name)
    {
        // An earlier click may have rebuilt part of the form, with the old widgets still waiting
        // for deletion under the same object names. Flushing them first makes the lookup below
        // find the live button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *b = child<QAbstractButton>(e, name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    static QList<DailyMusicPlan> storedPlans()
    {
        // Reads through a new Settings object on each call, so the result is what was stored and
        // not what an editor holds in its draft. A missing key counts as no plans.
        const std::optional<QByteArray> data = Settings().data(QStringLiteral("dailyMusicPlans"));
        return data ? decodeDailyPlans(*data).items : QList<DailyMusicPlan>{};
    }
    static std::optional<DailyMusicPlan> stored(const QString &id)
    {
        for (const DailyMusicPlan &p : storedPlans())
            if (p.id == id)
                return p;
        return std::nullopt;
    }
    // Counts from the server's whole request log, so callers compare with an earlier count instead
    // of expecting an absolute number.
    int lyricTemplateRequests() const
    {
        int n = 0;
        // The comparison yields 0 or 1, which is added directly.
        for (const StandinRequest &r : f->maker.requests())
            n += r.key() == u"GET /v1/workflow/lyric-templates";
        return n;
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        f = std::make_unique<ModelFixture>();
        // Account acc-1 has two musicians, so one can be the main musician while the other is
        // offered as an additional singer.
        FanqieAccount one = account(QStringLiteral("acc-1"), QStringLiteral("一号"));
        one.musicians = QList<FanqieMusician>{musician(QStringLiteral("m-1"), QStringLiteral("阿木")),
                                              musician(QStringLiteral("m-2"), QStringLiteral("小林"))};
        FanqieAccount two = account(QStringLiteral("acc-2"), QStringLiteral("二号"));
        // The markup in this name is deliberate test data: a widget that interpreted rich text
        // would show a bold name instead of the tags.
        two.musicians = QList<FanqieMusician>{musician(QStringLiteral("m-3"), QStringLiteral("<b>阿木</b>")),
                                              musician(QStringLiteral("m-4"), QStringLiteral("小周"))};
        // An account with no musicians, for the case where switching accounts leaves nothing to
        // choose.
        FanqieAccount empty = account(QStringLiteral("acc-3"), QStringLiteral("空号"));
        // The accounts and the selection go into the settings before makeModel() runs, so they are
        // already there when the model comes up.
        Settings().setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts({one, two, empty}));
        Settings().setString(QStringLiteral("fanqieSelectedAccountID"), QStringLiteral("acc-1"));
        app = &f->makeModel();
        manager = std::make_unique<FanqieUploadManager>();
    }
    void cleanup()
    {
        // The choosers are static and outlive a test, while the lambdas put there capture the
        // test's locals by reference. Clearing them keeps a later test from calling into a
        // finished stack frame.
        DailyPlanEditor::choosers = {};
        // The manager and then the fixture are released, and app is cleared last because the model
        // it points to belongs to the fixture's lifetime.
        manager.reset();
        f.reset();
        app = nullptr;
    }

    void categoryLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("entries");
        // What the box holds when an answer gives no usable list: just the entry for all
        // categories.
        const QStringList all{QStringLiteral("全部品类")};
        QTest::newRow("a list of strings") << 200 << QByteArray(R"({"categories":["情感","励志"]})")
                                           << QStringList{QStringLiteral("全部品类"), QStringLiteral("情感"), QStringLiteral("励志")};
        QTest::newRow("empty object") << 200 << QByteArray("{}") << all;
        QTest::newRow("not a list") << 200 << QByteArray(R"({"categories":"x"})") << all;
        // One element of the wrong type discards the whole list: the valid "a" is not kept either.
        QTest::newRow("a list with a number") << 200 << QByteArray(R"({"categories":["a",1]})") << all;
        QTest::newRow("an array, not an object") << 200 << QByteArray(R"([1,"a"])") << all;
        QTest::newRow("server error") << 500 << QByteArray(R"({"detail":"坏"})") << all;
    }
    void categoryLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, entries);
        // Scripted before open(), since the editor asks for the categories as it opens.
        f->maker.script(QStringLiteral("GET /v1/workflow/inspirations/status"), StandinReply::raw(body, status));
        auto e = open(plan(f->output));
        // Connecting after open() is early enough, because the answer comes over HTTP and is
        // handled only once the event loop runs in the wait below.
        QSignalSpy answered(e.get(), &DailyPlanEditor::categoriesAnswered);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 20000);
        QCOMPARE(itemTexts(child<QComboBox>(e.get(), QStringLiteral("themeCategory"))), entries);
        // A failed category load is silent: even the status 500 row must leave the error text
        // empty.
        QVERIFY(e->error().isEmpty());
    }

    void aCategoryAnswerAfterClosingChangesNothing()
    {
        StandinReply late = StandinReply::raw(R"({"categories":["情感"]})");
        // The delay leaves time to close the editor while the request is still under way.
        late.delayMs = 300;
        f->maker.script(QStringLiteral("GET /v1/workflow/inspirations/status"), late);
        auto e = open(plan(f->output));
        QSignalSpy answered(e.get(), &DailyPlanEditor::categoriesAnswered);
        // Closes the dialog but does not destroy it, as e still owns it. The answer therefore
        // arrives at a living object, which has to signal it and yet ignore its content.
        e->reject();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 20000);
        QVERIFY(e->taskCategories().isEmpty());
    }

    void templatePickerRefreshesEachTimeItOpens()
    {
        auto e = open(plan(f->output));
        auto *picker = child<QComboBox>(e.get(), QStringLiteral("lyricTemplate"));
        // Taken after opening, so a request made while the form was being built would not upset
        // the counts below.
        const int before = lyricTemplateRequests();
        picker->showPopup();
        QTRY_COMPARE_WITH_TIMEOUT(lyricTemplateRequests(), before + 1, 20000);
        // The popup has to be closed before it can be opened again, and it is the second opening
        // that must send a second request.
        picker->hidePopup();
        picker->showPopup();
        QTRY_COMPARE_WITH_TIMEOUT(lyricTemplateRequests(), before + 2, 20000);
        picker->hidePopup();
        // The request is logged before its answer has been handled, so the entries are waited for
        // separately.
        QTRY_VERIFY(itemTexts(picker).contains(QStringLiteral("下沉市场")));
    }

    void save_data()
    {
        QTest::addColumn<QString>("mode");
        // The rows write 0LL and 7LL because QTest checks that a value has exactly the column's
        // type; a plain 0 would be an int and not a qint64.
        QTest::addColumn<qint64>("rank");       // 0: none
        QTest::addColumn<bool>("titles");       // a TXT title file chosen
        QTest::addColumn<bool>("switchTXT");    // "使用 TXT 歌名文件" switched on in the form
        QTest::addColumn<QString>("musicianID");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("existing");     // the plan is stored already
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("starts");
        const QString o = QStringLiteral("original"), c = QStringLiteral("copywrite"), m1 = QStringLiteral("m-1");
        // m-3 is a real musician but belongs to acc-2, while the plan names acc-1.
        QTest::newRow("musician of another account") << o << 0LL << false << false << QStringLiteral("m-3") << 2 << false << false
                                                     << QStringLiteral("请选择此账号已绑定的音乐人。") << false;
        QTest::newRow("copywrite without a rank") << c << 0LL << false << false << m1 << 2 << false << false
                                                  << QStringLiteral("请为仿写任务选择自动采集的酷狗榜单。") << false;
        // Rank 7 is given so that the refusal for a missing rank does not apply and the titles
        // file is the only thing wrong.
        QTest::newRow("titles file with copywrite") << c << 7LL << true << false << m1 << 2 << false << false
                                                    << QStringLiteral("请选择原创任务和 TXT 歌名文件") << false;
        QTest::newRow("TXT source without a file") << o << 0LL << false << true << m1 << 2 << false << false
                                                   << QStringLiteral("请选择原创任务和 TXT 歌名文件") << false;
        // Here the editor's own choices are in order and the count of 0 is what is refused,
        // outside the 1 to 200 named in the message.
        QTest::newRow("the model refuses") << o << 0LL << false << false << m1 << 0 << false << false
                                           << QStringLiteral("请填写账号、音乐人、1～200首数量和有效题材来源。") << false;
        QTest::newRow("new unscheduled: saved and started") << o << 0LL << false << false << m1 << 2 << false << false << QString() << true;
        QTest::newRow("new scheduled: only saved") << o << 0LL << false << false << m1 << 2 << true << false << QString() << false;
        QTest::newRow("existing: only saved") << o << 0LL << false << false << m1 << 2 << false << true << QString() << false;
        QTest::newRow("original from a titles file") << o << 0LL << true << false << m1 << 2 << true << false << QString() << false;
        QTest::newRow("original from a rank") << o << 7LL << false << false << m1 << 2 << true << false << QString() << false;
    }
    void save()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, rank);
        QFETCH(bool, titles);
        QFETCH(bool, switchTXT);
        QFETCH(QString, musicianID);
        QFETCH(int, count);
        QFETCH(bool, scheduled);
        QFETCH(bool, existing);
        QFETCH(QString, error);
        QFETCH(bool, starts);
        DailyMusicPlan p = plan(f->output);
        p.mode = mode;
        p.musicianID = musicianID;
        p.count = count;
        p.scheduled = scheduled;
        // A name that a successful save must replace with one built from the musician and the
        // mode, checked below.
        p.name = QStringLiteral("旧名字");
        p.references = {ReferenceSong{QStringLiteral("r1"), QStringLiteral("参考"), QStringLiteral("歌手")}};
        if (rank) {
            p.sourceRankID = rank;
            p.sourceRankName = QStringLiteral("飙升榜");
        }
        if (titles)
            p.titlesFile = f->home.path() + QStringLiteral("/歌名.txt");
        // Three cases in one list: m-1 is the main musician, m-9 is not in the account, and m-2 is
        // a proper additional singer. Only m-2 may survive a save.
        p.additionalSingers = QList<FanqieMusician>{musician(QStringLiteral("m-1"), QStringLiteral("阿木")),
                                                    musician(QStringLiteral("m-9"), QStringLiteral("走了")),
                                                    musician(QStringLiteral("m-2"), QStringLiteral("小林"))};
        if (existing) {
            // The stored version differs in its count, 5 against 2, so the later check shows that
            // saving overwrote it and did not merely find it there.
            DailyMusicPlan before = p;
            before.count = 5;
            QVERIFY(app->saveDailyPlan(before));
        }
        // Noted before the editor opens, so that both outcomes can be checked as a difference.
        const qsizetype runs = app->dailyRuns().size();
        auto e = open(p);
        QSignalSpy finished(e.get(), &QDialog::finished);
        if (switchTXT)
            press(e.get(), QStringLiteral("useTXT"));
        press(e.get(), QStringLiteral("save"));

        // Checked ahead of the error branch, so it holds for refused saves as well as for
        // successful ones.
        QCOMPARE(e->draft().signingIdentity, std::optional<QString>(QStringLiteral("personal")));
        QCOMPARE(e->error(), error);
        // A refusal must leave no trace outside the form: the dialog stays open with the message
        // shown, nothing new is stored and no run begins.
        if (!error.isEmpty()) {
            QVERIFY(finished.isEmpty());
            QCOMPARE(child<QLabel>(e.get(), QStringLiteral("error"))->text(), error);
            QCOMPARE(stored(p.id).has_value(), existing);
            QCOMPARE(app->dailyRuns().size(), runs);
            return;
        }
        QCOMPARE(finished.size(), 1);
        const std::optional<DailyMusicPlan> saved = stored(p.id);
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("阿木 · 原创"));
        QCOMPARE(saved->count, 2);
        QCOMPARE(saved->halvoraEmail, email);
        QCOMPARE(saved->signingIdentity, std::optional<QString>(QStringLiteral("personal")));
        QCOMPARE(saved->additionalSingers,
                 std::optional<QList<FanqieMusician>>(QList<FanqieMusician>{musician(QStringLiteral("m-2"), QStringLiteral("小林"))}));
        QCOMPARE(saved->titlesFile.has_value(), titles);
        // The rank is stored only when no titles file is used. With rank 7 and no file it must be
        // 7; with rank 0 it must be unset, not stored as 0.
        QCOMPARE(saved->sourceRankID, rank && !titles ? std::optional<qint64>(rank) : std::nullopt);
        // The references go with the rank: for rank 7 without titles the right side is false, so
        // they must still be there, and in the other successful rows they must have been dropped.
        QCOMPARE(saved->references.isEmpty(), !rank || titles);
        // Starting a run means more than adding an entry: its first request must also exist among
        // the generation records.
        if (starts) {
            QCOMPARE(app->dailyRuns().size(), runs + 1);
            const DailyMusicRun &run = app->dailyRuns().last();
            QCOMPARE(run.planID, p.id);
            QVERIFY(!run.requestIDs.isEmpty());
            QVERIFY(std::any_of(app->generationRecords().begin(), app->generationRecords().end(),
                                [&](const GenerationRecord &r) { return r.id == run.requestIDs.first(); }));
        } else {
            QCOMPARE(app->dailyRuns().size(), runs);
        }
    }

    void saveLabelAndWeekdays()
    {
        auto e = open(plan(f->output));
        auto *save = child<QPushButton>(e.get(), QStringLiteral("save"));
        QCOMPARE(save->text(), QStringLiteral("保存并立即执行"));
        // Switching the schedule on changes what the button will do, from saving and running at
        // once to saving only, and the label has to follow.
        press(e.get(), QStringLiteral("scheduled"));
        QCOMPARE(save->text(), QStringLiteral("保存任务"));

        // with no days stored every day is on; switching one off stores the other six
        press(e.get(), QStringLiteral("weekday:3"));
        QCOMPARE(e->draft().weekdays, std::optional<QList<qint64>>(QList<qint64>{0, 1, 2, 4, 5, 6}));
        // Switches off five of the six remaining days, 3 being off already, which leaves only 6.
        for (int day : {0, 1, 2, 4, 5})
            press(e.get(), QStringLiteral("weekday:%1").arg(day));
        QCOMPARE(e->draft().weekdays, std::optional<QList<qint64>>(QList<qint64>{6}));
        press(e.get(), QStringLiteral("weekday:6")); // the last day stays on
        QCOMPARE(e->draft().weekdays, std::optional<QList<qint64>>(QList<qint64>{6}));
        QVERIFY(child<QCheckBox>(e.get(), QStringLiteral("weekday:6"))->isChecked());
        press(e.get(), QStringLiteral("weekday:3")); // in the order switched on
        QCOMPARE(e->draft().weekdays, std::optional<QList<qint64>>(QList<qint64>{6, 3}));

        // The plan is unscheduled, like the first one, but now it is stored before the editor
        // opens. That alone is enough for the label without the immediate run.
        DailyMusicPlan storedPlan = plan(f->output);
        QVERIFY(app->saveDailyPlan(storedPlan));
        auto again = open(storedPlan);
        QCOMPARE(child<QPushButton>(again.get(), QStringLiteral("save"))->text(), QStringLiteral("保存任务"));
    }

    void recentBatchesNewestFirstAndContinued()
    {
        const DailyMusicPlan p = plan(f->output);
        QVERIFY(app->saveDailyPlan(p));
        // Eight batches on consecutive days, one more than the editor is expected to list. The day
        // is pasted behind a fixed 0, so this pattern gives valid dates only up to 9.
        for (int day = 1; day <= 8; ++day)
            app->prepareDailyRecords(p, QStringLiteral("2026-12-0%1").arg(day), hv::clock().now());
        auto e = open(p);
        // the blocks are made anew at each redraw: look them up after the old ones are gone
        const auto blocks = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QList<QWidget *> out;
            for (QWidget *w : e->findChildren<QWidget *>())
                if (w->objectName().startsWith(u"run:"))
                    out << w;
            return out;
        };
        // A copy, not a reference, so it stays usable whatever happens to the model's list
        // afterwards.
        const DailyMusicRun newest = app->dailyRuns().last();
        // Of the eight batches the oldest is left out, and the block of the last one prepared
        // comes first.
        QCOMPARE(blocks().size(), 7);
        QCOMPARE(blocks().first()->objectName(), QStringLiteral("run:") + newest.id);
        // The newest batch's placeholders, the later song first in the records, wait in the queue.
        QCOMPARE(blocks().first()->findChild<QLabel *>(QStringLiteral("blocker"))->text(),
                 QStringLiteral("当前步骤：《 · 第 2 首》排队中"));
        manager->setIsWorking(true);
        // Each retry calls blocks() again, because a change in the manager's state may redraw the
        // list and a button pointer kept from before would dangle.
        QTRY_VERIFY(!blocks().first()->findChild<QPushButton *>(QStringLiteral("continueRun"))->isEnabled());
        manager->setIsWorking(false);
        QTRY_VERIFY(blocks().first()->findChild<QPushButton *>(QStringLiteral("continueRun"))->isEnabled());
        // Continuing a batch that is still waiting for its songs reports the blocking step through
        // the manager, with the same text that the block shows.
        blocks().first()->findChild<QPushButton *>(QStringLiteral("continueRun"))->click();
        QCOMPARE(manager->message(), QStringLiteral("当前步骤：《 · 第 2 首》排队中"));
    }

    void musicianFollowsTheAccount()
    {
        auto e = open(plan(f->output));
        auto *musicianPicker = child<QComboBox>(e.get(), QStringLiteral("musician"));
        QCOMPARE(itemTexts(musicianPicker), (QStringList{QStringLiteral("请选择艺人"), QStringLiteral("阿木 · m-1"), QStringLiteral("小林 · m-2")}));
        QCOMPARE(e->findChildren<QCheckBox *>(QStringLiteral("singer")).size(), 1); // the main musician has none

        // Changing the account replaces the whole list of musicians and selects its first one,
        // updating both the id and the name in the draft.
        choose(e.get(), QStringLiteral("account"), QStringLiteral("二号"));
        QCOMPARE(e->draft().musicianID, QStringLiteral("m-3"));
        QCOMPARE(e->draft().musicianName, QStringLiteral("<b>阿木</b>"));
        QCOMPARE(musicianPicker->currentText(), QStringLiteral("<b>阿木</b> · m-3")); // shown literally
        // With m-4 as the main musician, m-3 becomes the one left to offer as an additional
        // singer, so the checkboxes have to be rebuilt.
        choose(e.get(), QStringLiteral("musician"), QStringLiteral("小周 · m-4"));
        QCOMPARE(e->draft().musicianName, QStringLiteral("小周"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto singers = e->findChildren<QCheckBox *>(QStringLiteral("singer"));
        QCOMPARE(singers.size(), 1);
        QCOMPARE(singers.first()->text(), QStringLiteral("<b>阿木</b>"));
        singers.first()->click();
        QCOMPARE(e->draft().additionalSingers->size(), 1);

        // With no musician to fall back on, the old id and name must be cleared, or the draft
        // would pair this account with a musician of another.
        choose(e.get(), QStringLiteral("account"), QStringLiteral("空号"));
        QCOMPARE(e->draft().musicianID, QString());
        QCOMPARE(e->draft().musicianName, QString());
        QCOMPARE(itemTexts(musicianPicker), QStringList{QStringLiteral("请选择艺人")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(e->findChildren<QCheckBox *>(QStringLiteral("singer")).isEmpty());

        // adding a musician: refused without an id, then stored trimmed; the fields keep their text
        choose(e.get(), QStringLiteral("account"), QStringLiteral("一号"));
        press(e.get(), QStringLiteral("toggleAddArtist"));
        auto *name = child<QLineEdit>(e.get(), QStringLiteral("newArtistName"));
        name->setText(QStringLiteral("  新人 ")); // typed: keyClicks takes Latin-1 only
        // setText() emits textChanged() but not textEdited(), so the signal for typing is sent by
        // hand.
        Q_EMIT name->textEdited(name->text());
        press(e.get(), QStringLiteral("addArtist"));
        QCOMPARE(e->error(), QStringLiteral("请选择账号并填写音乐人名称及官网艺人ID。"));
        QTest::keyClicks(child<QLineEdit>(e.get(), QStringLiteral("newArtistID")), QStringLiteral(" 1234567890 "));
        press(e.get(), QStringLiteral("addArtist"));
        // The spaces typed around both values are gone in the draft, and the new musician is
        // selected at once. The add form closes, but its name field still holds the untrimmed
        // text.
        QCOMPARE(e->draft().musicianID, QStringLiteral("1234567890"));
        QCOMPARE(e->draft().musicianName, QStringLiteral("新人"));
        QVERIFY(!child(e.get(), QStringLiteral("newArtistName"))->isVisible());
        QCOMPARE(child<QLineEdit>(e.get(), QStringLiteral("newArtistName"))->text(), QStringLiteral("  新人 "));
    }

    void topicSourceFollowsTheTaskType()
    {
        // The order matters: a switch to a copywrite mode takes the first rank, 5, and 7 is then
        // there to be chosen by hand.
        app->setReferenceRanks({ReferenceRank{5, QStringLiteral("酷狗TOP500")}, ReferenceRank{7, QStringLiteral("飙升榜")}});
        // The selected song differs from the one in the plan, so the title tells which of the two
        // the draft is using.
        app->setSelectedReferences({ReferenceSong{QStringLiteral("s1"), QStringLiteral("晴天"), QStringLiteral("歌手")}});
        DailyMusicPlan p = plan(f->output);
        p.mode = QStringLiteral("copywrite");
        p.references = {ReferenceSong{QStringLiteral("r1"), QStringLiteral("参考"), QStringLiteral("歌手")}};
        auto e = open(p);
        // Takes the editor as an argument because two of them are open at once further down.
        // Buttons from an earlier redraw are flushed first, or a replaced one that is still
        // checked would be counted too.
        const auto checkedIn = [&](DailyPlanEditor *editor) {
            QStringList out;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QPushButton *b : child(editor, QStringLiteral("topicSource"))->findChildren<QPushButton *>())
                if (b->isChecked())
                    out << b->text();
            return out;
        };
        const auto checkedSources = [&] { return checkedIn(e.get()); };
        // a stored copywrite plan without a rank: no topic source chosen, and the saved references
        QVERIFY(checkedSources().isEmpty());
        QVERIFY(child(e.get(), QStringLiteral("useSelectedReferences"))->isVisible());
        press(e.get(), QStringLiteral("mode:超级仿写")); // takes the rank list's first
        QVERIFY(e->useRank());
        QCOMPARE(e->draft().sourceRankID, std::optional<qint64>(5));
        QCOMPARE(e->draft().sourceRankName, std::optional<QString>(QStringLiteral("酷狗TOP500")));
        QCOMPARE(checkedSources(), QStringList{QStringLiteral("酷狗榜单")});
        choose(e.get(), QStringLiteral("rank"), QStringLiteral("飙升榜"));
        QCOMPARE(e->draft().sourceRankID, std::optional<qint64>(7));
        QCOMPARE(e->draft().sourceRankName, std::optional<QString>(QStringLiteral("飙升榜")));

        // back to original with the rank source kept: the references stay; a TXT file turns the rank off
        press(e.get(), QStringLiteral("mode:原创"));
        QCOMPARE(e->draft().references.size(), 1);
        QCOMPARE(checkedSources(), QStringList{QStringLiteral("榜单同名歌曲")});
        // The placeholder entry gives rank 0 and not an unset value: the rank source stays on with
        // no rank chosen yet. Only the name becomes unset.
        choose(e.get(), QStringLiteral("rank"), QStringLiteral("请选择榜单"));
        QCOMPARE(e->draft().sourceRankID, std::optional<qint64>(0));
        QCOMPARE(e->draft().sourceRankName, std::nullopt);
        press(e.get(), QStringLiteral("useTXT"));
        DailyPlanEditor::choosers.file = [&](QWidget *, const QString &, const QString &) {
            return std::optional<QString>(f->home.path() + QStringLiteral("/歌名.txt"));
        };
        press(e.get(), QStringLiteral("chooseTitles"));
        QVERIFY(!e->useRank());
        QCOMPARE(checkedSources(), QStringList{QStringLiteral("情感语录")});
        // Pressing the switch again turns the TXT source off, but the chosen path stays in the
        // draft, and the category box is visible as the source of topics.
        press(e.get(), QStringLiteral("useTXT"));
        QVERIFY(e->draft().titlesFile);
        QVERIFY(child(e.get(), QStringLiteral("themeCategory"))->isVisible());

        // without the rank source, a switch to original drops the references taken from the selection
        auto copy = open(p);
        press(copy.get(), QStringLiteral("useSelectedReferences"));
        QCOMPARE(copy->draft().references.first().title, QStringLiteral("晴天"));
        press(copy.get(), QStringLiteral("mode:原创"));
        QVERIFY(copy->draft().references.isEmpty());
        QCOMPARE(checkedIn(copy.get()), QStringList{QStringLiteral("情感语录")});

        // with no ranks loaded, a switch to copywrite leaves the rank unset
        app->setReferenceRanks({});
        auto other = open(plan(f->output));
        press(other.get(), QStringLiteral("mode:仿写"));
        QCOMPARE(other->draft().sourceRankID, std::nullopt);
    }

    void countAndSuffixes()
    {
        auto e = open(plan(f->output));
        auto *count = child<QLineEdit>(e.get(), QStringLiteral("count"));
        count->clear();
        QTest::keyClicks(count, QStringLiteral("-3"));
        // The draft takes the typed number as it is, without clamping or rewriting the field, so a
        // negative count can exist in the form. Values out of range are refused on saving.
        QCOMPARE(e->draft().count, -3);
        QCOMPARE(count->text(), QStringLiteral("-3"));
        bool hintShown = false;
        // The hint has no name of its own to look up, so all labels are searched. For a count of
        // -3 it must give 0 versions, not a negative number.
        for (QLabel *l : e->findChildren<QLabel *>())
            hintShown |= l->text() == u"首 · 0 个版本";
        QVERIFY(hintShown);

        auto *pool = child<QPlainTextEdit>(e.get(), QStringLiteral("suffixPool"));
        // Each line is one suffix, with its brackets and outer spaces removed and empty results
        // dropped: the first and third lines vanish, "(Live) " becomes "Live", and the repeated
        // "DJ版" is kept. The cleaned list is also written back into the box.
        pool->setPlainText(QStringLiteral("（）\nDJ版\n\n(Live) \nDJ版\n"));
        QCOMPARE(e->draft().secondSuffixPool, std::optional<QStringList>(QStringList{QStringLiteral("DJ版"), QStringLiteral("Live"),
                                                                                      QStringLiteral("DJ版")}));
        QCOMPARE(pool->toPlainText(), QStringLiteral("DJ版\nLive\nDJ版"));
        pool->clear();
        // An emptied box gives a list that is set but empty, which is distinct from no list at
        // all.
        QCOMPARE(e->draft().secondSuffixPool, std::optional<QStringList>(QStringList{}));
    }

    void coverPreparedIntoItsOwnFolder()
    {
        const QString png = f->home.path() + QStringLiteral("/图.png");
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QVERIFY(image.save(png));
        const QString huge = f->home.path() + QStringLiteral("/huge.png");
        // A tiny file whose header promises 20000 × 20000 pixels, about 1.6 GB at 4 bytes each, so
        // preparing the cover has to fail without needing a large file on disk.
        writeFile(huge, pngClaiming(20000, 20000));
        QString answer = png;
        // Captures answer by reference, so each later assignment to it changes what the next press
        // of the button picks.
        DailyPlanEditor::choosers.file = [&](QWidget *, const QString &, const QString &) { return std::optional<QString>(answer); };

        auto e = open(plan(f->output));
        press(e.get(), QStringLiteral("chooseCover"));
        const QString first = e->draft().batchCoverPath.value_or(QString());
        QVERIFY2(first.startsWith(DailyPlanEditor::coverFolderRoot() + u'/'), qPrintable(first));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("封面.jpg"));
        // Each cover gets a folder named by a UUID. fromString() gives a null UUID for any other
        // text, which is what this check relies on.
        QVERIFY(!QUuid::fromString(QFileInfo(first).dir().dirName()).isNull());
        QImageReader reader(first);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The 800 × 600 source comes out as a square of fixed size, and as JPEG although a PNG was
        // chosen.
        QCOMPARE(reader.size(), QSize(1440, 1440));
        QVERIFY(child(e.get(), QStringLiteral("coverPreview"))->isVisible());

        // The same picture again: even then a new folder is made, so the second cover does not
        // overwrite the first.
        press(e.get(), QStringLiteral("chooseCover"));
        const QString second = *e->draft().batchCoverPath;
        QVERIFY(QFileInfo(second).dir() != QFileInfo(first).dir());
        QVERIFY(QFileInfo::exists(first)); // earlier choices stay on disk

        // Counted before the failing attempt, so that a folder left behind by it would be noticed.
        // The draft must also keep the cover from the last attempt that worked.
        const int folders = QDir(DailyPlanEditor::coverFolderRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        answer = huge;
        press(e.get(), QStringLiteral("chooseCover"));
        QVERIFY2(e->error().startsWith(QStringLiteral("封面保存失败：")), qPrintable(e->error()));
        QCOMPARE(e->draft().batchCoverPath, std::optional<QString>(second));
        QCOMPARE(QDir(DailyPlanEditor::coverFolderRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), folders);

        answer = f->home.path() + QStringLiteral("/不是图.png");
        writeFile(answer, "not an image");
        press(e.get(), QStringLiteral("chooseCover"));
        QCOMPARE(e->draft().batchCoverPath, std::optional<QString>(second));

        // Going back to the default clears the path instead of storing the path of some default
        // picture.
        press(e.get(), QStringLiteral("defaultCover"));
        QCOMPARE(e->draft().batchCoverPath, std::nullopt);
    }

    void filledEditorPicture()
    {
        // Produces a picture for people to look at and checks only that it could be written, so
        // without a target folder the test is skipped.
        const QString dir = qEnvironmentVariable("HV_ARTIFACTS");
        if (dir.isEmpty())
            QSKIP("no artifacts folder");
        const QString png = f->home.path() + QStringLiteral("/图.png");
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(QColor(120, 60, 200));
        QVERIFY(image.save(png));
        DailyPlanEditor::choosers.file = [&](QWidget *, const QString &, const QString &) { return std::optional<QString>(png); };
        DailyMusicPlan p = plan(f->output);
        p.customPrompt = QStringLiteral("温暖的钢琴与弦乐，副歌加入鼓组");
        p.style = QStringLiteral("流行抒情");
        p.secondSuffixPool = QStringList{QStringLiteral("DJ版"), QStringLiteral("Live")};
        auto e = open(p);
        press(e.get(), QStringLiteral("chooseCover"));
        press(e.get(), QStringLiteral("scheduled"));
        // QPixmap::save() does not create missing folders.
        QDir().mkpath(dir);
        // Lets pending layout and redraw events run, so that the picture shows the form after the
        // last two clicks.
        QCoreApplication::processEvents();
        QVERIFY(e->grab().save(QDir(dir).filePath(QStringLiteral("daily-plan-editor.png"))));
    }
};

QTEST_MAIN(TestDailyPlanEditor)
#include "tst_dailyplaneditor.moc"
