// The release manager's side of the page bridge over a scripted browser: form data, the stored
// binding proof, the upload page's readiness and the artist check.

#include "UploadFixture.h"
#include "release/browser/ReleaseSite.h"
#include "release/upload/ArtistBindingCheck.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>
#include <sys/stat.h>

using namespace hv;
using namespace hv::test;

namespace {
// Runs the upload manager against a fake page and checks what it returns, what it shows and what
// it leaves on disk. A test sets f.page, which receives the text of a script and gives back the
// page's answer, or nullopt for a script the test does not care about. The manager's asynchronous
// calls are then driven to their end with await, and the outcome holds either a value or an error.
// Scripts are recognised by their text, so rewording one in the manager means changing it here
// too.
const QString prepareCall = QStringLiteral("window.hvUploader.prepare(metadata)");
// Compared as a whole script, while the prepare call is searched for inside a longer one. The same
// text also serves to count how often the proof was read.
const QString proofRead = QStringLiteral("JSON.stringify(window.hvUploader.bindingProof)");
} // namespace

// Each test builds its own UploadFixture, so jobs, page answers and the record of scripts do not
// carry over from one to the next.
class TestUploadForm : public QObject
{
    Q_OBJECT

private slots:
    void formDataFallsBackToTheSettings()
    {
        UploadFixture f;
        f.manager->setArtist(QStringLiteral("默认歌手"));
        f.manager->setLyricist(QStringLiteral("词"));
        f.manager->setComposer(QStringLiteral("曲"));
        f.manager->setProducer(QStringLiteral("制"));
        f.manager->setIsAIWork(true);
        FanqieUploadJob job = f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"));
        // Without a musician ID the form takes the fixture's musician, and the unknown account
        // below yields an empty account name instead of an error.
        job.musicianID.reset();
        job.accountID = QStringLiteral("no-such-account");
        UploadFormData d = f.manager->uploadFormData(job, true);
        QCOMPARE(d.artist, QStringLiteral("默认歌手"));
        QCOMPARE(d.musicianID, UploadFixture::musician);
        QCOMPARE((QStringList{d.lyricist, d.composer, d.producer}), (QStringList{QStringLiteral("词"), QStringLiteral("曲"), QStringLiteral("制")}));
        QCOMPARE(d.additionalSingersJSON, QStringLiteral("[]"));
        QCOMPARE(d.accountName, QString());
        // The flags travel as the strings "true" and "false". toString() on a JSON boolean would
        // give an empty string, so this also fails if the type changes.
        QCOMPARE(d.toJson()[QStringLiteral("isAIWork")].toString(), QStringLiteral("true"));
        QCOMPARE(d.toJson()[QStringLiteral("filesOnly")].toString(), QStringLiteral("true"));

        job.musicianName = QString(); // present though empty: the job's value counts
        // The profile replaces the settings as a whole: its empty third name is kept, and the
        // manager's producer does not fill the gap.
        job.releaseProfile = FanqieMusicProfile{QStringLiteral("甲"), QStringLiteral("乙"), QString(), {}, {}};
        job.additionalSingers = QList<FanqieMusician>{{QStringLiteral("7100000000101"), QStringLiteral("周以南"), {}, {}}};
        // The job's false has to win over the manager's true set above; a plain "or" of the two
        // would fail here.
        job.isAIWork = false;
        d = f.manager->uploadFormData(job, false);
        QCOMPARE(d.artist, QString());
        QCOMPARE((QStringList{d.lyricist, d.composer, d.producer}), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QString()}));
        QCOMPARE(QJsonDocument::fromJson(d.additionalSingersJSON.toUtf8()).array().at(0)[QStringLiteral("name")].toString(), QStringLiteral("周以南"));
        QCOMPARE(d.toJson()[QStringLiteral("isAIWork")].toString(), QStringLiteral("false"));
    }

    void prepareFormStoresWhatTheFieldsHold()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"))});
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(prepareCall))
                return QJsonValue(0);
            // The page hands the proof over as JSON text, not as an object, so the manager has to
            // parse it before storing the ID lists.
            if (script == proofRead)
                return QJsonValue(QStringLiteral("{\"lyricist_id_list\":[\"1\"],\"composer_id_list\":[\"1\"],\"singer_id_list\":[\"7100000000100\"]}"));
            return std::nullopt;
        };
        const FanqieUploadJob job = f.stored(QStringLiteral("job-1"));
        // The second argument asks for files only. The page's 0 comes back as the value, but no
        // names were bound, so the proof is neither read nor stored.
        QCOMPARE(*await(f.manager->prepareForm(job, true)).value, 0);
        QCOMPARE(f.session->count(proofRead), 0);
        QVERIFY(!f.onDisk(QStringLiteral("job-1"))->artistBindingIDs);

        QCOMPARE(*await(f.manager->prepareForm(job, false)).value, 0);
        // onDisk looks at the saved jobs file, which shows that the binding was written out and
        // not just kept in memory.
        QCOMPARE(f.onDisk(QStringLiteral("job-1"))->artistBindingIDs->value(QStringLiteral("singer_id_list")), QStringList{QStringLiteral("7100000000100")});
        QVERIFY(f.manager->chromeConnected());
    }

    void aJobRemovedWhileThePageWorksKeepsNothing()
    {
        UploadFixture f;
        f.seed({f.job(QStringLiteral("job-1"), QStringLiteral("rec-1"), QStringLiteral("夜空"))});
        f.page = [&](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(prepareCall)) {
                // Removes the job from within the page's answer: prepareForm has already started
                // with it, but has not yet reached the step that stores the proof.
                f.store().remove(QStringLiteral("job-1"));
                return QJsonValue(0);
            }
            if (script == proofRead)
                return QJsonValue(QStringLiteral("{}"));
            return std::nullopt;
        };
        // The page itself reports success, so the error has to come from the steps after it; a
        // proof with no job to hold it must not pass as a prepared form.
        const auto outcome = await(f.manager->prepareForm(f.stored(QStringLiteral("job-1")), false));
        QCOMPARE(errorOf(outcome.error), QStringLiteral("无法保存词曲与歌手的实际绑定 ID，请核对表单"));
    }

    void readinessThroughTheManager()
    {
        UploadFixture f;
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            // Answering with a login address stands for a redirect: the manager asked for the
            // upload page but landed elsewhere.
            if (script == u"location.href")
                return QJsonValue(QStringLiteral("https://www.fanqie.test/passport/web/login?next=x"));
            return std::nullopt;
        };
        const auto outcome = await(f.manager->ensureUploadPage());
        QCOMPARE(errorOf(outcome.error), QStringLiteral("番茄登录已过期，请在专属 Chrome 重新登录；队列已保留"));
        QVERIFY(f.manager->chromeLoginRequiredAccounts().contains(UploadFixture::account));
        QCOMPARE(f.session->openedPages, QList<QUrl>{QUrl(UploadFixture::uploadPage)});
        // The address alone settles it. One script ran, so the manager did not go on to probe a
        // page that is not the upload form.
        QCOMPARE(f.session->scripts.size(), 1);

        // Without a handler the fixture's own answers apply, and the same manager recovers from
        // the login error on the next call.
        f.page = nullptr;
        QVERIFY(!await(f.manager->ensureUploadPage()).error);

        Settings settings;
        settings.remove(QStringLiteral("fanqieSiteHost"));
        // The manager is already built, so this holds only if the host is looked up at call time;
        // sync() makes the removal visible to other Settings objects.
        settings.sync();
        const auto unset = await(f.manager->ensureUploadPage());
        QCOMPARE(errorOf(unset.error), ReleaseSite::notConfiguredMessage());
        // Two pages for three calls: the login case opened one, the good case another, and the
        // call without a host stopped before opening anything.
        QCOMPARE(f.session->openedPages.size(), 2);
    }

    void artistCheckBesideTheJobsFile()
    {
        UploadFixture f;
        f.seed({});
        f.page = [](const QString &script) -> std::optional<QJsonValue> {
            if (script.contains(QStringLiteral("JSON.stringify(snapshot)")))
                return QJsonValue(QStringLiteral("{\"names\":[]}"));
            return std::nullopt;
        };
        const QString path = QFileInfo(FanqieUploadManager::jobsURL()).absolutePath() + u'/' + artistcheck::fileName;
        // While other work is running, the check must leave both the status text and the result
        // file alone.
        f.manager->setIsWorking(true);
        f.manager->setMessage(QStringLiteral("原状态"));
        f.manager->inspectArtistBindings();
        // Moves past the next deadline and lets pending events finish, so that a delayed check
        // would have shown itself; without this the two negative checks below could pass too
        // early.
        f.clock.advancePastNextDeadline();
        QVERIFY(settle());
        QCOMPARE(f.manager->message(), QStringLiteral("原状态"));
        QVERIFY(!QFile::exists(path));

        f.manager->setIsWorking(false);
        f.manager->inspectArtistBindings();
        // The check runs asynchronously, so the message is polled for. The file is read straight
        // afterwards without waiting, which requires it to be written before this message appears.
        QTRY_COMPARE(f.manager->message(), QStringLiteral("艺人选择状态已核对；词曲需为本人署名标签，歌手需绑定指定 ID。"));
        QCOMPARE(readFile(path), QByteArray("{\"names\":[]}"));
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits from st_mode. What remains must be 0600: read and
        // write for the owner, nothing for group or others.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }
};

QTEST_GUILESS_MAIN(TestUploadForm)
#include "tst_uploadform.moc"
