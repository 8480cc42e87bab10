/*
 * Drives TaskTextTitles against real files in an isolated home: read lists the titles of a text
 * file, and consume takes the first title out and records that under a key in a JSON journal.
 * Tests write the file, call consume, then compare the file's bytes and the journal entry, so a
 * refusal has to show as nothing changed. An entry starts as pending with the texts before and
 * after the removal and ends as done, which lets a repeated call finish or skip the work.
 * Interrupted runs are simulated by writing a pending entry by hand.
 */
#include "TestSupport.h"
#include "base/Errors.h"
#include "daily/TaskTextTitles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestTaskTextTitles : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    QString file;

    // A missing key gives an empty object, because value() and toObject() fall back instead of
    // failing. A comparison with an expected entry then fails visibly.
    QJsonObject journalEntry(const QString &key) const
    {
        return QJsonDocument::fromJson(readFile(TaskTextTitles::journal())).object().value(key).toObject();
    }
    // Turns the outcome of consume into text: empty means it returned normally, anything else is
    // the text of the exception. It always works on the member file, so a test with another path
    // has to call consume itself.
    QString consumeError(const QString &key, const QString &title) const
    {
        try {
            TaskTextTitles::consume(file, key, title);
        } catch (const std::exception &e) {
            return errorText(e);
        }
        return {};
    }

private slots:
    void init()
    {
        // QtTest runs init before each data row too, so the key R1 can be reused without meeting
        // the journal entry of an earlier row.
        home = std::make_unique<IsolatedHome>();
        file = home->path() + QStringLiteral("/歌名.txt");
    }
    void cleanup() { home.reset(); }

    void readSplitsAtEveryLineBreak()
    {
        // CR LF counts as one break, and titles come back trimmed. The empty second line and the
        // last line of three spaces yield no title, which leaves eight.
        writeFile(file, QStringLiteral("  甲 \r\n\r\n乙\r丙\u2028丁\u2029戊\u0085己\x0b庚\x0c辛\n   \n").toUtf8());
        QCOMPARE(TaskTextTitles::read(file), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                                                           QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("己"),
                                                           QStringLiteral("庚"), QStringLiteral("辛")}));
    }

    void invalidUtf8IsRefusedNotReplaced()
    {
        // The bytes FF and FE never occur in valid UTF-8. The space before B also ends the hex
        // escape, which would otherwise take B as another digit.
        const QByteArray bytes = "A\n\xff\xfe B\n";
        writeFile(file, bytes);
        QVERIFY_THROWS_EXCEPTION(std::exception, TaskTextTitles::read(file));
        // The first line is a valid, matching A, yet consume must refuse because of the bytes
        // further down; rewriting the file would have to alter them.
        QVERIFY(!consumeError(QStringLiteral("k"), QStringLiteral("A")).isEmpty());
        QCOMPARE(readFile(file), bytes);
        QVERIFY(!QFile::exists(TaskTextTitles::journal()));
    }

    void consumeRemovesOnlyTheMatchedLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("CR LF lines become LF, final break kept") << QByteArray("A\r\nB\r\n") << "A" << QByteArray("B\n");
        QTest::newRow("blank lines above stay") << QByteArray("\n   \n  A  \nB\n") << "A" << QByteArray("\n   \nB\n");
        QTest::newRow("only line") << QByteArray("A") << "A" << QByteArray("");
        // The literal is split after BF because A and B are hex digits and would be read as part
        // of the escape.
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF" "A\nB") << "A" << QByteArray("\xEF\xBB\xBF" "B");
        // read would split this line into two titles, but consume compares the whole line up to
        // the LF, so the title has to contain the separator.
        QTest::newRow("U+2028 stays inside one line for the removal")
            << QStringLiteral("A\u2028B\nC\n").toUtf8() << QStringLiteral("A\u2028B") << QByteArray("C\n");
    }
    void consumeRemovesOnlyTheMatchedLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, title);
        QFETCH(QByteArray, after);
        writeFile(file, before);
        TaskTextTitles::consume(file, QStringLiteral("R1"), title);
        QCOMPARE(readFile(file), after);
        // The comparison covers the whole object: a done entry no longer carries the before and
        // after texts of a pending one.
        QCOMPARE(journalEntry(QStringLiteral("R1")),
                 (QJsonObject{{QStringLiteral("path"), file}, {QStringLiteral("title"), title}, {QStringLiteral("done"), true}}));

        // A second call with the key writes nothing, even after the user added lines.
        const QByteArray journal = readFile(TaskTextTitles::journal());
        // The title is back on the first line, so a consume that overlooked the done entry would
        // remove it again.
        writeFile(file, title.toUtf8() + "\nZ\n");
        TaskTextTitles::consume(file, QStringLiteral("R1"), title);
        QCOMPARE(readFile(file), title.toUtf8() + "\nZ\n");
        QCOMPARE(readFile(TaskTextTitles::journal()), journal);
    }

    void refusalsLeaveTheFileWhole_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty file") << QByteArray("") << "A";
        QTest::newRow("blank lines only") << QByteArray("\n  \r\n") << "A";
        QTest::newRow("another first title") << QByteArray("B\nA\n") << "A";
        // The line is trimmed before the comparison but the title is not: "A" from the file
        // differs from " A" as passed.
        QTest::newRow("title passed with spaces") << QByteArray(" A \n") << " A";
    }
    void refusalsLeaveTheFileWhole()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, title);
        writeFile(file, content);
        QCOMPARE(consumeError(QStringLiteral("R1"), title), TaskTextTitles::firstLineMismatch);
        QCOMPARE(readFile(file), content);
        QVERIFY(!QFile::exists(TaskTextTitles::journal()));
    }

    void sameKeyWithAnotherTitleOrPathIsRefused()
    {
        writeFile(file, "A\nB\n");
        TaskTextTitles::consume(file, QStringLiteral("R1"), QStringLiteral("A"));
        // B is now the first line and would match, so this refusal can come only from the title
        // stored under R1.
        QCOMPARE(consumeError(QStringLiteral("R1"), QStringLiteral("B")), TaskTextTitles::journalMismatch);
        const QString other = home->path() + QStringLiteral("/other.txt");
        writeFile(other, "A\n");
        try {
            TaskTextTitles::consume(other, QStringLiteral("R1"), QStringLiteral("A"));
            QFAIL("consumed under another path");
        } catch (const PelloAppError &e) {
            QCOMPARE(e.message(), TaskTextTitles::journalMismatch);
        }
        QCOMPARE(readFile(file), QByteArray("B\n"));
        QCOMPARE(readFile(other), QByteArray("A\n"));
    }

    // The two crash points: a pending entry is finished by the next call with the same key.
    void pendingEntriesAreFinished_data()
    {
        QTest::addColumn<QByteArray>("fileAtRestart");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::addColumn<QString>("error");
        QTest::newRow("crash before the file write") << QByteArray("A\nB\n") << QByteArray("B\n") << QString();
        QTest::newRow("crash after the file write") << QByteArray("B\n") << QByteArray("B\n") << QString();
        // The first line still matches A, but the whole content equals neither the stored before
        // text nor the after text, so nothing is written.
        QTest::newRow("edited while pending") << QByteArray("A\nB\nC\n") << QByteArray("A\nB\nC\n")
                                              << TaskTextTitles::editedWhilePending;
    }
    void pendingEntriesAreFinished()
    {
        QFETCH(QByteArray, fileAtRestart);
        QFETCH(QByteArray, afterwards);
        QFETCH(QString, error);
        const QJsonObject pending{{QStringLiteral("path"), file}, {QStringLiteral("title"), QStringLiteral("A")},
                                  {QStringLiteral("before"), QStringLiteral("A\nB\n")},
                                  {QStringLiteral("after"), QStringLiteral("B\n")}, {QStringLiteral("done"), false}};
        writeFile(TaskTextTitles::journal(), QJsonDocument(QJsonObject{{QStringLiteral("R1"), pending}}).toJson());
        writeFile(file, fileAtRestart);
        QCOMPARE(consumeError(QStringLiteral("R1"), QStringLiteral("A")), error);
        QCOMPARE(readFile(file), afterwards);
        // A finished entry turns done; a refused one must stay exactly as it was, still pending
        // with both texts.
        if (error.isEmpty())
            QCOMPARE(journalEntry(QStringLiteral("R1")).value(u"done").toBool(), true);
        else
            QCOMPARE(journalEntry(QStringLiteral("R1")), pending);
    }

    void deletedFileFailsEvenForADoneKey()
    {
        writeFile(file, "A\n");
        TaskTextTitles::consume(file, QStringLiteral("R1"), QStringLiteral("A"));
        // The entry is done and there is nothing left to remove, but a missing file is still
        // reported instead of counting as success.
        QFile::remove(file);
        QVERIFY(!consumeError(QStringLiteral("R1"), QStringLiteral("A")).isEmpty());
    }
};

// The test class is declared in this source file, so its moc output has to be included below,
// after the class.
QTEST_GUILESS_MAIN(TestTaskTextTitles)
#include "tst_tasktexttitles.moc"
