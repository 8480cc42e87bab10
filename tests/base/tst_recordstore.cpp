/*
 * Checks RecordStore in two halves: the list in memory, with its row signals and id index, and the
 * saving of that list to disk. Changes alter only memory; saveSoon() asks for a save, which a
 * timer later hands to a worker thread, while flush() or the store's end writes it at once. Tests
 * that depend on timing use a clock moved by hand, and those that need a write caught halfway
 * replace the writer with one that waits on a semaphore. The file's text is compared with what
 * encodeItems gives for the same records.
 */
#include "TestClock.h"
#include "TestSupport.h"
#include "base/Json.h"
#include "base/RecordStore.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

struct Item
{
    QString id;
    int value = 0;
};
using Items = QList<Item>;

// Writes one line per record, so an id "b" with value 5 becomes "b=5" and a newline. An empty list
// gives empty bytes.
QByteArray encodeItems(const Items &items)
{
    QByteArray out;
    for (const Item &i : items)
        out += i.id.toUtf8() + '=' + QByteArray::number(i.value) + '\n';
    return out;
}

// Every record starts with value 0, which is why untouched rows read "a=0" in the files below.
Items items(std::initializer_list<const char *> ids)
{
    Items out;
    for (const char *id : ids)
        out.append({QString::fromLatin1(id), 0});
    return out;
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // The folder is shared by all tests of the class, so each test takes a file name of its own.
    QString file(const QString &name) const { return dir.filePath(name); }

private slots:
    void changesAnnounceTheirRow()
    {
        RecordStore<Item> store(encodeItems);
        store.reset(items({"a", "b", "c"}));
        // The spies are attached after reset(), so that first load is in none of their counts.
        QSignalSpy changed(&store, &StoreBase::rowChanged);
        QSignalSpy inserted(&store, &StoreBase::rowInserted);
        QSignalSpy removed(&store, &StoreBase::rowRemoved);
        QSignalSpy reloaded(&store, &StoreBase::reloaded);
        QSignalSpy any(&store, &StoreBase::changed);

        QVERIFY(store.update(QStringLiteral("c"), [](Item &i) { i.value = 7; }));
        // takeFirst() also empties the spy, so the size check after the failed update sees new
        // signals only.
        QCOMPARE(changed.takeFirst().at(0).value<qsizetype>(), 2);
        QVERIFY(!store.update(QStringLiteral("missing"), [](Item &i) { i.value = 1; }));
        QCOMPARE(changed.size(), 0);

        store.prepend({QStringLiteral("n"), 1});
        QCOMPARE(inserted.takeFirst().at(0).value<qsizetype>(), 0);
        // the index follows the shift: "c" is now the fourth row
        QCOMPARE(store.indexOf(QStringLiteral("c")), 3);
        QCOMPARE(store.find(QStringLiteral("c"))->value, 7);

        // The rows are n, a, b, c here, so "a" leaves from row 1 and "c" moves up from 3 to 2.
        QVERIFY(store.remove(QStringLiteral("a")));
        QCOMPARE(removed.takeFirst().at(0).value<qsizetype>(), 1);
        QCOMPARE(store.indexOf(QStringLiteral("a")), -1);
        QCOMPARE(store.indexOf(QStringLiteral("c")), 2);

        // Reversing n, b, c gives c, b, n, which puts "n" at row 2. A change to the whole list is
        // announced as one reload and not row by row.
        store.modifyAll([](Items &list) { std::reverse(list.begin(), list.end()); });
        QCOMPARE(reloaded.size(), 1);
        QCOMPARE(store.indexOf(QStringLiteral("n")), 2);
        // One each for the update, the prepend, the removal and the reload; the update of a
        // missing id announced nothing.
        QCOMPARE(any.size(), 4);
    }

    // A repeated id names its first record, whatever order the changes came in.
    void repeatedIdsFindTheFirst()
    {
        RecordStore<Item> store(encodeItems);
        store.reset({{QStringLiteral("a"), 1}, {QStringLiteral("a"), 2}});
        QCOMPARE(store.find(QStringLiteral("a"))->value, 1);
        store.append({QStringLiteral("a"), 3});
        QCOMPARE(store.find(QStringLiteral("a"))->value, 1);
        // The list now holds "a" four times with the values 4, 1, 2, 3. Removing "a" takes only
        // the first, so 1 is found next; once that one is renamed to "b", "a" leads to 2.
        store.prepend({QStringLiteral("a"), 4});
        QCOMPARE(store.find(QStringLiteral("a"))->value, 4);
        store.remove(QStringLiteral("a"));
        QCOMPARE(store.find(QStringLiteral("a"))->value, 1);
        // an update that renames its record moves the index with it
        store.update(QStringLiteral("a"), [](Item &i) { i.id = QStringLiteral("b"); });
        QCOMPARE(store.find(QStringLiteral("b"))->value, 1);
        QCOMPARE(store.find(QStringLiteral("a"))->value, 2);
    }

    // The index is moved along rather than made again as rows come and go; after every step it must
    // say what a look through the list says: each id's first row, how many rows hold it, how many ids.
    void indexFollowsEveryChange()
    {
        RecordStore<Item> store(encodeItems);
        QSignalSpy reloaded(&store, &StoreBase::reloaded);
        QSignalSpy changedRows(&store, &StoreBase::rowChanged);
        const auto rename = [&](const char *from, const char *to) {
            store.update(QString::fromLatin1(from), [to](Item &i) { i.id = QString::fromLatin1(to); });
        };
        // The steps build on one another, so their order matters. Before the removals begin the
        // rows are c n a m b a c b. Removing by id takes the first holder each time, which leaves
        // n b c b before the renames and b b c b after them. The last step names the id of the
        // final row, yet the row that goes is the first with that id, so repeats shrink from the
        // front.
        const QList<QPair<const char *, std::function<void()>>> steps{
            {"load with a repeat", [&] { store.reset(items({"a", "b", "a", "c"})); }},
            {"prepend a new id", [&] { store.prepend({QStringLiteral("n"), 0}); }},
            {"prepend a repeat", [&] { store.prepend({QStringLiteral("c"), 0}); }},
            {"insert in the middle", [&] { store.insert(3, {QStringLiteral("m"), 0}); }},
            {"append a repeat", [&] { store.append({QStringLiteral("b"), 0}); }},
            {"remove a first of three", [&] { store.prepend({QStringLiteral("a"), 0}); store.remove(QStringLiteral("a")); }},
            {"remove a repeated id's first", [&] { store.remove(QStringLiteral("a")); }},
            {"remove its last", [&] { store.remove(QStringLiteral("a")); }},
            {"remove a single id", [&] { store.remove(QStringLiteral("m")); }},
            {"remove with the record's own id", [&] { store.remove(store.at(0).id); }},
            {"rename", [&] { rename("n", "z"); }},
            {"rename onto a held id", [&] { rename("z", "b"); }},
            {"remove down to empty", [&] { while (!store.isEmpty()) store.remove(store.at(store.size() - 1).id); }},
        };
        for (const auto &[name, run] : steps) {
            run();
            // The expected index is built anew by walking the list, so it shares nothing with the
            // one the store moves along.
            QHash<QString, qsizetype> first, count;
            for (qsizetype row = 0; row < store.size(); ++row) {
                const QString &id = store.at(row).id;
                if (!first.contains(id))
                    first.insert(id, row);
                ++count[id];
            }
            const QByteArray at = QByteArray("after: ") + name;
            QVERIFY2(store.idCount() == first.size(), at);
            // All six ids are asked for after each step, including those not in the list, which
            // must give -1 and a count of 0.
            for (const char *key : {"a", "b", "c", "m", "n", "z"}) {
                const QString id = QString::fromLatin1(key);
                QVERIFY2(store.indexOf(id) == first.value(id, -1), at + ' ' + key);
                QVERIFY2(store.countOf(id) == count.value(id, 0), at + ' ' + key);
                QList<qsizetype> rows;
                // The rows must come in the right number and begin with the id's first row.
                store.forEachRowOf(id, [&](qsizetype row) { rows << row; });
                QVERIFY2(rows.size() == count.value(id, 0) && (rows.isEmpty() || rows.first() == first.value(id)), at);
            }
        }
        // A change of id is heard as a reload, a change of anything else as its row.
        QCOMPARE(reloaded.size(), 1 + 2);
        // The two renames are the only updates among the steps, and neither may be heard as a row
        // change as well.
        QCOMPARE(changedRows.size(), 0);
    }

    void aBurstIsWrittenOnce()
    {
        RecordStore<Item> store(encodeItems);
        // The folder "burst" does not exist yet, so saving has to create it.
        store.setPath(file(QStringLiteral("burst/items.txt")));
        store.setSaveDelay(std::chrono::milliseconds(50));
        store.reset(items({"a", "b"}));
        for (int n = 1; n <= 5; ++n) {
            store.update(QStringLiteral("b"), [n](Item &i) { i.value = n; });
            store.saveSoon();
        }
        // The event loop has not run since the first saveSoon(), so a write here would mean that
        // saveSoon() writes by itself.
        QCOMPARE(store.writeCount(), 0);
        QTRY_COMPARE(store.writeCount(), 1);
        QVERIFY(!store.savePending());
        QCOMPARE(readFile(store.path()), QByteArray("a=0\nb=5\n"));
        QCOMPARE(store.flush(), QString()); // the burst left nothing to write
        QCOMPARE(store.writeCount(), 1);
    }

    // flush() is the durable point: what was asked to be saved is on disk when it returns.
    void flushWritesAtOnceAndOnlyWhenAsked()
    {
        RecordStore<Item> store(encodeItems);
        store.setPath(file(QStringLiteral("flush.txt")));
        // With a delay of an hour the timer cannot fire during the test, so any file on disk comes
        // from flush().
        store.setSaveDelay(std::chrono::hours(1));
        store.reset(items({"a"}));
        QCOMPARE(store.flush(), QString());
        QVERIFY(!QFile::exists(store.path())); // nothing asked for a save yet
        store.saveSoon();
        QCOMPARE(store.flush(), QString());
        QCOMPARE(readFile(store.path()), QByteArray("a=0\n"));
        QCOMPARE(store.writeCount(), 1);
    }

    void aFailedWriteIsReportedAndTriedAgain()
    {
        // A plain file stands where the store needs a folder, so every write fails until it is
        // removed.
        const QString blocker = file(QStringLiteral("blocker"));
        writeFile(blocker, "not a folder");
        RecordStore<Item> store(encodeItems);
        store.setPath(blocker + QStringLiteral("/items.txt"));
        store.setSaveDelay(std::chrono::milliseconds(10));
        QSignalSpy failed(&store, &StoreBase::saveFailed);
        store.reset(items({"a"}));
        store.saveSoon();
        QTRY_COMPARE(failed.size(), 1);
        // A failed write must leave the save pending; otherwise the flush() after the blocker is
        // gone would find nothing to do and the change would be lost.
        QVERIFY(store.savePending());
        QVERIFY(!store.flush().isEmpty());

        QFile::remove(blocker);
        QCOMPARE(store.flush(), QString());
        QCOMPARE(readFile(blocker + QStringLiteral("/items.txt")), QByteArray("a=0\n"));
    }

    // However often changes come, the store writes within the ceiling of its first unsaved change.
    void steadyChangesAreWrittenWithinTheCeiling()
    {
        // Declared before the store, so the clock is destroyed after it and is still there when
        // the store ends.
        TestClock clock(TestClock::Advance::manual);
        RecordStore<Item> store(encodeItems);
        store.setPath(file(QStringLiteral("steady.txt")));
        store.reset(items({"a"}));
        // The time of the first change since the last write that was seen. It is cleared after
        // each write, so the next change starts a new measurement.
        std::optional<qint64> firstUnsaved;
        qint64 written = 0;
        for (int n = 0; n <= 40; ++n) { // every 250 ms for 10 s, each change inside the burst window
            store.update(QStringLiteral("a"), [n](Item &i) { i.value = n; });
            store.saveSoon();
            if (!firstUnsaved)
                firstUnsaved = clock.monotonicMs();
            clock.advance(std::chrono::milliseconds(250));
            // The write ends on a worker in real time, whatever the manual clock says, so the loop
            // waits for it before reading the count.
            QTRY_VERIFY(!store.writeInFlight());
            if (store.writeCount() > written) {
                written = store.writeCount();
                // The extra 250 ms is one step of the loop: a write that falls due within a step
                // is noticed only at the step's end.
                QVERIFY2(clock.monotonicMs() - *firstUnsaved <= StoreBase::saveCeiling.count() + 250,
                         qPrintable(QString::number(clock.monotonicMs())));
                firstUnsaved.reset();
            }
        }
        // The 41 rounds cover 10.25 s without a pause. A store that waited for quiet would have
        // written nothing by now.
        QVERIFY2(store.writeCount() >= 4, qPrintable(QString::number(store.writeCount())));
        // Quiet again, the burst rule writes the last change.
        clock.advance(StoreBase::defaultSaveDelay);
        QTRY_COMPARE(readFile(store.path()), QByteArray("a=40\n"));
    }

    // The durable point waits for the write on the worker, then writes the newest content; the
    // older snapshots never land after it.
    void flushWaitsForTheWriteInFlight()
    {
        TestClock clock(TestClock::Advance::manual);
        RecordStore<Item> store(encodeItems);
        store.setPath(file(QStringLiteral("inflight.txt")));
        // "entered" tells the test that the worker is inside the writer, and "gate" keeps it there
        // until the test lets go.
        QSemaphore entered, gate;
        std::atomic<int> calls = 0;
        store.setWriter([&](const QString &path, const QByteArray &data) {
            // Only the first write waits. The gate is released once, so a second write that
            // stopped here would hang the test.
            if (calls++ == 0) {
                entered.release();
                gate.acquire();
            }
            return json::writeAtomically(path, data);
        });
        store.reset(items({"a"}));
        store.saveSoon();
        clock.advance(StoreBase::defaultSaveDelay);
        entered.acquire(); // "a=0" is on the worker
        QVERIFY(store.writeInFlight());
        store.update(QStringLiteral("a"), [](Item &i) { i.value = 1; });
        store.saveSoon();
        clock.advance(StoreBase::defaultSaveDelay); // "a=1" waits for the worker
        store.update(QStringLiteral("a"), [](Item &i) { i.value = 2; });
        // The gate must open before flush(), which waits for the write in flight and would
        // otherwise never return.
        gate.release();
        QCOMPARE(store.flush(), QString());
        QCOMPARE(readFile(store.path()), QByteArray("a=2\n"));
        QVERIFY(!store.writeInFlight());
        QVERIFY(!store.savePending());
        QCoreApplication::processEvents();
        // Moves past every save delay and runs the event loop, so a leftover timer or a late
        // result has its chance to overwrite the file.
        clock.advance(StoreBase::saveCeiling);
        QCoreApplication::processEvents();
        QCOMPARE(readFile(store.path()), QByteArray("a=2\n"));
        // The two writes are "a=0" and "a=2"; the snapshot with "a=1" was overtaken and never
        // written.
        QCOMPARE(store.writeCount(), 2);
    }

    // A background write that fails leaves the file as it was, says so, and the next change writes.
    void aFailedBackgroundWriteKeepsTheFileAndIsRetried()
    {
        TestClock clock(TestClock::Advance::manual);
        RecordStore<Item> store(encodeItems);
        store.setPath(file(QStringLiteral("kept.txt")));
        // Atomic because the test thread sets it while the worker may read it in the writer.
        std::atomic<bool> failing = false;
        // A folder that cannot take the save's copy: the real writer fails before the rename.
        store.setWriter([&](const QString &path, const QByteArray &data) {
            // When failing, the path treats kept.txt as a folder, which cannot work because the
            // flush below has already made it a plain file.
            return json::writeAtomically(failing ? path + QStringLiteral("/x") : path, data);
        });
        QSignalSpy failed(&store, &StoreBase::saveFailed);
        store.reset(items({"a"}));
        store.saveSoon();
        QCOMPARE(store.flush(), QString());

        failing = true;
        store.update(QStringLiteral("a"), [](Item &i) { i.value = 1; });
        store.saveSoon();
        clock.advance(StoreBase::defaultSaveDelay);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(store.savePending());
        QCOMPARE(readFile(store.path()), QByteArray("a=0\n"));

        failing = false;
        store.update(QStringLiteral("a"), [](Item &i) { i.value = 2; });
        store.saveSoon();
        clock.advance(StoreBase::defaultSaveDelay);
        QTRY_COMPARE(readFile(store.path()), QByteArray("a=2\n"));
        QTRY_VERIFY(!store.writeInFlight());
        QVERIFY(!store.savePending());
        // Still the one failure from before: the second background write succeeded and reported
        // nothing.
        QCOMPARE(failed.size(), 1);
    }

    // A store that keeps its rows' texts writes, after any row change, what the whole list's encoder
    // writes; also when a change comes while the worker makes the texts after a load.
    void keptRowTextsWriteWhatTheListEncodes()
    {
        TestClock clock(TestClock::Advance::manual);
        // The row encoder leaves out the newline and the framing supplies it, so the joined text
        // can equal that of encodeItems, also for an empty list.
        RecordStore<Item> store([](const Item &i) { return i.id.toUtf8() + '=' + QByteArray::number(i.value); },
                                RowFraming{"", "\n", "\n", ""});
        store.setPath(file(QStringLiteral("rows.txt")));
        QSemaphore entered, gate;
        std::atomic<bool> hold = false;
        store.setWriter([&](const QString &path, const QByteArray &data) {
            // exchange() reads and clears the flag in one step, so exactly one write is held and
            // later ones pass straight through.
            if (hold.exchange(false)) {
                entered.release();
                gate.acquire();
            }
            return json::writeAtomically(path, data);
        });
        const auto set = [&](const char *id, int value) {
            store.update(QString::fromLatin1(id), [value](Item &i) { i.value = value; });
        };
        const QList<QPair<const char *, std::function<void()>>> steps{
            {"load", [&] { store.reset(items({"a", "b", "c"})); }},
            {"change", [&] { set("b", 1); }},
            {"changes while the texts are made", [&] {
                 // The write of x, y, z is held on the worker while y and z change. Those two
                 // changes must not be lost when the worker's texts come back: the next flush has
                 // to give x=0, y=2, z=3.
                 store.reset(items({"x", "y", "z"}));
                 hold = true;
                 store.saveSoon();
                 clock.advance(StoreBase::defaultSaveDelay);
                 entered.acquire();
                 set("y", 2);
                 set("z", 3);
                 // Has to happen within this step, because the loop calls flush() next and that
                 // waits for the held write.
                 gate.release();
             }},
            {"a change after them", [&] { set("x", 4); }},
            {"insert", [&] { store.insert(1, {QStringLiteral("n"), 5}); }},
            {"remove", [&] { store.remove(QStringLiteral("x")); set("z", 6); }},
            {"rename", [&] { store.update(QStringLiteral("y"), [](Item &i) { i.id = QStringLiteral("w"); }); set("n", 7); }},
            {"all at once", [&] { store.modifyAll([](Items &list) { list.removeFirst(); }); }},
            {"down to empty", [&] { while (!store.isEmpty()) store.remove(store.at(0).id); }},
        };
        for (const auto &[name, run] : steps) {
            run();
            // flush() writes only what was asked to be saved, so each step asks first.
            store.saveSoon();
            QVERIFY2(store.flush().isEmpty(), name);
            // The whole list is encoded from scratch for comparison, so a stale, missing or
            // misplaced row text shows up at the step that caused it.
            QVERIFY2(readFile(store.path()) == encodeItems(store.records()), name);
        }
    }

    void aPendingSaveIsWrittenAtTheEnd()
    {
        const QString path = file(QStringLiteral("end.txt"));
        {
            // The inner scope ends the store before the file is read. The delay of an hour rules
            // out the timer, so the write can only come from the store's destructor.
            RecordStore<Item> store(encodeItems);
            store.setPath(path);
            store.setSaveDelay(std::chrono::hours(1));
            store.reset(items({"z"}));
            store.saveSoon();
        }
        QCOMPARE(readFile(path), QByteArray("z=0\n"));
    }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
