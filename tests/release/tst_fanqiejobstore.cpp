/*
 * Exercises the in-memory job list together with its index by id, its index by record and its
 * delayed saving. Changes go through update, append, remove and reset, and the signals report the
 * row concerned, so the cases follow row numbers as jobs shift. Saving is asked for with saveSoon
 * and happens later from the event loop, while flush writes at once and returns an error text,
 * empty on success. Every case works in a home folder of its own, made before it and dropped after
 * it.
 */
#include "TestSupport.h"
#include "release/model/FanqieJobStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <unistd.h>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
// Jobs made here share the record "rec" and differ in id and title; a case about records has to
// set recordID itself.
FanqieUploadJob job(const QString &id)
{
    FanqieUploadJob j;
    j.id = id;
    j.recordID = u"rec"_s;
    j.title = id;
    j.audioPath = u"/m/a.mp3"_s;
    j.state = u"待上传"_s;
    return j;
}
} // namespace

class TestFanqieJobStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void changesSignalTheirRowAndKeepTheIndex()
    {
        FanqieJobStore store;
        store.reset({job(u"a"_s), job(u"b"_s), job(u"c"_s)});
        QSignalSpy changed(&store, &FanqieJobStore::rowChanged);
        QSignalSpy removed(&store, &FanqieJobStore::rowRemoved);
        QSignalSpy inserted(&store, &FanqieJobStore::rowInserted);

        // The callback also tries to rename the job. The store has to keep the old id, or its
        // index would point to a job under a name nobody can look up.
        QVERIFY(store.update(u"b"_s, [](FanqieUploadJob &j) { j.state = u"资料不全"_s; j.id = u"x"_s; }));
        QCOMPARE(changed.takeFirst().at(0).toLongLong(), 1);
        QCOMPARE(store.find(u"b"_s)->state, u"资料不全"_s); // the id never changes
        // QFAIL returns from the lambda alone, yet it still marks the test as failed.
        QVERIFY(!store.update(u"missing"_s, [](FanqieUploadJob &) { QFAIL("called for a missing job"); }));

        QVERIFY(store.remove(u"a"_s));
        // Row 0 leaves, so b and c move up to rows 0 and 1, and the job appended next lands in row
        // 2.
        QCOMPARE(removed.takeFirst().at(0).toLongLong(), 0);
        QCOMPARE(store.indexOf(u"c"_s), 1);
        store.append(job(u"d"_s));
        QCOMPARE(inserted.takeFirst().at(0).toLongLong(), 2);
        QCOMPARE(store.indexOf(u"d"_s), 2);
    }

    // The record index answers what a scan of the list would, after every kind of change.
    void theRecordIndexFollowsEveryChange()
    {
        const auto onRecord = [](const QString &id, const QString &record) {
            FanqieUploadJob j = job(id);
            j.recordID = record;
            return j;
        };
        FanqieJobStore store;
        // Compares the index with a plain scan for each record, order included. A job has one
        // record, so the rows of r1 and r3 cannot overlap and their counts must add up to the
        // combined lookup.
        const auto agreesWithAScan = [&] {
            for (const QString &record : {u"r1"_s, u"r2"_s, u"r3"_s}) {
                QList<qsizetype> scanned;
                for (qsizetype i = 0; i < store.size(); ++i)
                    if (store.at(i).recordID == record)
                        scanned << i;
                if (store.rowsOfRecord(record) != scanned)
                    return false;
            }
            return store.rowsOfRecords({u"r1"_s, u"r3"_s}).size()
                == store.rowsOfRecord(u"r1"_s).size() + store.rowsOfRecord(u"r3"_s).size();
        };
        store.reset({onRecord(u"a"_s, u"r1"_s), onRecord(u"b"_s, u"r2"_s), onRecord(u"c"_s, u"r1"_s)});
        QVERIFY(agreesWithAScan());
        QCOMPARE(store.rowsOfRecord(u"r1"_s), (QList<qsizetype>{0, 2}));
        store.append(onRecord(u"d"_s, u"r3"_s));
        QVERIFY(agreesWithAScan());
        // Moving b from r2 to r1 has to touch both entries: r1 then holds rows 0, 1 and 2, and r2
        // holds none.
        store.update(u"b"_s, [](FanqieUploadJob &j) { j.recordID = u"r1"_s; });
        QVERIFY(agreesWithAScan());
        QCOMPARE(store.rowsOfRecords({u"r1"_s, u"r3"_s}), (QList<qsizetype>{0, 1, 2, 3}));
        store.remove(u"a"_s);
        QVERIFY(agreesWithAScan());
        // Without a, the jobs b, c and d stand in rows 0, 1 and 2; the first two belong to r1. An
        // index that dropped row 0 without renumbering the rest would answer 1 and 2.
        QCOMPARE(store.rowsOfRecord(u"r1"_s), (QList<qsizetype>{0, 1}));
        store.reset({});
        QVERIFY(store.rowsOfRecord(u"r1"_s).isEmpty());
    }

    // While the stored jobs are still being read nothing is written: it would replace them.
    void heldSavesWriteNothing()
    {
        const QString path = QDir(home->path()).filePath(u"fanqie-upload-jobs.json"_s);
        writeFile(path, "[stored]");
        FanqieJobStore store;
        store.setPath(path);
        store.holdSaves(true);
        store.saveSoon();
        // A held flush reports an error text and does not forget the request, as the write after
        // the release shows.
        QVERIFY(!store.flush().isEmpty());
        // Gives a write that is already queued the chance to run, so one slipping past the hold
        // would show in the file.
        QCoreApplication::processEvents();
        QCOMPARE(readFile(path), QByteArray("[stored]"));
        // Released, the save asked for meanwhile goes out.
        store.holdSaves(false);
        // The store was never given a job, so the released save writes an empty array. It comes
        // from the event loop, hence the retrying compare.
        QTRY_COMPARE(readFile(path), QByteArray("[]"));
    }

    void aBurstOfChangesIsWrittenOnce()
    {
        const QString path = QDir(home->path()).filePath(u"data/fanqie-upload-jobs.json"_s);
        FanqieJobStore store;
        store.setPath(path);
        store.reset({job(u"a"_s)});
        for (int i = 0; i < 5; ++i) {
            store.update(u"a"_s, [i](FanqieUploadJob &j) { j.detail = QString::number(i); });
            store.saveSoon();
        }
        // Control has not gone back to the event loop since the first saveSoon, so the five
        // requests are still one pending write.
        QVERIFY(store.savePending());
        QVERIFY(!QFileInfo::exists(path));
        QTRY_VERIFY(QFileInfo::exists(path));
        // The last round set "4": the write takes the rows as they are when it runs, not as they
        // were at the first request.
        QCOMPARE(readFanqieUploadJobsFile(path)->first().detail, u"4"_s);
        QVERIFY(!store.savePending());

        // flush writes at once and cancels the pending write.
        store.update(u"a"_s, [](FanqieUploadJob &j) { j.detail = u"now"_s; });
        store.saveSoon();
        QCOMPARE(store.flush(), QString());
        QVERIFY(!store.savePending());
        QCOMPARE(readFanqieUploadJobsFile(path)->first().detail, u"now"_s);
    }

    // The store writes from its rows' kept texts: the file stays Qt's compact form of the job array.
    void theFileIsTheCompactArrayOfTheJobs()
    {
        const QString path = QDir(home->path()).filePath(u"fanqie-upload-jobs.json"_s);
        FanqieJobStore store;
        store.setPath(path);
        FanqieUploadJob other = job(u"b"_s);
        // Quotes, a line break and non-ASCII characters make the kept text depend on escaping
        // exactly as Qt does it.
        other.lyrics = u"夜色 \"温柔\"\n"_s;
        other.version = 1;
        store.reset({job(u"a"_s), other});
        QCOMPARE(store.flush(), QString());
        // The first flush has already written both rows. Now one changes and one is added, so a
        // kept text that was not renewed would show up in the second file.
        store.update(u"a"_s, [](FanqieUploadJob &j) { j.detail = u"第二步"_s; });
        store.append(job(u"c"_s));
        QCOMPARE(store.flush(), QString());
        QJsonArray array;
        for (const FanqieUploadJob &j : store.jobs())
            array.append(j.toJson());
        QCOMPARE(readFile(path), QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    void aFailedWriteIsReportedAndKeepsTheOldFile()
    {
        const QString path = QDir(home->path()).filePath(u"fanqie-upload-jobs.json"_s);
        FanqieJobStore store;
        store.setPath(path);
        store.reset({job(u"a"_s)});
        QCOMPARE(store.flush(), QString());
        const QByteArray before = readFile(path);
        // Without write permission on the folder, no file can be created or renamed in it; the
        // permissions of the job file itself stay as they were.
        QFile::setPermissions(home->path(), QFile::ReadOwner | QFile::ExeOwner);
        store.update(u"a"_s, [](FanqieUploadJob &j) { j.detail = u"lost"_s; });
        const QString error = store.flush();
        // Restored before the checks, since a failing one returns at once and would leave the
        // folder locked.
        QFile::setPermissions(home->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Root passes over permission bits, so a successful write proves nothing there. An error
        // seen as root is still checked.
        if (error.isEmpty() && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), before);
    }
};

QTEST_GUILESS_MAIN(TestFanqieJobStore)
#include "tst_fanqiejobstore.moc"
