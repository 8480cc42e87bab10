/*
 * Pins how upload jobs are read from and written to their JSON file. Two ways of reading are
 * compared: one works straight on the bytes and gives up on anything outside a plain form, the
 * other goes through Qt's JSON document and is the yardstick for both. One bad job refuses the
 * whole list, so a file loads completely or not at all. Input is mostly made by replacing text in
 * a small job that holds just the required fields. The last case works on files, where a missing
 * one, a broken one and an unreadable path have to be told apart.
 */
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "release/model/FanqieJobFields.h"
#include "release/model/FanqieUploadJob.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {
// Gives the JSON text of one job with its eight required fields. drop removes the field whose text
// starts with that quoted key; the closing quote is part of the match, so a longer key with the
// same beginning stays. extra goes in last, as raw JSON that is not checked, which lets a case add
// a wrongly typed key or one that is already there. There are no spaces around colons and commas,
// and the replacements in the cases rely on that.
QByteArray job(const QString &extra = {}, const QString &drop = {})
{
    QStringList fields{QStringLiteral(R"("id":"acc-rec-0")"),       QStringLiteral(R"("recordID":"rec")"),
                       QStringLiteral(R"("version":0)"),            QStringLiteral(R"("title":"晴天")"),
                       QStringLiteral(R"("audioPath":"/m/a.mp3")"), QStringLiteral(R"("lyrics":"")"),
                       QStringLiteral(R"("state":"待上传")"),       QStringLiteral(R"("detail":"")")};
    if (!drop.isEmpty())
        fields.removeIf([&](const QString &f) { return f.startsWith(u'"' + drop + u'"'); });
    if (!extra.isEmpty())
        fields << extra;
    return (u'{' + fields.join(u',') + u'}').toUtf8();
}
// The jobs as the document's reader gives them; nullopt where it refuses the file.
std::optional<FanqieUploadJobList> viaDocument(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    FanqieUploadJobList jobs;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            return std::nullopt;
        try {
            jobs.append(FanqieUploadJob::fromJson(v.toObject()));
        } catch (const json::DecodeError &) {
            // Jobs read so far are dropped as well, in line with the rule that one bad job refuses
            // the file.
            return std::nullopt;
        }
    }
    return jobs;
}
} // namespace

class TestFanqieUploadJob : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup() { home.reset(); }

    void releasedByMarkOrState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("released");
        // Here the mark alone makes the job released, as its state is still a waiting one. The
        // rows with an empty mark are decided by the state.
        QTest::newRow("marked while waiting") << "待上传" << "已发行" << true;
        QTest::newRow("submitted") << "已提交" << "" << true;
        QTest::newRow("in review") << "审核中" << "" << true;
        QTest::newRow("published") << "已上架" << "" << true;
        QTest::newRow("rejected") << "未通过" << "" << false;
        QTest::newRow("taken down") << "已下架" << "" << false;
        QTest::newRow("failed mark") << "待上传" << "发行失败" << false;
        QTest::newRow("cancelled") << "已取消" << "" << false;
    }
    void releasedByMarkOrState()
    {
        QFETCH(QString, state);
        QFETCH(QString, mark);
        QFETCH(bool, released);
        FanqieUploadJob j;
        j.state = state;
        // An empty column stands for no mark, so the optional stays unset instead of holding an
        // empty text.
        if (!mark.isEmpty())
            j.releaseMark = mark;
        QCOMPARE(j.isReleased(), released);
    }

    void decodingReadsRequiredAndIgnoresTheRest()
    {
        // The first job carries a null mark, an optional key and an unknown one holding an array;
        // the second has a real mark, so null and text are told apart within one list.
        const QByteArray data = '[' + job(QStringLiteral(R"("releaseMark":null,"accountID":"acc","unknown":[1])")) + ','
                                + job(QStringLiteral(R"("releaseMark":"已发行")")) + ']';
        const FanqieUploadJobList jobs = decodeFanqieUploadJobs(data);
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[0].recordID, QStringLiteral("rec"));
        QCOMPARE(jobs[0].state, QStringLiteral("待上传"));
        QCOMPARE(jobs[0].title, QStringLiteral("晴天"));
        QVERIFY(!jobs[0].releaseMark);
        QCOMPARE(jobs[1].releaseMark, QStringLiteral("已发行"));
    }

    // The file is read from its bytes; texts, numbers and spacing in every form JSON allows read as
    // they stand, and values of unknown keys are passed over whatever they hold.
    void jsonFormsReadAsTheyStand_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("version");
        // Builds a list of one job with the title and version given as raw JSON. The title is
        // dropped first, then the closing brace is cut off so that the title and any extra keys
        // can be appended; with("x" in quotes, "2") ends in ,"title":"x"}]. The title therefore
        // comes after the other required keys, which also shows that key order does not matter.
        const auto with = [](const char *title, const char *version, const char *extra = nullptr) {
            QByteArray j = job({}, QStringLiteral("title")).replace(R"("version":0)", QByteArray(R"("version":)") + version);
            j.chop(1);
            return '[' + j + R"(,"title":)" + title + (extra ? QByteArray(",") + extra : QByteArray()) + "}]";
        };
        QTest::newRow("plain") << with(R"("晴天")", "3") << u"晴天"_s << qint64(3);
        QTest::newRow("escapes") << with(R"("a\"b\\c\/d\n\t\u4e2d\ud83c\udfb5")", "0") << u"a\"b\\c/d\n\t中🎵"_s << qint64(0);
        // 1.0e1 is written with a fraction and an exponent but its value is the whole number 10,
        // so it is a valid version.
        QTest::newRow("number forms") << with(R"("x")", "1.0e1") << u"x"_s << qint64(10);
        QTest::newRow("negative zero") << with(R"("x")", "-0") << u"x"_s << qint64(0);
        // The nested array and object under "u" have to be skipped to their matching ends, or "v"
        // and the end of the job would be misread.
        QTest::newRow("unknown values") << with(R"("x")", "2", R"("u":{"a":[1,-2.5e-3,{"b":null}],"c":"\u00e9"},"v":true)")
                                        << u"x"_s << qint64(2);
        // Replacing each comma and colon is harmless only because no value in the default job
        // contains one.
        QTest::newRow("spacing") << QByteArray(" [\n\t" + job().replace(",", " ,\r\n ").replace(":", " : ") + " ] \n")
                                 << u"晴天"_s << qint64(0);
        // QString() compares equal to an empty text, so this row does not tell a null string from
        // an empty one.
        QTest::newRow("empty text") << with(R"("")", "0") << QString() << qint64(0);
    }
    void jsonFormsReadAsTheyStand()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(qint64, version);
        const FanqieUploadJobList jobs = decodeFanqieUploadJobs(data);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].title, title);
        QCOMPARE(jobs[0].version, version);
        QCOMPARE(jobs[0].recordID, u"rec"_s);
    }

    void oneBadJobFailsTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The good job comes first: having read one job does not save the list.
        QTest::newRow("no detail") << QByteArray('[' + job() + ',' + job({}, QStringLiteral("detail")) + ']');
        QTest::newRow("no recordID") << QByteArray('[' + job({}, QStringLiteral("recordID")) + ']');
        // The job text has a single closing brace, so the replacement appends the version once,
        // this time as a text.
        QTest::newRow("version as text") << QByteArray('[' + job({}, QStringLiteral("version")).replace("}", R"(,"version":"0"})") + ']');
        QTest::newRow("mark of wrong type") << QByteArray('[' + job(QStringLiteral(R"("releaseMark":1)")) + ']');
        QTest::newRow("not an array") << job();
        QTest::newRow("not JSON") << QByteArray("[{");
        QTest::newRow("not an object") << QByteArray("[1]");
        // The bytes FF and FE occur nowhere in valid UTF-8.
        QTest::newRow("text not UTF-8") << QByteArray('[' + job().replace("晴天", "\xff\xfe") + ']');
        // The list itself is complete and valid; what follows it still refuses the file.
        QTest::newRow("more after the list") << QByteArray('[' + job() + "] x");
        // 0.5 has no whole value. Rounding it would load a version the file does not hold.
        QTest::newRow("version with a fraction") << QByteArray('[' + job().replace(R"("version":0)", R"("version":0.5)") + ']');
    }
    void oneBadJobFailsTheWholeFile()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeFanqieUploadJobs(data));
    }

    // The byte reader reads only the plain form and leaves the rest to the document's reader; what it
    // reads must be what the document's reader gives, field for field.
    void byteReaderAgreesWithTheDocument_data()
    {
        QTest::addColumn<QByteArray>("text");    // a JSON text as it stands in the file, quotes included
        QTest::addColumn<QByteArray>("version"); // a JSON number
        QTest::addColumn<bool>("plain");         // the byte reader reads it itself
        const QByteArray bom = "\xEF\xBB\xBF";
        const auto row = [](const char *name, const QByteArray &text, const QByteArray &version, bool plain) {
            QTest::newRow(name) << text << version << plain;
        };
        row("plain", R"("晴天 a")", "0", true);
        row("four-byte character", "\"\xF0\x9F\x8E\xB5\"", "0", true);
        // Decoders may take U+FEFF at the start of their input for a byte order mark and drop it.
        // A text that is decoded in pieces around its escapes has several such starts, so these
        // rows put the character at the opening, after an escape, doubled, at the end and between
        // two escapes.
        row("U+FEFF opening a plain text", '"' + bom + "a\"", "0", true);
        row("U+FEFF opening a text with an escape later", '"' + bom + "a\\nb\"", "0", true);
        row("U+FEFF after an escape", "\"a\\n" + bom + "b\"", "0", true);
        row("U+FEFF twice after an escape", "\"a\\n" + bom + bom + "b\"", "0", true);
        row("U+FEFF ending a text after an escape", "\"a\\n" + bom + '"', "0", true);
        row("U+FEFF between escapes", "\"\\t" + bom + "\\t\"", "0", true);
        row("U+FEFF escaped", R"("\ufeffa")", "0", true);
        row("U+FEFF escaped, then raw", "\"\\ufeff" + bom + "a\"", "0", true);
        row("every short escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "0", true); // not raw: moc misreads it
        row("escape in upper case", R"("\u00E9\u4E2D")", "0", true);
        row("surrogate pair", R"("\ud83c\udfb5")", "0", true);
        // Half a surrogate pair is no character. The byte reader declines it and leaves the
        // outcome to the document's reader, as it does for the nul and noncharacter rows that
        // follow.
        row("lone high half", R"("a\ud83c")", "0", false);
        row("lone low half", R"("\udfb5a")", "0", false);
        row("high half before a letter", R"("\ud83c\u0041")", "0", false);
        row("nul escaped", R"("\u0000")", "0", false);
        row("noncharacter escaped", R"("\ufdd0")", "0", false);
        row("U+FFFF escaped", R"("\uffff")", "0", false);
        row("noncharacter raw", "\"\xEF\xB7\x90\"", "0", false);
        row("U+FFFE raw", "\"\xEF\xBF\xBE\"", "0", false);
        // C0 AF is a two-byte spelling of "/", which UTF-8 allows in one byte only.
        row("overlong form", "\"\xC0\xAF\"", "0", false);
        row("unknown escape", R"("\x41")", "0", false);
        row("raw line break", "\"a\nb\"", "0", false);
        // What counts is the value, not the spelling: 1e1 and 1E+1 are 10, 100e-2 is 1 and 2.0 is
        // 2, all whole numbers.
        row("exponent", R"("x")", "1e1", true);
        row("exponent with a sign", R"("x")", "1E+1", true);
        row("negative exponent", R"("x")", "100e-2", true);
        row("fraction of zero", R"("x")", "2.0", true);
        row("negative zero", R"("x")", "-0", true);
        row("a fraction", R"("x")", "0.5", false);
        // This is 2^53 + 1, the first whole number a double cannot hold; converting it would give
        // 9007199254740992.
        row("past the exact doubles", R"("x")", "9007199254740993", false);
        row("largest 64-bit", R"("x")", "9223372036854775807", false);
        row("past 64 bits", R"("x")", "18446744073709551616", false);
        // The exponent is beyond the range of a double, which ends near 1.8e308.
        row("too large for a double", R"("x")", "1e400", false);
        row("leading zero", R"("x")", "01", false);
    }
    void byteReaderAgreesWithTheDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, version);
        QFETCH(bool, plain);
        QByteArray j = job();
        // The searched text has to match what job() writes to the letter. If it did not, replace
        // would change nothing and the row would silently test the default job.
        j.replace(R"("title":"晴天")", "\"title\":" + text);
        j.replace(R"("lyrics":"")", "\"lyrics\":" + text);
        j.replace(R"("version":0)", "\"version\":" + version);
        // The unchanged second job shows that reading carries on correctly after the special text
        // or number.
        const QByteArray data = '[' + j + ',' + job() + ']';
        const std::optional<FanqieUploadJobList> bytes = jobfields::readJobsFromBytes(data);
        const std::optional<FanqieUploadJobList> document = viaDocument(data);
        // Declining is checked as well as reading: a byte reader that starts to accept more forms
        // fails here, even if its values happen to agree.
        QCOMPARE(bytes.has_value(), plain);
        if (bytes) {
            // The byte reader may never accept a file that the document's reader refuses.
            QVERIFY(document);
            QCOMPARE(bytes->size(), document->size());
            for (qsizetype i = 0; i < bytes->size(); ++i) {
                QCOMPARE(bytes->at(i).title, document->at(i).title);
                QCOMPARE(bytes->at(i).lyrics, document->at(i).lyrics);
                QCOMPARE(bytes->at(i).version, document->at(i).version);
                // The whole job is compared last, so a difference in title, lyrics or version is
                // reported under its own line first.
                QCOMPARE(bytes->at(i), document->at(i));
            }
        }
        // Whichever reader reads it, the loaded jobs are the document's.
        if (document)
            QCOMPARE(decodeFanqieUploadJobs(data), *document);
        else
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeFanqieUploadJobs(data));
    }

    void keyTwiceIsTheDocumentsToRead()
    {
        // The extra field is a second title, behind the first. The byte reader has to give the
        // file up; which title wins is left to Qt, and the case does not spell it out.
        QByteArray j = job(QStringLiteral(R"("title":"第二")"));
        const QByteArray data = '[' + j + ']';
        QVERIFY(!jobfields::readJobsFromBytes(data));
        QCOMPARE(decodeFanqieUploadJobs(data), *viaDocument(data));
    }

    void requiredOnlyJobWritesExactlyItsEightKeys()
    {
        const FanqieUploadJob j = decodeFanqieUploadJobs('[' + job() + ']').first();
        QStringList keys = j.toJson().keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"audioPath", "detail", "id", "lyrics", "recordID", "state", "title", "version"}));
        // Searching the bytes for "null" works because none of this job's texts contains that
        // word. Unset optionals have to leave their key out entirely.
        QVERIFY(!encodeFanqieUploadJobs({j}).contains("null"));
    }

    void fullJobRoundTripsEqual()
    {
        // Gives a value to forty fields, so a field lost in encoding or decoding breaks either the
        // equality or the key count at the end. A field added to the job should be set here and
        // the count raised.
        FanqieUploadJob j;
        j.id = u"acc-rec-1"_s;
        j.accountID = u"acc"_s;
        // The avatar is left absent inside a list element, so nested optionals are covered too.
        j.additionalSingers = QList<FanqieMusician>{{u"1234567890"_s, u"合唱"_s, u"https://x/1"_s, std::nullopt}};
        j.recordID = u"rec"_s;
        j.version = 1;
        j.title = u"晴天（DJ版）"_s;
        j.audioPath = u"/m/晴天/a.mp3"_s;
        j.lyrics = u"  第一行\n"_s;
        j.musicianName = u"歌手"_s;
        j.musicianID = u"9876543210"_s;
        j.state = u"预检通过"_s;
        j.detail = u"ok"_s;
        j.releaseProfile = FanqieMusicProfile{u"词"_s, u"曲"_s, u""_s, u"/c.jpg"_s, 2000};
        j.preparedCoverPath = u"/m/封面.jpg"_s;
        // Set to false, which is not the same as unset: the key has to be written, or the count of
        // 40 falls short.
        j.automaticUploadPaused = false;
        j.scheduledUpload = true;
        j.automaticRetryAfter = QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC);
        j.automaticRetryAttempts = 2;
        j.materialSubmissionStarted = false;
        j.uploadBatchID = u"batch"_s;
        j.batchCoverPath = u"/b.jpg"_s;
        j.originalCoverPath = u"/o.jpg"_s;
        j.audioSHA256 = QString(64, u'a');
        j.officialWorkID = u"7000000000001"_s;
        j.statusSource = u"手动核对"_s;
        j.statusCheckedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        j.createdAt = QDateTime::fromMSecsSinceEpoch(978307200500, Qt::UTC);
        // Lies before 2001, so it is stored as a negative number: 900000000.001 - 978307200 =
        // -78307199.999 seconds. The odd millisecond has to survive the trip through a double.
        j.submittedAt = QDateTime::fromMSecsSinceEpoch(900000000001, Qt::UTC); // before the reference date
        j.preflightIssues = QStringList{u"缺少歌词"_s};
        j.artistBindingIDs = QMap<QString, QStringList>{{u"singer"_s, {u"1"_s, u"2"_s}}};
        j.useAccountSelf = true;
        j.authorizationMode = u"nonexclusive"_s;
        j.signingIdentity = u"company"_s;
        j.signingCompany = u"公司"_s;
        j.baseTitle = u"晴天"_s;
        j.namingSuffix = u"DJ版"_s;
        j.isAIWork = true;
        j.releaseMark = u"发行失败"_s;
        j.releaseMarkedAt = QDateTime::fromMSecsSinceEpoch(1767225600999, Qt::UTC);
        j.fastReleaseMode = false;

        const QByteArray data = encodeFanqieUploadJobs({j});
        QCOMPARE(decodeFanqieUploadJobs(data).first(), j);
        // Dates are seconds since 2001-01-01 UTC, with the fraction.
        const QJsonObject o = j.toJson();
        // 978307200 is the Unix time of 2001-01-01 UTC, and createdAt lies 500 ms after it, which
        // gives 0.5.
        QCOMPARE(o.value(u"createdAt"_s).toDouble(), 0.5);
        // Comes to 788918400.123. QCOMPARE allows doubles a tiny relative difference, so the
        // subtraction need not match to the last bit.
        QCOMPARE(o.value(u"automaticRetryAfter"_s).toDouble(), 1767225600.123 - 978307200.0);
        QCOMPARE(o.size(), 40);
    }

    // A text may open with U+FEFF, or hold one after a line break; both survive a save and a load.
    void byteOrderMarksSurviveASaveAndALoad()
    {
        const QString bom(QChar(0xFEFF));
        FanqieUploadJob j = decodeFanqieUploadJobs('[' + job() + ']').first();
        j.title = bom + u"晴天"_s;
        j.lyrics = bom + u"第一行\n"_s + bom + u"第二行"_s;
        // A text made up of the mark alone would turn empty if a reader dropped it.
        j.detail = bom;
        const QByteArray data = encodeFanqieUploadJobs({j});
        // The marks must not stand in the file as raw bytes. Written as escapes, they cannot be
        // taken for a byte order mark by whoever reads it.
        QVERIFY(!data.contains("\xEF\xBB\xBF"));
        QCOMPARE(decodeFanqieUploadJobs(data).first(), j);
        // Reads the same bytes with Qt's parser alone, so the result does not depend on the job
        // decoder undoing its own encoding.
        const QJsonArray read = QJsonDocument::fromJson(data).array();
        QCOMPARE(read.first()[u"title"_s].toString(), j.title);
        QCOMPARE(read.first()[u"lyrics"_s].toString(), j.lyrics);
    }

    void fileReaderTellsMissingFromUnreadable()
    {
        const QString path = QDir(home->path()).filePath(QStringLiteral("fanqie-upload-jobs.json"));
        // A file that does not exist gives an empty optional and throws nothing.
        QVERIFY(!readFanqieUploadJobsFile(path));

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[]");
        f.close();
        // An empty array gives a list with no jobs, which differs from the empty optional of a
        // missing file.
        QCOMPARE(readFanqieUploadJobsFile(path)->size(), 0);

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write('[' + job({}, QStringLiteral("detail")) + ']');
        f.close();
        // Caught by hand because the message matters: it has to name the file and the key that is
        // missing. If nothing is thrown, QFAIL ends the test.
        try {
            readFanqieUploadJobsFile(path);
            QFAIL("a job without detail was accepted");
        } catch (const PelloAppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("发行任务文件无法解析：") + path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("detail")), qPrintable(e.message()));
        }

        QVERIFY(QFile::remove(path));
        // A folder now stands at the file's path. It exists but cannot be read as a file, so it
        // has to raise an error and not pass for a missing file.
        QVERIFY(QDir().mkpath(path));
        QVERIFY_THROWS_EXCEPTION(PelloAppError, readFanqieUploadJobsFile(path));
    }
};

QTEST_GUILESS_MAIN(TestFanqieUploadJob)
#include "tst_fanqieuploadjob.moc"
