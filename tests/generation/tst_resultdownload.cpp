#include "ModelFixture.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "generation/AudioCompatibility.h"
#include "generation/ResultDownload.h"
#include "release/model/SongArtifactStore.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using namespace hv;
using namespace hv::test;

// Qt Test runs the private slots as tests, apart from initTestCase, init and cleanup, which it
// calls itself. A slot ending in _data fills the rows for the slot of the same name without that
// ending, so the two must be renamed together. The tests share fx and folder, which init() sets
// anew.
class TestResultDownload : public QObject
{
    Q_OBJECT
    std::unique_ptr<ModelFixture> fx;
    QString folder;

    // Lists hidden files too, so a leftover partial file with a leading dot would also fail a
    // comparison. Sorting makes the result independent of directory order, so expected lists must
    // be written in sorted order.
    QStringList filesIn(const QString &dir) const
    {
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        // Made once up front, outside every test's own time.
        MakerStandin::audioBytes(QStringLiteral("mp3"));
        MakerStandin::audioBytes(QStringLiteral("wav"));
        // The short clip served by the "too short" row; the other calls use the default length.
        MakerStandin::audioBytes(QStringLiteral("mp3"), 3.0);
        MakerStandin::audioBytes(QStringLiteral("m4a"));
    }
    // Runs before each data row as well as before each plain test. The exact file lists and
    // request counts below depend on this fresh start. The model must exist before a test calls
    // it, and the folder has a non-ASCII name, so every saved path exercises one.
    void init()
    {
        fx = std::make_unique<ModelFixture>();
        fx->makeModel();
        folder = fx->home.path() + QStringLiteral("/out/版本2");
        QDir().mkpath(folder);
    }
    // Destroying the fixture also destroys the server object, which drops the signal connections a
    // test made to it; none carries over into the next row.
    void cleanup() { fx.reset(); }

    void safeFilenameCleansTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("separators") << QStringLiteral("a/b:c") << QStringLiteral("a_b_c");
        QTest::newRow("all nine") << QStringLiteral("\\/:*?\"<>|") << QStringLiteral("_________");
        QTest::newRow("slash alone") << QStringLiteral("/") << QStringLiteral("_");
        QTest::newRow("controls and format") << QStringLiteral("a\tb\u200Bc\n") << QStringLiteral("a_b_c_");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("song");
        // Shows the order of the steps: the newline becomes an underscore before blanks are
        // trimmed. Trimming first would remove the newline too and leave nothing, giving "song".
        QTest::newRow("a line break is a control") << QStringLiteral(" \n ") << QStringLiteral("_");
        QTest::newRow("empty") << QString() << QStringLiteral("song");
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("song");
        QTest::newRow("itself") << QStringLiteral(" . ") << QStringLiteral("song");
        // A leading dot would make a hidden folder of the song.
        QTest::newRow("dots then text") << QStringLiteral("..夜") << QStringLiteral("夜");
        QTest::newRow("a hidden name") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
        // Blanks and dots are stripped from the front in any mixture, while a dot at the end
        // stays.
        QTest::newRow("dots between blanks") << QStringLiteral(" . .夜.") << QStringLiteral("夜.");
        QTest::newRow("200 letters") << QString(200, u'a') << QString(120, u'a');
        // One flag is two code points of four UTF-8 bytes each, so 25 flags make exactly 200
        // bytes. The cut must fall between flags, since half a pair would show as a different
        // symbol.
        QTest::newRow("flags stay whole") << QStringLiteral("🇨🇳").repeated(130) << QStringLiteral("🇨🇳").repeated(25);
        // Here the byte limit applies before the 120-letter one: 66 characters of three bytes are
        // 198 bytes, and a 67th would make 201.
        QTest::newRow("long Chinese fits a name") << QStringLiteral("夜").repeated(120) << QStringLiteral("夜").repeated(66);
    }
    void safeFilenameCleansTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(AppModel::safeFilename(title), expected);
        // The limit counts UTF-8 bytes, not characters. The download still appends a version and
        // extension such as _1.portal.mp3 to this name.
        QVERIFY(AppModel::safeFilename(title).toUtf8().size() <= 200);
    }

    void audioIsSavedUnderTheTitleWithoutTheToken()
    {
        const QString url = fx->maker.serveAudio(QStringLiteral("v2.mp3"), QStringLiteral("mp3"));
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("a/b:c"), 2));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        // The name is the cleaned title, an underscore, the version number and the extension:
        // "a/b:c" with version 2 gives a_b_c_2.mp3.
        QCOMPARE(*got.value, folder + QStringLiteral("/a_b_c_2.mp3"));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("a_b_c_2.mp3")});
        const auto sent = fx->maker.received(QStringLiteral("GET /files/v2.mp3"));
        // A failed QCOMPARE returns from the test, so sent[0] below is read only when exactly one
        // request arrived.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("user-agent"), QByteArray("HalvoraMusic/1.5.0"));
        QVERIFY(sent[0].header("authorization").isEmpty());
    }

    void extensionComesFromTheAddressOrTheType_data()
    {
        // The content matches the name each row expects, so the compatibility step keeps the name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("file");
        QTest::newRow("upper case kept") << QStringLiteral("x.MP3") << QByteArray("audio/mpeg") << QStringLiteral("t_1.MP3");
        QTest::newRow("none, audio/wav") << QStringLiteral("x") << QByteArray("audio/wav") << QStringLiteral("t_1.wav");
        QTest::newRow("none, audio/x-wav") << QStringLiteral("x") << QByteArray("audio/x-wav") << QStringLiteral("t_1.mp3");
        QTest::newRow("not a short suffix") << QStringLiteral("x.mp3 ;rm") << QByteArray("audio/wav") << QStringLiteral("t_1.wav");
        QTest::newRow("too long") << QStringLiteral("x.abcdefgh") << QByteArray("audio/mpeg") << QStringLiteral("t_1.mp3");
    }
    void extensionComesFromTheAddressOrTheType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFETCH(QString, file);
        // Derives the content from the expected name: t_1.wav is served wav bytes, while t_1.mp3
        // and t_1.MP3 get mp3 bytes. The audio/x-wav row therefore serves mp3 content.
        const QString format = file.endsWith(u".wav") ? QStringLiteral("wav") : QStringLiteral("mp3");
        const QString url = fx->maker.serveFile(name, MakerStandin::audioBytes(format), type);
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        QCOMPARE(QFileInfo(*got.value).fileName(), file);
        QCOMPARE(QFileInfo(*got.value).absolutePath(), folder);
        QCOMPARE(filesIn(folder), QStringList{file});
    }

    void m4aBehindAnMp3AddressIsConvertedBesideIt()
    {
        const QString url = fx->maker.serveAudio(QStringLiteral("v1.mp3"), QStringLiteral("m4a"));
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("夜色"), 1));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        // The returned path is the converted copy, not the file that was downloaded.
        QCOMPARE(*got.value, folder + QStringLiteral("/夜色_1.portal.mp3"));
        QCOMPARE(AudioCompatibility::extensionFor(*got.value), QStringLiteral("mp3"));
        QVERIFY(*ResultDownload::audioSeconds(*got.value) >= 10.0);
        // The download itself is kept as it came, named by its content; the conversion never wrote onto it.
        QCOMPARE(AudioCompatibility::extensionFor(folder + QStringLiteral("/夜色_1.m4a")), QStringLiteral("m4a"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("夜色_1.m4a"), QStringLiteral("夜色_1.portal.mp3")}));
    }

    // The address's extension says nothing about the content: the version folder gets one audio file,
    // named after what it holds.
    void aForeignExtensionGivesOneFileNamedByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3 behind .sh") << QStringLiteral("v.sh") << QStringLiteral("mp3") << QStringLiteral("t_1.mp3");
        QTest::newRow("wav behind .mp3") << QStringLiteral("v.mp3") << QStringLiteral("wav") << QStringLiteral("t_1.wav");
        QTest::newRow("mp3 behind .WAV") << QStringLiteral("v.WAV") << QStringLiteral("mp3") << QStringLiteral("t_1.mp3");
    }
    void aForeignExtensionGivesOneFileNamedByContent()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QString, file);
        // The neutral type gives no hint of the format, so the address and the content are the two
        // things in conflict. Unlike m4a, a misnamed mp3 or wav ends as a single file with no
        // .portal.mp3 beside it.
        const QString url = fx->maker.serveFile(name, MakerStandin::audioBytes(format), "application/octet-stream");
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        QCOMPARE(*got.value, folder + u'/' + file);
        QCOMPARE(filesIn(folder), QStringList{file});
    }

    void whatIsNotAudioIsRetriedThenGivenUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("html error page") << QStringLiteral("html");
        QTest::newRow("too short") << QStringLiteral("short");
        QTest::newRow("tiny body") << QStringLiteral("tiny");
    }
    void whatIsNotAudioIsRetriedThenGivenUp()
    {
        QFETCH(QString, kind);
        // All three bodies must end in the same error. The last is 1023 bytes of plain x sent as
        // audio/mpeg, so a correct type alone does not get a file accepted.
        const QString url = kind == u"html"    ? fx->maker.serveErrorPage(QStringLiteral("bad.mp3"))
                            : kind == u"short" ? fx->maker.serveAudio(QStringLiteral("bad.mp3"), QStringLiteral("mp3"), 3.0)
                                               : fx->maker.serveFile(QStringLiteral("bad.mp3"), QByteArray(1023, 'x'), "audio/mpeg");
        QList<qint64> at;
        connect(&fx->maker, &StandinServer::requestReceived, this, [&] { at << hv::clock().monotonicMs(); });
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1));
        // Checked first because std::rethrow_exception must not be given a null pointer.
        QVERIFY(got.error);
        QVERIFY_THROWS_EXCEPTION(DownloadAttemptsExhausted, std::rethrow_exception(got.error));
        QCOMPARE(errorOf(got.error), QStringLiteral("音频下载重试两次仍失败：下载文件不完整或无法解析音频时长"));
        QCOMPARE(at.size(), 3);
        // Three requests mean one attempt and two retries, with at least 5000 ms between their
        // starts. Arrivals at 0, 5000 and 10000 would just pass; there is no upper bound.
        QVERIFY(at[1] - at[0] >= 5000 && at[2] - at[1] >= 5000);
        QVERIFY(filesIn(folder).isEmpty()); // neither the rejected file nor a partial one stays
    }

    void aLaterAttemptCanSucceed()
    {
        const QString url = fx->maker.serveAudio(QStringLiteral("v.wav"), QStringLiteral("wav"));
        // The scripted 503 answers the first request, and the retry then gets the wav registered
        // above, hence two requests in total.
        fx->maker.script(QStringLiteral("GET /files/v.wav"), StandinReply::raw("busy", 503, "text/plain"));
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/v.wav")).size(), 2);
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("t_1.wav")});
    }

    void aStalledTransferEndsAtItsLimit()
    {
        const QString url = fx->maker.serveAudio(QStringLiteral("slow.mp3"), QStringLiteral("mp3"));
        StandinReply slow = fx->maker.files.value(QStringLiteral("slow.mp3"));
        slow.delayMs = 400 * 1000; // longer than one attempt may take
        // slow is a copy of the registered reply, so the delay takes effect only once it is put
        // back under the same name.
        fx->maker.files.insert(QStringLiteral("slow.mp3"), slow);
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1));
        QVERIFY(got.error);
        QVERIFY_THROWS_EXCEPTION(DownloadAttemptsExhausted, std::rethrow_exception(got.error));
        // A timeout counts as a failed attempt and is retried like a bad file.
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/slow.mp3")).size(), 3);
        QVERIFY(filesIn(folder).isEmpty());
    }

    void cancellingDuringThePauseEndsTheDownload()
    {
        const QString url = fx->maker.serveErrorPage(QStringLiteral("bad.mp3"));
        const CancelToken token = CancelToken::create();
        // The token is cancelled as soon as the server reports the first request. The lambda's
        // copy shares its state with the token passed to the download.
        connect(&fx->maker, &StandinServer::requestReceived, this, [token] { token.cancel(); });
        const auto got = await(fx->model->downloadAudio(QUrl(url), folder, QStringLiteral("t"), 1, token));
        QVERIFY(got.error);
        // Cancelling must surface as its own error rather than as exhausted attempts, and no
        // second request may follow.
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(got.error));
        QCOMPARE(fx->maker.received(QStringLiteral("GET /files/bad.mp3")).size(), 1);
    }

    void coverAddressMustBeHttp_data()
    {
        // Separates a missing address from an empty one; the absent row's QString() is never
        // passed on.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("address");
        QTest::newRow("absent") << false << QString();
        QTest::newRow("ftp") << true << QStringLiteral("ftp://127.0.0.1/c.jpg");
        QTest::newRow("no scheme") << true << QStringLiteral("c.jpg");
        // The scheme check is case-sensitive, so even this well-formed address is refused.
        QTest::newRow("upper-case scheme") << true << QStringLiteral("HTTPS://x/c.jpg");
    }
    void coverAddressMustBeHttp()
    {
        QFETCH(bool, present);
        QFETCH(QString, address);
        const auto got = await(fx->model->downloadGeneratedCover(present ? std::optional(address) : std::nullopt, folder));
        QCOMPARE(errorOf(got.error), QStringLiteral("生成结果未返回原始封面链接，封面尚未保存"));
        QVERIFY(fx->maker.requests().isEmpty());
    }

    void coverIsSavedOnceWithoutTheToken()
    {
        const QString url = fx->maker.serveCover(QStringLiteral("c.jpg"), QSize(800, 600));
        QVERIFY(!await(fx->model->downloadGeneratedCover(url, folder)).error);
        // The 800 by 600 source is saved as a 1440 by 1440 square, under a fixed name that does
        // not use the song's title.
        QCOMPARE(QImage(folder + QStringLiteral("/封面.jpg")).size(), QSize(1440, 1440));
        QVERIFY(!await(fx->model->downloadGeneratedCover(url, folder)).error);
        const auto sent = fx->maker.received(QStringLiteral("GET /files/c.jpg"));
        QCOMPARE(sent.size(), 1); // the second call found the same cover in place
        QVERIFY(sent[0].header("authorization").isEmpty());
        QVERIFY(sent[0].header("user-agent") != QByteArray("HalvoraMusic/1.5.0"));
    }

    void badCoverAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("404") << QStringLiteral("404");
        QTest::newRow("over 10 MiB") << QStringLiteral("big");
    }
    void badCoverAnswersAreRefused()
    {
        QFETCH(QString, kind);
        const QString url = kind == u"404" ? fx->maker.serveErrorPage(QStringLiteral("c.jpg"))
                                           : fx->maker.serveOversizedCover(QStringLiteral("c.jpg"));
        const auto got = await(fx->model->downloadGeneratedCover(url, folder));
        // An HTTP failure and an oversized body share one message, so callers cannot tell them
        // apart by its text.
        QCOMPARE(errorOf(got.error), QStringLiteral("原始封面下载失败或超过 10MB，请重试"));
        QVERIFY(filesIn(folder).isEmpty());
    }

    void coverOfExactlyTenMiBIsSaved()
    {
        QByteArray body = MakerStandin::coverBytes(QSize(64, 64));
        // Zero bytes pad the small JPEG to exactly maxCoverBytes: a 2000-byte image would get
        // maxCoverBytes - 2000 of them. Decoders stop at the JPEG end marker, so the picture still
        // loads. The limit is inclusive.
        body.append(QByteArray(SongArtifactStore::maxCoverBytes - body.size(), '\0'));
        const QString url = fx->maker.serveFile(QStringLiteral("c.jpg"), body, "image/jpeg");
        const auto got = await(fx->model->downloadGeneratedCover(url, folder));
        QVERIFY2(!got.error, qPrintable(errorOf(got.error)));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/封面.jpg")));
    }
};

// Starts a QCoreApplication without a GUI, which is enough for QImage. The moc include must follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestResultDownload)
#include "tst_resultdownload.moc"
