/*
 * Starts the release manager over prepared settings and files, then checks what the start leaves
 * in memory and on disk: accounts, upload jobs, receipts and lyrics. A case puts its input in
 * place through the fixture first, because the migrations and repairs run during the start itself.
 * Many cases then read the jobs file back and compare it with the manager's list, so a repair that
 * stayed in memory alone would fail. A global data column runs the cases with the jobs read at
 * once and again with a background read. The cases about the loading window use startLoading()
 * instead of start() and skip themselves when there is no such window.
 */
#include "ReleaseFixture.h"
#include "base/Clock.h"
#include "generation/RecordStatus.h"
#include "release/model/ReleaseNaming.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
using Operation = std::function<void(FanqieUploadManager &, const GenerationRecord &)>;

// Keeps the order of the list, so comparing the result checks the order of the jobs as well as
// which ones are there.
QStringList idsOf(const FanqieUploadJobList &jobs)
{
    QStringList ids;
    for (const FanqieUploadJob &j : jobs)
        ids << j.id;
    return ids;
}

// Ends the whole run with qFatal when the ID is unknown, since a reference needs a job to refer
// to. The job belongs to the manager, so use the result only while that manager lives.
const FanqieUploadJob &jobWithID(const FanqieUploadManager &m, const QString &id)
{
    const FanqieUploadJob *j = m.jobStore().find(id);
    if (!j)
        qFatal("no job %s", qPrintable(id));
    return *j;
}
} // namespace

// Lets the std::function alias travel as the value of a test data column. The macro has to stand
// outside the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(Operation)

class TestReleaseStartUp : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;

    // Reads the column set up by initTestCase_data(). The value exists only while Qt Test is
    // working through a global row, so this is called from init() and the test functions.
    bool background() const
    {
        QFETCH_GLOBAL(bool, background);
        return background;
    }

private slots:
    // Every start-up case holds for both reads of the stored jobs.
    void initTestCase_data()
    {
        // Columns added in initTestCase_data() are global: Qt Test repeats the test functions for
        // both rows and multiplies them with a function's own rows. A function with two rows of
        // its own runs four times.
        QTest::addColumn<bool>("background");
        QTest::newRow("read at once") << false;
        QTest::newRow("read on a worker") << true;
    }
    void init()
    {
        // init() runs before every data row, so a row begins with a new fixture. The load mode is
        // set here, before a case calls start(), so most cases need not know which mode they run
        // in.
        fx = std::make_unique<ReleaseFixture>();
        fx->load = background() ? FanqieUploadManager::JobsLoad::Background : FanqieUploadManager::JobsLoad::Now;
    }
    void cleanup()
    {
        // The random source is shared state outside the fixture, and namingRepairs() replaces it.
        // Qt Test calls cleanup() after a failed case too, so the fixed source does not leak into
        // later cases.
        ReleaseNaming::setRandomSource(nullptr);
        fx.reset();
    }

    // Starts with nothing stored. The one default account has to be selected and written to the
    // settings under the same ID, or the next start would not find it again.
    void firstStartStoresOneAccountAndNoJobs()
    {
        auto m = fx->start();
        QCOMPARE(m->accounts().size(), 1);
        QCOMPARE(m->accounts().first().label, u"番茄账号 1"_s);
        QCOMPARE(m->selectedAccountID(), m->accounts().first().id);
        QVERIFY(fx->viewsMade.isEmpty()); // made on its first read
        QCOMPARE(m->webView()->accountID(), m->selectedAccountID());
        // webView() is called three times up to here, yet viewsMade holds one entry: the view is
        // made once and handed out again.
        QCOMPARE(m->webView(), m->webView());
        QCOMPARE(fx->viewsMade, QStringList{m->selectedAccountID()});
        QCOMPARE(decodeFanqieAccounts(*fx->storedAccounts()).first().id, m->selectedAccountID());
        QVERIFY(m->jobs().isEmpty());
        // An empty list is no reason to write, so no jobs file appears.
        QVERIFY(!QFileInfo::exists(fx->jobsFile()));
        QVERIFY(m->authorizationJobIDs().isEmpty());
        QVERIFY(!m->contractAuthorizationMode());
        QCOMPARE(m->message(), u"登录番茄音乐后，在上传页面选择待上传歌曲。"_s);
    }

    // Account A lacks the aiDefaultNoApplied flag, so the start resets isAIWork to false and sets
    // the flag. The flag is what makes this happen once: B has it, and its isAIWork stays true.
    void accountMigrationsAndSelection()
    {
        FanqieAccount a = account(u"A"_s);
        a.aiDefaultNoApplied.reset();
        a.isAIWork = true;
        // Three of the five entries are spellings of 无后缀版: in full-width brackets, between blanks,
        // and in half-width brackets. Those go. 无后缀版2 stays because the whole text has to match,
        // and " 伤感版" keeps its leading blank, so blanks are ignored for the comparison and not
        // trimmed from what is kept.
        a.suffixPool = QStringList{u"（无后缀版）"_s, u" 无后缀版 "_s, u"(无后缀版)"_s, u"无后缀版2"_s, u" 伤感版"_s};
        FanqieAccount b = account(u"B"_s, u"第二个"_s);
        b.isAIWork = true; // already migrated: keeps its answer
        fx->storeAccounts({a, b}, u"missing"_s);
        auto m = fx->start();
        QCOMPARE(m->selectedAccountID(), u"A"_s);
        // The stored selection names no account, so the first one is used. The fallback is not
        // written back: the settings still say "missing".
        QCOMPARE(Settings().string(u"fanqieSelectedAccountID"_s), u"missing"_s);
        QCOMPARE(m->accounts()[0].isAIWork, false);
        QCOMPARE(m->accounts()[0].aiDefaultNoApplied, true);
        QCOMPARE(m->accounts()[0].suffixPool, QStringList({u"无后缀版2"_s, u" 伤感版"_s}));
        QCOMPARE(m->accounts()[1].isAIWork, true);
        QCOMPARE(decodeFanqieAccounts(*fx->storedAccounts())[0].suffixPool, m->accounts()[0].suffixPool);
    }

    // An entry with nothing but an ID does not decode. The start falls back to one default
    // account, and the bytes it could not read survive in a file of their own.
    void undecodableAccountsAreKeptAside()
    {
        Settings().setData(u"fanqieAccounts"_s, R"([{"id":"A"}])");
        auto m = fx->start();
        QCOMPARE(m->accounts().size(), 1);
        // The end of the file name varies, hence the wildcard. Exactly one match also shows that
        // one start makes one copy.
        const QStringList aside = QDir(fx->folder()).entryList({u"fanqieAccounts.无法读取-*"_s});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QDir(fx->folder()).filePath(aside.first())), QByteArray(R"([{"id":"A"}])"));
    }

    // The settings file can hold a list or a number there too: kept as well, before the default
    // account is written over it.
    void accountsOfAnotherKindAreKeptAside_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("kept");
        // The value is kept as JSON text, so the copy can be compared byte for byte: the two
        // strings become ["a","b"] and the number becomes the two characters 42.
        QTest::newRow("a list") << QVariant(QStringList{u"a"_s, u"b"_s}) << QByteArray(R"(["a","b"])");
        QTest::newRow("a number") << QVariant(42) << QByteArray("42");
    }
    void accountsOfAnotherKindAreKeptAside()
    {
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, kept);
        Settings().setValue(u"fanqieAccounts"_s, stored);
        auto m = fx->start();
        QCOMPARE(m->accounts().size(), 1);
        const QStringList aside = QDir(fx->folder()).entryList({u"fanqieAccounts.无法读取-*"_s});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QDir(fx->folder()).filePath(aside.first())), kept);
    }

    // A job still in 处理中 at the start was cut off in the middle, and its upload may or may not
    // have arrived. It goes to 待核对 and is paused, and a waiting job of the same batch is paused
    // with it, so the batch does not carry on before someone has looked.
    void interruptedBatchIsPausedForChecking()
    {
        fx->storeAccounts({account(u"A"_s)});
        FanqieUploadJob running = releaseJob(u"A"_s, u"r1"_s, 0, u"处理中"_s);
        running.uploadBatchID = u"batch"_s;
        FanqieUploadJob sibling = releaseJob(u"A"_s, u"r2"_s, 0, u"预检通过"_s);
        sibling.uploadBatchID = u"batch"_s;
        sibling.scheduledUpload = true;
        // This job shares the batch and the scheduledUpload flag with sibling. Its state 已提交 is
        // what keeps it out of the pause.
        FanqieUploadJob released = releaseJob(u"A"_s, u"r3"_s, 0, u"已提交"_s);
        released.uploadBatchID = u"batch"_s;
        released.scheduledUpload = true;
        FanqieUploadJob marked = releaseJob(u"A"_s, u"r4"_s, 0, u"待上传"_s);
        marked.uploadBatchID = u"batch"_s;
        marked.releaseMark = u"已发行"_s;
        FanqieUploadJob otherBatch = releaseJob(u"A"_s, u"r5"_s, 0, u"预检通过"_s);
        otherBatch.uploadBatchID = u"other"_s;
        fx->storeJobs({running, sibling, released, marked, otherBatch});

        auto m = fx->start();
        const FanqieUploadJob &r = jobWithID(*m, running.id);
        QCOMPARE(r.state, u"待核对"_s);
        QCOMPARE(r.automaticUploadPaused, true);
        QCOMPARE(r.detail, u"上次上传中断；请核对番茄草稿或作品记录后再操作，避免重复上传"_s);
        QCOMPARE(jobWithID(*m, sibling.id).automaticUploadPaused, true);
        QVERIFY(jobWithID(*m, sibling.id).automaticRetryAfter);
        // The retry time is compared with the application's own clock and may lie on either side
        // of it, by less than ten minutes.
        QVERIFY(qAbs(jobWithID(*m, sibling.id).automaticRetryAfter->secsTo(hv::clock().now())) < 600);
        // One job is already submitted, one is marked as released and one belongs to another
        // batch. None of them gets a pause or a retry time.
        for (const FanqieUploadJob *untouched : {&released, &marked, &otherBatch}) {
            QVERIFY(!jobWithID(*m, untouched->id).automaticUploadPaused);
            QVERIFY(!jobWithID(*m, untouched->id).automaticRetryAfter);
        }
        // The repaired list is what the file now holds.
        QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());
    }

    void legacyKeyMovesIntoTheFile()
    {
        fx->storeAccounts({account(u"A"_s)});
        FanqieUploadJob legacy = releaseJob(u"A"_s, u"r1"_s, 0);
        // A job without an account is given one at the start. A is the only account stored, so the
        // result is certain. It is checked in memory and in the new file, since the next start
        // reads the file.
        legacy.accountID.reset();
        Settings().setData(u"fanqieUploadJobs"_s, encodeFanqieUploadJobs({legacy}));
        auto m = fx->start();
        QCOMPARE(m->jobs().size(), 1);
        QCOMPARE(m->jobs().first().accountID, u"A"_s);
        QCOMPARE(readFanqieUploadJobsFile(fx->jobsFile())->first().accountID, u"A"_s);
        QVERIFY(Settings().contains(u"fanqieUploadJobs"_s)); // nothing removes the legacy key
    }

    // A start writes the jobs file only when the list came from the legacy value or a start-up step
    // changed a job; the file of a start that changes nothing keeps its bytes and its time.
    void jobsFileIsWrittenOnlyWhenTheListChanged_data()
    {
        QTest::addColumn<QByteArray>("file");   // the jobs file before the start; empty: none
        QTest::addColumn<QByteArray>("legacy"); // the legacy settings value; empty: none
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("state");     // of the job "A-r1-0" after the start

        // Two jobs that the start-up steps have no reason to change. The rows below are built from
        // this list, and a row that expects a write differs from the first one either in where the
        // list comes from or in one state.
        const FanqieUploadJobList repaired{releaseJob(u"A"_s, u"r1"_s, 0), releaseJob(u"A"_s, u"r1"_s, 1, u"已提交"_s)};
        const QByteArray compact = encodeFanqieUploadJobs(repaired);
        // The same values as another writer may lay them out: indented, keys in another order.
        const QByteArray indented = QJsonDocument::fromJson(compact).toJson(QJsonDocument::Indented);
        QTest::newRow("already repaired") << compact << QByteArray() << false << u"待上传"_s;
        // Comparing bytes would find a difference here and rewrite the file. The row holds only if
        // the decision rests on the decoded values.
        QTest::newRow("already repaired, laid out otherwise") << indented << QByteArray() << false << u"待上传"_s;
        QTest::newRow("legacy list only") << QByteArray() << compact << true << u"待上传"_s;

        FanqieUploadJobList interrupted = repaired;
        // The start turns 处理中 into 待核对. That one changed job is enough to have the list written.
        interrupted[0].state = u"处理中"_s;
        QTest::newRow("one job repaired") << encodeFanqieUploadJobs(interrupted) << QByteArray() << true << u"待核对"_s;
        // The legacy value is not read beside a file, so it changes nothing.
        QTest::newRow("legacy beside a repaired file") << compact << encodeFanqieUploadJobs(interrupted) << false
                                                       << u"待上传"_s;
    }
    void jobsFileIsWrittenOnlyWhenTheListChanged()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, legacy);
        QFETCH(bool, written);
        QFETCH(QString, state);
        fx->storeAccounts({account(u"A"_s)});
        if (!legacy.isEmpty())
            Settings().setData(u"fanqieUploadJobs"_s, legacy);
        // A time far in the past, so that a write would visibly move it. With the current time, a
        // quick rewrite might leave the same stamp and go unnoticed.
        const QDateTime longAgo(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        if (!file.isEmpty()) {
            writeFile(fx->jobsFile(), file);
            QFile f(fx->jobsFile());
            // setFileTime() needs an open file. ReadWrite matters: WriteOnly alone would empty the
            // file that was just written.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }

        {
            // The manager lives in this inner block, so it is gone before the file is compared
            // below. A write made while it is being destroyed would be caught as well.
            auto m = fx->start();
            QCOMPARE(jobWithID(*m, u"A-r1-0"_s).state, state);
            // No delayed save may be waiting, or the file could still change after the checks.
            QVERIFY(!m->jobStore().savePending());
            if (written)
                QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());
        }
        if (!written) {
            // Both the bytes and the time are compared. The time alone reveals a rewrite with the
            // same content.
            QCOMPARE(readFile(fx->jobsFile()), file);
            QCOMPARE(QFileInfo(fx->jobsFile()).lastModified(), longAgo);
            return;
        }

        // Written once: the next start finds nothing to change and leaves the file as it is.
        const QByteArray after = readFile(fx->jobsFile());
        QFile f(fx->jobsFile());
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        // Closed before the second start, so that this test holds no open handle on the file the
        // manager is about to read.
        f.close();
        auto again = fx->start();
        QCOMPARE(jobWithID(*again, u"A-r1-0"_s).state, state);
        QCOMPARE(readFile(fx->jobsFile()), after);
        QCOMPARE(QFileInfo(fx->jobsFile()).lastModified(), longAgo);
    }

    // Reading a damaged file gives an empty list and a message that names the file, and leaves the
    // bytes alone. The settings hold a good list under the legacy key, which shows that the damage
    // does not bring that list back.
    void damagedJobsFileIsKeptUntilItIsSetAside()
    {
        fx->storeAccounts({account(u"A"_s)});
        Settings().setData(u"fanqieUploadJobs"_s, encodeFanqieUploadJobs({releaseJob(u"A"_s, u"r1"_s, 0)}));
        const QByteArray damaged = R"([{"id":"x"}])";
        writeFile(fx->jobsFile(), damaged);
        auto m = fx->start();
        QVERIFY(m->jobs().isEmpty()); // the legacy key is not read for a file that exists
        QCOMPARE(readFile(fx->jobsFile()), damaged);
        QVERIFY2(m->message().contains(fx->jobsFile()), qPrintable(m->message()));

        // The first write has to keep the unreadable bytes before it replaces them. They go to a
        // copy, the message names that copy, and the file then holds the still empty list, which
        // is why it reads [].
        QVERIFY(m->persist());
        const QStringList aside = QDir(fx->folder()).entryList({u"fanqie-upload-jobs.无法读取-*"_s});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QDir(fx->folder()).filePath(aside.first())), damaged);
        QVERIFY2(m->message().contains(aside.first()), qPrintable(m->message()));
        QCOMPARE(readFile(fx->jobsFile()), QByteArray("[]"));
    }

    // Stores one small group of jobs for each naming rule and starts once. A is the selected
    // account; the jobs in B show what the repairs leave alone outside it.
    void namingRepairs()
    {
        ReleaseNaming::setRandomSource([](qsizetype) { return 0; }); // always the first free suffix
        FanqieAccount a = account(u"A"_s);
        fx->storeAccounts({a, account(u"B"_s, u"乙"_s)}, u"A"_s);

        // Two unnamed versions that drew the same suffix: the later one is renamed.
        FanqieUploadJob v1 = releaseJob(u"A"_s, u"dup"_s, 1);
        // Both versions lose their base title and suffix below. With the fixed source they both
        // draw DJ版; the first keeps it, and the second moves on to the next free one, DJ舞曲.
        FanqieUploadJob v2 = releaseJob(u"A"_s, u"dup"_s, 2);
        for (FanqieUploadJob *j : {&v1, &v2}) {
            j->baseTitle.reset();
            j->namingSuffix.reset();
            j->title = u"雨"_s;
        }
        // Named when stored: equal suffixes stay (in the other account, which the title repair skips).
        FanqieUploadJob n1 = releaseJob(u"B"_s, u"named"_s, 1);
        FanqieUploadJob n2 = releaseJob(u"B"_s, u"named"_s, 2);
        // An unfilled placeholder in a retry state: not renamable, but sent back to the queue.
        FanqieUploadJob placeholder = releaseJob(u"A"_s, u"ph"_s, 1, u"待重试"_s);
        placeholder.title = u"晴天（后缀2）"_s;
        placeholder.namingSuffix = u"后缀2"_s;
        // A second version that still bears the first one's title.
        FanqieUploadJob same0 = releaseJob(u"A"_s, u"same"_s, 0);
        FanqieUploadJob same1 = releaseJob(u"A"_s, u"same"_s, 1);
        same1.title = u"晴天"_s;
        // The suffix is present but empty, unlike the ones reset above. Together with the repeated
        // title it still leads to a new name.
        same1.namingSuffix = u""_s;
        // Half-width brackets in the stored suffix.
        FanqieUploadJob bracket = releaseJob(u"A"_s, u"br"_s, 1, u"预检通过"_s);
        bracket.namingSuffix = u"(伤感版)"_s;
        // The title carries the same half-width brackets and a blank before them. The repair has
        // to change both fields together: the suffix becomes 伤感版 and the title 晴天（伤感版）.
        bracket.title = u"晴天 (伤感版)"_s;
        // Two copies of the bracket case, each with one reason to stay as stored: an official work
        // ID on this one, another account on the next. The new recordID makes this copy a song of
        // its own and not one more version of the first.
        FanqieUploadJob bracketBound = bracket;
        bracketBound.id = u"A-br2-1"_s;
        bracketBound.recordID = u"br2"_s;
        bracketBound.officialWorkID = u"7000000000001"_s;
        FanqieUploadJob bracketOther = bracket;
        bracketOther.id = u"B-br-1"_s;
        bracketOther.accountID = u"B"_s;
        fx->storeJobs({v1, v2, n1, n2, placeholder, same0, same1, bracket, bracketBound, bracketOther});

        auto m = fx->start();
        QCOMPARE(jobWithID(*m, v1.id).title, u"雨（DJ版）"_s);
        QCOMPARE(jobWithID(*m, v2.id).title, u"雨（DJ舞曲）"_s);
        QCOMPARE(jobWithID(*m, n1.id).namingSuffix, u"DJ版"_s);
        QCOMPARE(jobWithID(*m, n2.id).namingSuffix, u"DJ版"_s);

        const FanqieUploadJob &ph = jobWithID(*m, placeholder.id);
        QCOMPARE(ph.title, u"晴天（后缀2）"_s);
        QCOMPARE(ph.state, u"待上传"_s);
        QCOMPARE(ph.detail, u"正式随机发行后缀已固定，等待预检"_s);

        const FanqieUploadJob &s1 = jobWithID(*m, same1.id);
        // DJ版 is free here although v1 of the same account has it, so a suffix is taken only
        // within the versions of one song.
        QCOMPARE(s1.title, u"晴天（DJ版）"_s);
        QCOMPARE(s1.detail, u"正式随机发行后缀已固定，等待预检"_s);

        const FanqieUploadJob &br = jobWithID(*m, bracket.id);
        QCOMPARE(br.namingSuffix, u"伤感版"_s);
        QCOMPARE(br.title, u"晴天（伤感版）"_s);
        // The job had passed its check as 预检通过 under the old title. With a new title it has to go
        // through the queue again.
        QCOMPARE(br.state, u"待上传"_s);
        QCOMPARE(br.detail, u"未提交作品名称已规范为中文括号后缀，将重新准备官方上传表单"_s);
        QCOMPARE(jobWithID(*m, bracketBound.id).namingSuffix, u"(伤感版)"_s);
        QCOMPARE(jobWithID(*m, bracketOther.id).namingSuffix, u"(伤感版)"_s);
    }

    // The receipts file maps job IDs to how far a submission got. A pending one puts the job in
    // 等待授权; a confirmed one makes it 已提交 and marks it as released. The third job has no receipt
    // and tests the search for lyrics.
    void receiptsAndLyricsAreApplied()
    {
        fx->storeAccounts({account(u"A"_s)});
        FanqieUploadJob pending = releaseJob(u"A"_s, u"p"_s, 0);
        FanqieUploadJob confirmed = releaseJob(u"A"_s, u"c"_s, 0);
        const QString songFolder = fx->home.path() + u"/Music/晴天"_s;
        writeFile(songFolder + u"/a.mp3"_s, "audio");
        // The lyrics lie beside the song's folder and bear its name: the audio is in Music/晴天/,
        // the text is Music/晴天.txt.
        writeFile(fx->home.path() + u"/Music/晴天.txt"_s, "第一行\n");
        FanqieUploadJob lyricless = releaseJob(u"A"_s, u"l"_s, 0, u"资料不全"_s);
        // Blanks and a line break count as no lyrics, so the job qualifies for the search.
        lyricless.lyrics = u"  \n"_s;
        lyricless.audioPath = songFolder + u"/a.mp3"_s;
        fx->storeJobs({pending, confirmed, lyricless});
        writeFile(fx->receiptsFile(), R"({"A-p-0":"pending","A-c-0":"confirmed"})");

        auto m = fx->start();
        QCOMPARE(jobWithID(*m, pending.id).state, u"等待授权"_s);
        QCOMPARE(jobWithID(*m, confirmed.id).state, u"已提交"_s);
        QCOMPARE(jobWithID(*m, confirmed.id).releaseMark, u"已发行"_s);
        const FanqieUploadJob &l = jobWithID(*m, lyricless.id);
        QCOMPARE(l.lyrics, u"第一行\n"_s);
        QCOMPARE(l.state, u"待上传"_s);
        QCOMPARE(l.detail, u"已找到同名歌词，等待上传"_s);
        // The text that was found is also written into the song's folder, next to the audio.
        QCOMPARE(readFile(songFolder + u"/歌词.txt"_s), QByteArray("第一行\n"));
        // Only the job with the pending receipt waits for authorization. The confirmed one must
        // not be offered again.
        QCOMPARE(m->authorizationJobIDs(), QStringList{pending.id});
    }

    // Kept aside at start and never written over: a save would lift the guard with a map that
    // lacks what the file held.
    void damagedReceiptsAreKeptAsideAtStartAndNotWrittenOver()
    {
        writeFile(fx->receiptsFile(), "{broken");
        auto m = fx->start();
        QVERIFY(m->submissionReceipts().isEmpty());
        QCOMPARE(readFile(fx->receiptsFile()), QByteArray("{broken"));
        QCOMPARE(QDir(fx->folder()).entryList({u"release-receipts.无法读取-*"_s}).size(), 1);
        QVERIFY_THROWS_EXCEPTION(FanqieUploadManager::UploadError, m->saveReceipts({{u"j"_s, u"pending"_s}}));
        QCOMPARE(readFile(fx->receiptsFile()), QByteArray("{broken"));
        // The refused save must not leave its map in memory either, or the manager would go on
        // with receipts that are not on disk.
        QVERIFY(m->submissionReceipts().isEmpty());
        QCOMPARE(QDir(fx->folder()).entryList({u"release-receipts.无法读取-*"_s}).size(), 1);
    }

    // Each start that finds the same damage finds its copy already kept; other damage gets its own.
    void sameDamageIsKeptAsideOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("receipts") << u"release-receipts.json"_s;
        QTest::newRow("jobs") << u"fanqie-upload-jobs.json"_s;
    }
    void sameDamageIsKeptAsideOnce()
    {
        QFETCH(QString, file);
        const QString path = QDir(fx->folder()).filePath(file);
        // The pattern follows from the file name: release-receipts.json gives
        // release-receipts.无法读取-*.
        const QString pattern = QFileInfo(file).completeBaseName() + u".无法读取-*"_s;
        writeFile(path, "{broken");
        for (int start = 0; start < 3; ++start) {
            auto m = fx->start();
            m->persist(); // the jobs' damage is kept aside before the first write over it
            // In the jobs row, persist() has just replaced the damage with a readable list.
            // Without putting it back, the second and third start would find nothing wrong and the
            // count of one would prove nothing.
            writeFile(path, "{broken"); // as the user left it
        }
        QCOMPARE(QDir(fx->folder()).entryList({pattern}).size(), 1);
        writeFile(path, "{broken again");
        // The manager is a temporary and is gone at the end of this statement, before the folder
        // is listed.
        fx->start()->persist();
        const QStringList aside = QDir(fx->folder()).entryList({pattern}, QDir::Files, QDir::Name);
        QCOMPARE(aside.size(), 2);
        QStringList contents;
        for (const QString &copy : aside)
            contents << QString::fromUtf8(readFile(QDir(fx->folder()).filePath(copy)));
        // The order of the copies by name says nothing about their content, so the contents are
        // sorted before they are compared.
        contents.sort();
        QCOMPARE(contents, (QStringList{u"{broken"_s, u"{broken again"_s}));
    }

    void contractModeNeedsOneDistinctValue_data()
    {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("expected");
        // The mode is given only when the waiting jobs agree. Two different values give none, the
        // same value twice gives that value, and jobs without a value give none.
        QTest::newRow("two modes") << QStringList{u"exclusive"_s, u"nonexclusive"_s} << "";
        QTest::newRow("one mode twice") << QStringList{u"nonexclusive"_s, u"nonexclusive"_s} << "nonexclusive";
        QTest::newRow("no mode") << QStringList{u""_s, u""_s} << "";
    }
    void contractModeNeedsOneDistinctValue()
    {
        QFETCH(QStringList, modes);
        QFETCH(QString, expected);
        fx->storeAccounts({account(u"A"_s)});
        FanqieUploadJobList jobs;
        for (int i = 0; i < modes.size(); ++i) {
            FanqieUploadJob j = releaseJob(u"A"_s, u"r"_s + QString::number(i), 0, u"等待授权"_s);
            if (!modes[i].isEmpty())
                j.authorizationMode = modes[i];
            jobs << j;
        }
        // A paused job waits for authorization too, with a mode of its own. Were it counted, the
        // list would be one longer than modes, and the row with the same mode twice would have two
        // distinct values and give none.
        FanqieUploadJob paused = releaseJob(u"A"_s, u"paused"_s, 0, u"等待授权"_s);
        paused.automaticUploadPaused = true;
        paused.authorizationMode = u"other"_s;
        jobs << paused;
        fx->storeJobs(jobs);
        auto m = fx->start();
        QCOMPARE(m->authorizationJobIDs().size(), modes.size());
        // An empty expected text stands for no value.
        QCOMPARE(m->contractAuthorizationMode().value_or(QString()), expected);
    }

    // While the stored jobs are read, the list is empty: nothing may act on it or write it, or the
    // file would be replaced by what little the operation made.
    void nothingActsOnTheJobsBeforeTheyAreIn_data()
    {
        QTest::addColumn<Operation>("operation");
        using M = FanqieUploadManager;
        // Operations that report a result check their refusal inside the lambda. The others are
        // judged by the file, the message and the list afterwards. A failing QVERIFY leaves only
        // the lambda, but the case still counts as failed.
        QTest::newRow("write now") << Operation([](M &m, const GenerationRecord &) { QVERIFY(!m.persist()); });
        QTest::newRow("write or fail") << Operation([](M &m, const GenerationRecord &) {
            QVERIFY_THROWS_EXCEPTION(M::UploadError, m.persistOrThrow());
        });
        QTest::newRow("write soon") << Operation([](M &m, const GenerationRecord &) { m.persistSoon(); });
        QTest::newRow("confirm receipts") << Operation([](M &m, const GenerationRecord &) {
            QVERIFY_THROWS_EXCEPTION(M::UploadError, m.confirmReceipts({u"A-song-0"_s}));
        });
        // Version 0 of this song is in the file but not yet in the list. Accepting it now would
        // queue a second job for the same version.
        QTest::newRow("queue a stored version again") << Operation([](M &m, const GenerationRecord &r) {
            QVERIFY(!m.enqueue(r, 0, {}));
        });
        QTest::newRow("queue finished songs") << Operation([](M &m, const GenerationRecord &r) {
            m.setAutomaticQueue(true);
            m.reconcile({r}, {});
        });
        QTest::newRow("mark released") << Operation([](M &m, const GenerationRecord &) {
            m.markRelease(releaseJob(u"A"_s, u"song"_s, 0), true);
        });
        QTest::newRow("switch account") << Operation([](M &m, const GenerationRecord &) { m.selectAccount(u"B"_s); });
        QTest::newRow("fill lyrics") << Operation([](M &m, const GenerationRecord &) { QCOMPARE(m.refreshMissingLyrics(), 0); });
        QTest::newRow("start a batch") << Operation([](M &m, const GenerationRecord &) {
            m.startBatchUpload(std::nullopt, std::nullopt);
        });
    }
    void nothingActsOnTheJobsBeforeTheyAreIn()
    {
        if (!background())
            QSKIP("the jobs are in when the constructor returns");
        QFETCH(Operation, operation);
        fx->storeAccounts({account(u"A"_s), account(u"B"_s, u"乙"_s)}, u"A"_s);
        // The audio really exists and the record has succeeded, so a refusal cannot be put down to
        // a song that is not ready.
        const QString audio = fx->home.path() + u"/Music/晴天/a.mp3"_s;
        writeFile(audio, "audio");
        GenerationRecord record;
        record.id = u"song"_s;
        record.title = u"晴天"_s;
        record.status = RecordStatus::succeeded;
        record.audioFiles = {audio};
        FanqieUploadJob stored = releaseJob(u"A"_s, u"song"_s, 0);
        stored.audioPath = audio;
        fx->storeJobs({stored, releaseJob(u"A"_s, u"other"_s, 1), releaseJob(u"B"_s, u"third"_s, 0)});
        const QByteArray before = readFile(fx->jobsFile());

        // startLoading() hands the manager back with the read still open. The checks from here to
        // the QTRY line see the loading state.
        auto m = fx->startLoading();
        QVERIFY(!m->jobsLoaded());
        QVERIFY(m->jobs().isEmpty());
        QCOMPARE(m->message(), FanqieUploadManager::jobsLoadingText());
        // The spy is set up before the operation, so a signal sent too early would be counted as
        // well. Exactly one is expected by the end.
        QSignalSpy loaded(m.get(), &FanqieUploadManager::jobsLoadedChanged);
        operation(*m, record);
        QCOMPARE(readFile(fx->jobsFile()), before);
        QCOMPARE(m->message(), FanqieUploadManager::jobsLoadingText());

        QTRY_VERIFY_WITH_TIMEOUT(m->jobsLoaded(), 20000);
        QCOMPARE(loaded.size(), 1);
        // The stored jobs come in complete and in their order, with nothing added by the
        // operation. The lines below check the same for the selected account and the release mark.
        QCOMPARE(idsOf(m->jobs()), QStringList({u"A-song-0"_s, u"A-other-1"_s, u"B-third-0"_s}));
        QCOMPARE(m->selectedAccountID(), u"A"_s);
        QVERIFY(!jobWithID(*m, stored.id).releaseMark);
        QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());
        QVERIFY2(m->message() != FanqieUploadManager::jobsLoadingText(), qPrintable(m->message()));
    }

    // A skip from the daily page cannot be refused: the daily side has skipped the run already.
    void skipDuringTheLoadPausesTheRunOnceTheJobsAreIn()
    {
        if (!background())
            QSKIP("the jobs are in when the constructor returns");
        fx->storeAccounts({account(u"A"_s)});
        fx->storeJobs({releaseJob(u"A"_s, u"r1"_s, 0), releaseJob(u"A"_s, u"r2"_s, 0)});
        DailyMusicRun run;
        run.id = u"run"_s;
        run.requestIDs = {u"r1"_s};
        auto m = fx->startLoading();
        // The manager has to remember this call, as there is no job to pause yet. Once the list is
        // in, only the job whose record is among the run's requestIDs is paused, and the pause
        // reaches the file.
        m->skipArtistBatch(run);
        QTRY_VERIFY_WITH_TIMEOUT(m->jobsLoaded(), 20000);
        QVERIFY(jobWithID(*m, u"A-r1-0"_s).isPaused());
        QVERIFY(!jobWithID(*m, u"A-r2-0"_s).isPaused());
        QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());
    }

    void nonUUIDAccountIDStartsUp()
    {
        // The ID holds path parts and blanks. It is neither rejected nor rewritten: the selection,
        // the view and the fixture's record all show the same text.
        fx->storeAccounts({account(u"../../not a uuid"_s)});
        auto m = fx->start();
        QCOMPARE(m->selectedAccountID(), u"../../not a uuid"_s);
        QCOMPARE(m->webView()->accountID(), u"../../not a uuid"_s);
        QCOMPARE(fx->viewsMade, QStringList{u"../../not a uuid"_s});
    }
};

QTEST_GUILESS_MAIN(TestReleaseStartUp)
#include "tst_releasestartup.moc"
