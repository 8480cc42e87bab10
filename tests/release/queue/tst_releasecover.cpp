// The release cover of a job: which source wins, the texts for a chosen file that is gone, and the size.

#include "TestSupport.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

// Writes a square, one-colour picture, taking the format from the path's suffix. The folder is
// made first because QImage::save creates none. A failed QVERIFY leaves only this helper, not the
// test that called it.
void image(const QString &path, Qt::GlobalColor colour, int size = 1600)
{
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(picture.save(path));
}

} // namespace

class TestReleaseCover : public QObject
{
    Q_OBJECT

private slots:
    void sourceOrderAndMissingFiles_data()
    {
        QTest::addColumn<QStringList>("present"); // sources that exist: batch, song, picked, manager, folder
        // Only batch, song and manager are acted on here; picked and folder have no setter and are
        // found by lying in the song's folder.
        QTest::addColumn<QStringList>("set");     // sources that are named (a named file may be missing)
        QTest::addColumn<int>("colour");          // Qt::GlobalColor of the winner, or -1 for an error
        QTest::addColumn<QString>("error");

        const QStringList all{"batch", "song", "picked", "manager", "folder"};
        QTest::newRow("the batch's cover first") << all << all << int(Qt::red) << "";
        // The manager's cover is named and exists as well, so green proves that the song's own
        // choice outranks it.
        QTest::newRow("then the song's") << QStringList{"song", "picked", "manager", "folder"} << QStringList{"song", "manager"} << int(Qt::green) << "";
        QTest::newRow("then one picked beside the song") << QStringList{"picked", "manager", "folder"} << QStringList{"manager"} << int(Qt::blue) << "";
        QTest::newRow("then the manager's") << QStringList{"manager", "folder"} << QStringList{"manager"} << int(Qt::yellow) << "";
        QTest::newRow("then the folder's own") << QStringList{"folder"} << QStringList{} << int(Qt::cyan) << "";
        // A named file that is gone ends the search instead of falling through: the song's cover
        // is named and present, yet the batch's text is the result.
        QTest::newRow("batch cover gone") << QStringList{"song", "folder"} << QStringList{"batch", "song"} << -1 << "本批指定封面已不存在，请重新选择封面";
        QTest::newRow("song cover gone") << QStringList{"picked", "folder"} << QStringList{"song"} << -1 << "本首选定封面已不存在";
        QTest::newRow("manager cover gone") << QStringList{"folder"} << QStringList{"manager"} << -1 << "选定的封面已不存在";
        QTest::newRow("nothing at all") << QStringList{} << QStringList{} << -1 << "缺少生成结果的原始封面，请重新同步封面或选择已有图片";
    }

    void sourceOrderAndMissingFiles()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, set);
        QFETCH(int, colour);
        QFETCH(QString, error);

        IsolatedHome home;
        FanqieUploadManager manager;
        const QString songs = home.path() + QStringLiteral("/songs");
        const QString elsewhere = home.path() + QStringLiteral("/chosen");
        // Each source has its own colour, so the colour of the finished cover tells which one was
        // used.
        const QHash<QString, QPair<QString, Qt::GlobalColor>> sources{
            {"batch", {elsewhere + QStringLiteral("/batch.png"), Qt::red}},
            {"song", {elsewhere + QStringLiteral("/song.jpg"), Qt::green}},
            {"picked", {songs + QStringLiteral("/封面自选.jpeg"), Qt::blue}},
            {"manager", {elsewhere + QStringLiteral("/manager.png"), Qt::yellow}},
            {"folder", {songs + QStringLiteral("/cover.png"), Qt::cyan}},
        };
        for (const QString &name : present)
            image(sources[name].first, sources[name].second);
        writeFile(songs + QStringLiteral("/夜空.mp3"), "ID3");
        FanqieUploadJob job;
        job.id = QStringLiteral("job-1");
        job.title = QStringLiteral("夜空");
        job.audioPath = songs + QStringLiteral("/夜空.mp3");
        if (set.contains(u"batch"))
            job.batchCoverPath = sources["batch"].first;
        if (set.contains(u"song"))
            job.originalCoverPath = sources["song"].first;
        if (set.contains(u"manager"))
            manager.setCoverPath(sources["manager"].first);

        QString result, failure;
        // coverURL reports a failure by throwing. Catching the text lets good and failing rows
        // share one comparison, with an empty text standing for success.
        try {
            result = manager.coverURL(job);
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        QCOMPARE(failure, error);
        if (colour < 0)
            return;
        // The finished cover lands beside the audio under one fixed name, whichever source won,
        // and the 1600 pixel source comes out at 1440.
        QCOMPARE(result, songs + QStringLiteral("/封面.jpg"));
        const QImage made(result);
        QCOMPARE(made.size(), QSize(1440, 1440));
        const QColor centre = made.pixelColor(720, 720);
        const QColor expected = QColor(Qt::GlobalColor(colour));
        // JPEG is lossy, so each channel may be off by up to 15: for red, 250,3,2 would pass where
        // an exact comparison fails.
        QVERIFY2(qAbs(centre.red() - expected.red()) < 16 && qAbs(centre.green() - expected.green()) < 16
                     && qAbs(centre.blue() - expected.blue()) < 16,
                 qPrintable(centre.name()));
    }

    // The setting of 2000 applies while the job has no profile; the profile's 3000 then overrides
    // it. The source is 3000 wide, so neither result needs enlarging.
    void sizeFromTheJobsProfileElseTheSetting()
    {
        IsolatedHome home;
        FanqieUploadManager manager;
        manager.setReleaseCoverSize(2000);
        const QString songs = home.path() + QStringLiteral("/songs");
        image(songs + QStringLiteral("/封面.png"), Qt::red, 3000);
        FanqieUploadJob job;
        job.audioPath = songs + QStringLiteral("/夜空.mp3");
        QCOMPARE(QImage(manager.coverURL(job)).size(), QSize(2000, 2000));
        job.releaseProfile = FanqieMusicProfile{{}, {}, {}, {}, 3000};
        // The second call runs in the folder where the first left its 2000 pixel result, so this
        // also shows that an earlier result does not fix the size.
        QCOMPARE(QImage(manager.coverURL(job)).size(), QSize(3000, 3000));
    }
};

QTEST_GUILESS_MAIN(TestReleaseCover)
#include "tst_releasecover.moc"
