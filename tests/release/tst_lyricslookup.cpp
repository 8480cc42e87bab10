/*
 * Checks where FanqieUploadManager::findLyrics looks for a song's lyrics text and how
 * refreshMissingLyrics puts what it finds into stored jobs. init() gives each test and each data
 * row a new fixture with an audio file deep in a folder chain, and the tests then write text files
 * around it. candidates() varies the place, size, encoding and title and calls the lookup
 * directly, while orderAndEmptySourceFolder() settles which file wins. refreshFillsMissingLyrics()
 * goes through a started manager and compares its jobs with the jobs file.
 */
#include "ReleaseFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

class TestLyricsLookup : public QObject
{
    Q_OBJECT
    std::unique_ptr<ReleaseFixture> fx;
    // <home>/a/b/c/d/song/a.mp3: the song folder and four folders above it.
    QString root() const { return fx->home.path() + u"/a"_s; }
    QString song() const { return root() + u"/b/c/d/song"_s; }
    QString audio() const { return song() + u"/a.mp3"_s; }

private slots:
    void init()
    {
        fx = std::make_unique<ReleaseFixture>();
        // The bytes are no real audio; these tests use the file for its path.
        writeFile(audio(), "audio");
    }
    void cleanup() { fx.reset(); }

    void candidates_data()
    {
        QTest::addColumn<QString>("file");    // relative to the song folder
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("found");
        QTest::newRow("lyrics file") << "歌词.txt" << QByteArray("词\n") << "晴天" << false << true;
        QTest::newRow("title beside") << "晴天.txt" << QByteArray("词") << "晴天" << false << true;
        // From a/b/c/d/song, three steps up is a/b and still searched; four steps up is a, which
        // the next row shows to be out of reach.
        QTest::newRow("three folders up") << "../../../晴天.txt" << QByteArray("词") << "晴天" << false << true;
        QTest::newRow("four folders up") << "../../../../晴天.txt" << QByteArray("词") << "晴天" << false << false;
        // Same file as the row above, but root() is passed as the source folder, so the search
        // goes up as far as that folder.
        QTest::newRow("four up through the source folder") << "../../../../晴天.txt" << QByteArray("词") << "晴天" << true << true;
        // The size limit is inclusive: this many bytes is accepted and one more is refused.
        QTest::newRow("exactly 1,000,000 bytes") << "歌词.txt" << QByteArray(1'000'000, 'x') << "晴天" << false << true;
        QTest::newRow("1,000,001 bytes") << "歌词.txt" << QByteArray(1'000'001, 'x') << "晴天" << false << false;
        QTest::newRow("not UTF-8") << "歌词.txt" << QByteArray("\xff\xfe\x41") << "晴天" << false << false;
        QTest::newRow("blank") << "歌词.txt" << QByteArray(" \n\t\n") << "晴天" << false << false;
        QTest::newRow("title climbing out") << "../../../x.txt" << QByteArray("词") << "../../x" << false << false;
        QTest::newRow("title with a folder") << "sub/x.txt" << QByteArray("词") << "sub/x" << false << false;
    }
    void candidates()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(bool, withSource);
        QFETCH(bool, found);
        writeFile(QDir(song()).filePath(file), data);
        const QString source = withSource ? root() : QString();
        const auto text = FanqieUploadManager::findLyrics(title, audio(), source);
        QCOMPARE(text.has_value(), found);
        if (found)
            QCOMPARE(*text, QString::fromUtf8(data)); // untrimmed
    }

    void orderAndEmptySourceFolder()
    {
        // A blank lyrics file does not end the search, so the file named after the title is used.
        // Once the lyrics file has text, it wins over the title file.
        writeFile(song() + u"/歌词.txt"_s, "  \n");
        writeFile(song() + u"/晴天.txt"_s, "标题词");
        QCOMPARE(FanqieUploadManager::findLyrics(u"晴天"_s, audio(), u""_s), u"标题词"_s);
        writeFile(song() + u"/歌词.txt"_s, "歌词文件");
        QCOMPARE(FanqieUploadManager::findLyrics(u"晴天"_s, audio(), u""_s), u"歌词文件"_s);
    }

    // Two jobs lack lyrics, one with blank text and one with none. Only the job marked as
    // incomplete changes state and detail; the one that had passed gets the lyrics and keeps both.
    void refreshFillsMissingLyrics()
    {
        fx->storeAccounts({account(u"A"_s)});
        FanqieUploadJob a = releaseJob(u"A"_s, u"r1"_s, 0, u"资料不全"_s);
        FanqieUploadJob b = releaseJob(u"A"_s, u"r1"_s, 1, u"预检通过"_s);
        FanqieUploadJob kept = releaseJob(u"A"_s, u"r2"_s, 0);
        a.lyrics = u" "_s;
        b.lyrics = QString();
        a.audioPath = b.audioPath = audio(); // kept's audio lies elsewhere
        fx->storeJobs({a, b, kept});
        auto m = fx->start(); // no lyrics file yet: nothing found at start
        QCOMPARE(m->jobStore().find(a.id)->lyrics, u" "_s);

        writeFile(song() + u"/晴天.txt"_s, "词\n");
        QCOMPARE(m->refreshMissingLyrics(), 2);
        QCOMPARE(m->message(), u"已为 2 首待发行歌曲补齐同名歌词"_s);
        QCOMPARE(m->jobStore().find(a.id)->state, u"待上传"_s);
        QCOMPARE(m->jobStore().find(a.id)->detail, u"已找到同名歌词，等待上传"_s);
        QCOMPARE(m->jobStore().find(b.id)->lyrics, u"词\n"_s);
        QCOMPARE(m->jobStore().find(b.id)->state, u"预检通过"_s);
        QCOMPARE(m->jobStore().find(b.id)->detail, u"原说明"_s);
        QCOMPARE(m->jobStore().find(kept.id)->lyrics, u"歌词"_s);
        QCOMPARE(*readFanqieUploadJobsFile(fx->jobsFile()), m->jobs());
        // The text was found under the title's name, and the refresh also leaves it in the song
        // folder as the lyrics file.
        QCOMPARE(readFile(song() + u"/歌词.txt"_s), QByteArray("词\n"));

        // With the jobs file gone, a second refresh that finds nothing to fill would betray any
        // write by bringing the file back.
        QVERIFY(QFile::remove(fx->jobsFile()));
        QCOMPARE(m->refreshMissingLyrics(), 0);
        QCOMPARE(m->message(), u"未找到可自动匹配的歌词文件"_s);
        QVERIFY(!QFileInfo::exists(fx->jobsFile())); // nothing written
    }
};

QTEST_GUILESS_MAIN(TestLyricsLookup)
#include "tst_lyricslookup.moc"
