// Outside text on the release road in real headless Chromium against the creator-site stand-in: a
// song title, a musician's name, a signing company and file names holding quotes, a backslash,
// "</script>" and an emoji (the file names a line break too, and "<script>" for want of a "/") reach
// the site exactly as typed, and the batch is still signed once. A script built by pasting text between quotes would break on them.

#include "StandinManagerFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {

const QString hostile = QStringLiteral("夜\"空' \\ </script> 😀");
// A site title, name or company is one line of text; a file name may hold a line break, but no "/".
const QString hostileFile = QStringLiteral("歌\"曲'\\\n<script>😀");

} // namespace

class TestHostileText : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextReachesTheSiteAsTyped()
    {
        StandinManagerFixture f;
        const QString musician = StandinManagerFixture::musician;
        const QString singer = QStringLiteral("歌手") + hostile;
        const QString company = QStringLiteral("公司") + hostile;
        f.site.setScenario({{QStringLiteral("esign"), false},
                            {QStringLiteral("artists"), QJsonArray{QJsonObject{{QStringLiteral("id"), musician},
                                                                               {QStringLiteral("name"), singer}}}},
                            {QStringLiteral("companies"), QJsonArray{company}}});

        // The song's files under the hostile names, attached as the real road attaches them.
        FanqieUploadManager *m = nullptr;
        QStringList attached;
        FanqieUploadManager::Factories factories;
        factories.songMaterials = [&](FanqieUploadJob job, bool) -> QCoro::Task<> {
            const int row = co_await m->prepareForm(job, true);
            const QString folder = QFileInfo(job.audioPath).absolutePath();
            const QList<QPair<QString, QString>> files{{QStringLiteral("audio"), QStringLiteral(".mp3")},
                                                       {QStringLiteral("lyric"), QStringLiteral(".txt")},
                                                       {QStringLiteral("cover"), QStringLiteral(".jpg")}};
            for (const auto &[kind, suffix] : files) {
                const QString source = kind == u"audio" ? job.audioPath
                                     : kind == u"cover" ? folder + QStringLiteral("/封面.jpg") : QString();
                const QString path = QDir(folder).filePath(hostileFile + suffix);
                if (source.isEmpty())
                    writeFile(path, job.lyrics.toUtf8());
                else
                    QFile::copy(source, path);
                attached << hostileFile + suffix;
                co_await m->attachFile(path, kind, row, std::nullopt, true);
            }
            co_await m->prepareForm(job, false);
        };
        m = &f.start(factories);
        m->setArtist(singer);
        m->setMusicianCandidates({FanqieMusician{musician, singer, {}, {}}});
        FanqieUploadJobList jobs = f.songs({QStringLiteral("夜空")});
        jobs[0].title = QStringLiteral("标题") + hostile;
        jobs[0].musicianName = singer;
        jobs[0].signingIdentity = QStringLiteral("company");
        jobs[0].signingCompany = company;
        f.seed(jobs);

        m->startBatchUpload(std::nullopt, std::nullopt);
        QVERIFY2(m->isWorking(), qPrintable(m->message()));
        QTRY_VERIFY_WITH_TIMEOUT(!m->isWorking(), 240000);
        f.track();
        QVERIFY2(f.stored(jobs[0].id).state == u"已提交", qPrintable(f.stored(jobs[0].id).detail + QStringLiteral(" / ") + m->message()));

        const QJsonObject row = f.site.row(0);
        QCOMPARE(row[QStringLiteral("title")].toString(), jobs[0].title);
        QStringList names;
        for (const char *kind : {"audio", "lyric", "cover"})
            names << row[QStringLiteral("files")][QString::fromLatin1(kind)][QStringLiteral("name")].toString();
        QCOMPARE(names, attached);
        QStringList ticked;
        for (const QJsonValue &e : f.site.events(QStringLiteral("singer-tick")))
            ticked << e[QStringLiteral("name")].toString();
        QVERIFY2(ticked.contains(singer), qPrintable(ticked.join(u'|')));
        const QJsonArray signs = f.site.events(QStringLiteral("sign"));
        QCOMPARE(signs.size(), 1);
        QCOMPARE(signs[0][QStringLiteral("identity")].toString(), QStringLiteral("company"));
        QCOMPARE(signs[0][QStringLiteral("company")].toString(), company);
    }
};

QTEST_GUILESS_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
