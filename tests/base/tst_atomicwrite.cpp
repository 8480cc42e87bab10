/*
 * Checks json::writeAtomically against a real folder: a save puts the new text in place whole, and
 * a killed or refused save leaves no half-written file under the real name. Each test works in its
 * own temporary folder, and several list that folder afterwards, because a stray working copy
 * counts as a failure just as wrong text does. An empty returned string means success; any other
 * text is the reason for the failure. The kill test saves in a forked child, so the size limit and
 * the signal touch only that child.
 */
#include "TestSupport.h"
#include "base/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hv;
using namespace hv::test;

namespace {

// Hidden is needed because a working copy's name starts with a dot; without it a leftover copy
// would go unnoticed. Sorting by name puts that dot name ahead of "titles.txt", so callers may
// take first() as the copy.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Masks off the file type bits and keeps the permission bits with setuid, setgid and sticky. A
// file that cannot be read by stat gives -1, which equals no real mode.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TestAtomicWrite : public QObject
{
    Q_OBJECT

private slots:
    // A kill in the middle of a save leaves the old file whole and one recognisable copy beside it;
    // the next save of that file removes the copy.
    void aCopyLeftByAKillGoesAtTheNextSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("titles.txt"));
        writeFile(path, "旧标题\n");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Past 4 KiB the kernel ends the writer with SIGXFSZ, in the middle of its write.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const rlimit small{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::signal(SIGXFSZ, SIG_DFL);
            // 64 KiB is sixteen times the limit, so the write cannot finish. Should it return
            // after all, _exit ends the child without running destructors, which would delete the
            // parent's folder, and the parent then fails on WIFSIGNALED.
            json::writeAtomically(path, QByteArray(64 * 1024, 'x'));
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);

        QCOMPARE(readFile(path), QByteArray("旧标题\n"));
        const QStringList left = entries(dir.path());
        QCOMPARE(left.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.titles\\.txt\\.hv-save-[A-Za-z0-9]{6}$")).match(left.first()).hasMatch(),
                 qPrintable(left.first()));
        // Exactly the limit: the copy holds the first 4096 of 65536 bytes, which shows that the
        // signal came during the write and not before or after it.
        QCOMPARE(QFileInfo(dir.filePath(left.first())).size(), 4096);

        // The limits were set in the child alone, so this save in the parent runs unhindered.
        QCOMPARE(json::writeAtomically(path, "新标题\n"), QString());
        QCOMPARE(readFile(path), QByteArray("新标题\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("titles.txt")});
    }

    // Only a copy of exactly this file's shape goes; any other file beside it stays.
    void onlyThisFilesOwnCopiesAreRemoved_data()
    {
        QTest::addColumn<QString>("neighbour");
        QTest::addColumn<bool>("removed");
        QTest::newRow("own copy") << ".titles.txt.hv-save-Ab12Cd" << true;
        QTest::newRow("own copy, digits") << ".titles.txt.hv-save-000000" << true;
        QTest::newRow("another program's copy") << "titles.txt.FkqcNg" << false;
        QTest::newRow("no leading dot") << "titles.txt.hv-save-Ab12Cd" << false;
        QTest::newRow("another file's copy") << ".other.txt.hv-save-Ab12Cd" << false;
        QTest::newRow("a longer name's copy") << ".titles.txt.bak.hv-save-Ab12Cd" << false;
        QTest::newRow("five letters") << ".titles.txt.hv-save-Ab12C" << false;
        QTest::newRow("seven letters") << ".titles.txt.hv-save-Ab12Cde" << false;
        QTest::newRow("not a letter") << ".titles.txt.hv-save-Ab12C-" << false;
        // Five letters and this sign make six characters, so the length fits and only the ASCII
        // rule keeps the file.
        QTest::newRow("not ASCII") << ".titles.txt.hv-save-Ab12C题" << false;
        QTest::newRow("an extension after it") << ".titles.txt.hv-save-Ab12Cd.txt" << false;
    }
    void onlyThisFilesOwnCopiesAreRemoved()
    {
        QFETCH(QString, neighbour);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("titles.txt"));
        writeFile(path, "旧");
        writeFile(dir.filePath(neighbour), "别人的");
        QCOMPARE(json::writeAtomically(path, "新"), QString());
        QCOMPARE(readFile(path), QByteArray("新"));
        // The neighbour must be gone exactly when its row says removed; the save itself succeeds
        // in every row.
        QCOMPARE(QFileInfo::exists(dir.filePath(neighbour)), !removed);
    }

    // A folder or a link of that shape is never removed, nor what a link points at.
    void foldersAndLinksOfTheShapeStay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("titles.txt"));
        // "Folder" and "Linked" are six letters each, so both names match the pattern in full and
        // only the kind of entry can spare them.
        const QString folder = dir.filePath(QStringLiteral(".titles.txt.hv-save-Folder"));
        const QString link = dir.filePath(QStringLiteral(".titles.txt.hv-save-Linked"));
        const QString pointed = dir.filePath(QStringLiteral("我的.txt"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(pointed, "我的");
        QVERIFY(QFile::link(pointed, link));
        QCOMPARE(json::writeAtomically(path, "新"), QString());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(pointed), QByteArray("我的"));
    }

    // The new file's mode: owner-only when asked, else an older file's mode is kept.
    void theModeOfTheSavedFile_data()
    {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<int>("after");
        QTest::newRow("new file") << -1 << false << 0644;
        QTest::newRow("new owner-only file") << -1 << true << 0600;
        QTest::newRow("older file kept 0640") << 0640 << false << 0640;
        QTest::newRow("older file made owner-only") << 0644 << true << 0600;
    }
    void theModeOfTheSavedFile()
    {
        QFETCH(int, before);
        QFETCH(bool, ownerOnly);
        QFETCH(int, after);
        // The mask is process-wide and decides a new file's mode: 0666 without the bits of 022 is
        // 0644. It is put back before the results are compared, because a failing QCOMPARE returns
        // from the test at once.
        const mode_t mask = ::umask(022);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        if (before >= 0) {
            writeFile(path, "{}");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        const QString error = json::writeAtomically(path, "[]", ownerOnly);
        ::umask(mask);
        QCOMPARE(error, QString());
        QCOMPARE(modeOf(path), after);
    }

    // A link to the file stays a link; what it points at gets the new text.
    void aLinkedFileIsWrittenThroughItsLink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("真实"))));
        const QString real = dir.filePath(QStringLiteral("真实/titles.txt"));
        const QString link = dir.filePath(QStringLiteral("titles.txt"));
        writeFile(real, "旧");
        QVERIFY(QFile::link(real, link));
        QCOMPARE(json::writeAtomically(link, "新"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), QByteArray("新"));
        // Both folders are listed, since a working copy could be left beside the link or beside
        // the real file.
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("titles.txt"), QStringLiteral("真实")}));
        QCOMPARE(entries(dir.filePath(QStringLiteral("真实"))), QStringList{QStringLiteral("titles.txt")});
    }

    // A save that cannot be made says why and leaves nothing beside the file.
    void aFailedSaveLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        // A folder already holds the target name, so the new file cannot take its place. The
        // second save names a parent folder that does not exist, which must be reported and not
        // created.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!json::writeAtomically(path, "[]").isEmpty());
        QVERIFY(!json::writeAtomically(dir.filePath(QStringLiteral("无此文件夹/store.json")), "[]").isEmpty());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("store.json")});
    }
};

QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "tst_atomicwrite.moc"
