/*
 * Checks how AudioCompatibility recognises audio by its bytes and prepares a playable file beside
 * the source. Non-M4A audio gets a name with the right extension, while M4A goes through a
 * converter to WAV and an encoder to MP3. The success tests run the programs found by default;
 * failure tests put shell scripts in their place through the settings ffmpegPath and lamePath.
 * Time limits are reached by moving a manual clock, not by waiting. After each conversion the
 * songs folder is listed, so that leftover working files are noticed and the original is shown to
 * be intact.
 */
#include "TestClock.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "generation/AudioCompatibility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <taglib/mpegfile.h>

using namespace hv;
using namespace hv::test;

namespace {
const QString unrecognised = QStringLiteral("音频内容无法识别，请重新同步；已保留原文件");

// Hidden files are included so that a leftover working file cannot go unnoticed. The list is
// sorted by name, so expected lists must be in that order.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The file is closed before it is used, which flushes the body; Linux can also refuse to execute a
// file still open for writing. The owner's execute bit is needed to start it as a program.
QString writeScript(const QString &folder, const QString &name, const QString &body)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body.toUtf8() + '\n');
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}
} // namespace

class TestAudioCompatibility : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // The scripts and their marker files live outside songs, so they don't appear in the listings
    // of that folder.
    std::unique_ptr<QTemporaryDir> tools;
    QString songs;
    std::unique_ptr<TestClock> clock;

    // Translates a name from the data table into a program path. "real" gives an empty string,
    // which callers take as "leave the setting alone"; an unknown name is returned as the path
    // itself.
    QString tool(const QString &name)
    {
        // The loop "for a; do out=$a; done" leaves the last argument, the output path, in out.
        // hang first creates a marker named after itself, then uses exec so that the sleep
        // replaces the shell and ending the process leaves no child behind. tiny writes 3 + 1021 =
        // 1024 bytes, and garbage 4000 bytes of x.
        static const QMap<QString, QString> bodies{
            {"fail", "exit 3"},
            {"hang", ": > \"$0.started\"\nexec sleep 30"},
            {"tiny", "for a; do out=$a; done\nprintf ID3 > \"$out\"\nhead -c 1021 /dev/zero >> \"$out\""},
            {"garbage", "for a; do out=$a; done\nhead -c 4000 /dev/zero | tr '\\0' x > \"$out\""},
        };
        if (name == u"real")
            return {};
        if (!bodies.contains(name))
            return name; // a path as given
        return writeScript(tools->path(), name, bodies.value(name));
    }

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        clock = std::make_unique<TestClock>(TestClock::Advance::manual);
        tools = std::make_unique<QTemporaryDir>();
        songs = home->path() + QStringLiteral("/songs");
        QDir().mkpath(songs);
    }
    void cleanup()
    {
        clock.reset();
        tools.reset();
        // The home goes last, since the songs folder lies inside it.
        home.reset();
    }

    void extensionFromContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // empty: not recognised
        QTest::newRow("empty") << QByteArray() << "";
        // Lengths are passed where the bytes contain zeros, because QByteArray would otherwise
        // stop at the first one. Here 4 + 4 + 3 = 11 bytes are enough: RIFF decides, even with
        // WAVE cut short.
        QTest::newRow("short RIFF") << QByteArray("RIFF\0\0\0\0WAV", 11) << "wav";
        // The mark ftyp sits at offset 4 and is followed by a four-byte brand, 12 bytes in total;
        // the next row has 11 and is not recognised. The literal is split because f is a hex
        // digit.
        QTest::newRow("ftyp, any brand") << QByteArray("\0\0\0\x20" "ftypzzzz", 12) << "m4a";
        QTest::newRow("ftyp needs 12 bytes") << QByteArray("\0\0\0\x20" "ftypzzz", 11) << "";
        // Both marks are present, RIFF at offset 0 and ftyp at offset 4, so this row fixes the
        // order of the checks.
        QTest::newRow("ftyp wins over RIFF") << QByteArray("RIFFftypM4A \0\0\0\0", 16) << "m4a";
        QTest::newRow("flac") << QByteArray("fLaC\0\0\0\x22", 8) << "flac";
        QTest::newRow("id3") << QByteArray("ID3\x04") << "mp3";
        QTest::newRow("frame sync FF FB") << QByteArray("\xFF\xFB\x90\x00", 4) << "mp3";
        // A frame sync is eleven set bits: FF and the top three bits of the next byte. E0 is 1110
        // 0000 and passes; D0 below is 1101 0000 and does not.
        QTest::newRow("frame sync FF E0") << QByteArray("\xFF\xE0", 2) << "mp3";
        QTest::newRow("FF D0") << QByteArray("\xFF\xD0\x00\x00", 4) << "";
        QTest::newRow("lone FF") << QByteArray("\xFF", 1) << "";
        QTest::newRow("text") << QByteArray("hello, this is not audio") << "";
    }
    void extensionFromContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // The name says mp3 for each row, so a result that followed the name instead of the bytes
        // would fail the other rows.
        const QString path = songs + QStringLiteral("/probe.mp3");
        writeFile(path, bytes);
        try {
            QCOMPARE(AudioCompatibility::extensionFor(path), expected);
            // Reached when no exception came. An empty result would pass the comparison above, so
            // this line insists that unrecognised content throws.
            QVERIFY(!expected.isEmpty());
        } catch (const PelloAppError &e) {
            QVERIFY2(expected.isEmpty(), qPrintable(e.message()));
            QCOMPARE(e.message(), unrecognised);
        }
    }

    void unreadableFileIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(PelloAppError, AudioCompatibility::extensionFor(songs + QStringLiteral("/missing.mp3")));
        // The same failure arrives differently here: extensionFor throws at the caller, while
        // prepare hands the error over in its outcome.
        const auto outcome = await(AudioCompatibility::prepare(songs + QStringLiteral("/missing.mp3")));
        QVERIFY(outcome.error);
    }

    void nonM4aGetsANameThatMatches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The extension is compared without regard to case, so song.MP3 is already right and comes
        // back unchanged.
        QTest::newRow("mp3 named in capitals") << "song.MP3" << QByteArray("ID3\x04\0\0") << "song.MP3";
        QTest::newRow("wav named mp3") << "song.mp3" << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "song.wav";
        QTest::newRow("flac without extension") << "song" << QByteArray("fLaC\0\0\0\x22", 8) << "song.flac";
        // Just the last suffix is replaced: a.b.wav becomes a.b.mp3, not a.mp3.
        QTest::newRow("mp3 named wav, dots in the title") << "a.b.wav" << QByteArray("\xFF\xFB\x90\x00", 4) << "a.b.mp3";
    }
    void nonM4aGetsANameThatMatches()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString source = QDir(songs).filePath(name);
        writeFile(source, bytes);
        const QString target = QDir(songs).filePath(expected);
        // An older file under the target name must be overwritten. The check keeps this line from
        // destroying the source when both names are the same.
        if (target != source)
            writeFile(target, "an older file of that name");
        const auto outcome = await(AudioCompatibility::prepare(source));
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        QCOMPARE(*outcome.value, target);
        QCOMPARE(readFile(target), bytes);
        // The source has to remain under its old name, so a rename would not do.
        QCOMPARE(readFile(source), bytes);
    }

    void m4aBecomesAPlayableMp3_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("earlierResult");
        // The leading dash could be read as an option and the part before the colon as a protocol,
        // if the bare name reached the programs.
        QTest::newRow("option-like title with a colon") << "-i x:y 夜.m4a" << "-i x:y 夜.portal.mp3" << false;
        // The content decides, so a file named mp3 is still converted. The .portal part keeps the
        // result from landing on the source.
        QTest::newRow("m4a named mp3, earlier result replaced") << "song.mp3" << "song.portal.mp3" << true;
    }
    void m4aBecomesAPlayableMp3()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(bool, earlierResult);
        const QString made = makeAudio(songs, QStringLiteral("made.m4a"), QStringLiteral("m4a"), 1.0);
        QVERIFY(!made.isEmpty());
        const QString source = QDir(songs).filePath(name);
        QVERIFY(QFile::rename(made, source));
        if (earlierResult)
            writeFile(QDir(songs).filePath(result), "stale");
        const QByteArray original = readFile(source);

        const auto outcome = await(AudioCompatibility::prepare(source), 60000);
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        QCOMPARE(*outcome.value, QDir(songs).filePath(result));
        QCOMPARE(readFile(source), original);
        // Exactly the source and the result may remain; intermediate files must be gone.
        QCOMPARE(entries(songs), (QStringList{name, result}));

        QCOMPARE(AudioCompatibility::extensionFor(*outcome.value), QStringLiteral("mp3"));
        TagLib::MPEG::File mp3(QFile::encodeName(*outcome.value).constData(), true, TagLib::AudioProperties::Accurate);
        QVERIFY(mp3.isValid());
        QVERIFY(mp3.audioProperties());
        // The source lasts one second. The margin of 200 ms allows for the padding that MP3
        // encoding adds.
        QVERIFY(qAbs(mp3.audioProperties()->lengthInMilliseconds() - 1000) < 200);
        QVERIFY(qAbs(mp3.audioProperties()->bitrate() - 192) <= 8); // 192 kbit/s frames plus the info frame
    }

    void failedConversionKeepsTheOriginal_data()
    {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("hangs"); // the time limit runs out
        QTest::addColumn<bool>("cancels"); // once the hanging program runs
        QTest::addColumn<QString>("text");      // empty: any system text
        const QString failed = QStringLiteral("M4A 转换 MP3 失败，原音频已保留");
        const QString stopped = QStringLiteral("音频转 MP3 已取消或超时，原文件已保留");
        QTest::newRow("converter fails") << "fail" << "real" << false << false << failed;
        QTest::newRow("encoder fails") << "real" << "fail" << false << false << failed;
        QTest::newRow("converter hangs") << "hang" << "real" << true << false << stopped;
        QTest::newRow("encoder hangs") << "real" << "hang" << true << false << stopped;
        QTest::newRow("cancelled") << "hang" << "real" << false << true << stopped;
        // The file begins with ID3 and would pass as mp3 by content, so it is its size that has to
        // refuse it.
        QTest::newRow("mp3 of 1024 bytes") << "real" << "tiny" << false << false
                                           << QStringLiteral("MP3 转换结果无效，原音频已保留");
        // At 4000 bytes the output is large enough to get past the size check and then fails on
        // its content.
        QTest::newRow("encoder writes no audio") << "real" << "garbage" << false << false << unrecognised;
        // Starting the program fails here, so the message comes from the system and is only
        // required not to be empty.
        QTest::newRow("converter missing") << "/nonexistent/ffmpeg" << "real" << false << false << "";
    }
    void failedConversionKeepsTheOriginal()
    {
        QFETCH(QString, converter);
        QFETCH(QString, encoder);
        QFETCH(bool, hangs);
        QFETCH(bool, cancels);
        QFETCH(QString, text);
        if (const QString c = tool(converter); !c.isEmpty())
            Settings().setString(QStringLiteral("ffmpegPath"), c);
        if (const QString e = tool(encoder); !e.isEmpty())
            Settings().setString(QStringLiteral("lamePath"), e);
        const QString source = makeAudio(songs, QStringLiteral("song.m4a"), QStringLiteral("m4a"), 1.0);
        QVERIFY(!source.isEmpty());
        const QString earlier = songs + QStringLiteral("/song.portal.mp3");
        // An earlier result must survive a failure, which means it may be replaced only once the
        // new one has passed its checks.
        writeFile(earlier, "earlier result");
        const QByteArray original = readFile(source);

        const CancelToken token = CancelToken::create();
        // Once the hanging program runs, the user cancels, or its time limit passes on the clock.
        QTimer limit;
        // The hang script appends .started to its own path, $0, which gives this name.
        const QString started = tools->path() + QStringLiteral("/hang.started");
        // Polls until the script is running and something is waiting on the clock. Acting sooner
        // would test a cancel before the start, or move the clock before the limit was set, and
        // the wait would not end. The jump of 301 seconds expires a limit of up to that length.
        connect(&limit, &QTimer::timeout, this, [&] {
            if (QFileInfo::exists(started) && clock->pendingSleeps() > 0) {
                // Stopped first, so the cancel or the jump happens once.
                limit.stop();
                if (cancels)
                    token.cancel();
                else
                    clock->advance(std::chrono::seconds(301));
            }
        });
        if (hangs || cancels)
            limit.start(10);
        const auto outcome = await(AudioCompatibility::prepare(source, token), 60000);
        QVERIFY(outcome.done);
        QVERIFY(outcome.error);
        if (!text.isEmpty())
            QCOMPARE(errorOf(outcome.error), text);
        else
            QVERIFY(!errorOf(outcome.error).isEmpty());
        QCOMPARE(readFile(source), original);
        QCOMPARE(readFile(earlier), QByteArray("earlier result"));
        QCOMPARE(entries(songs), (QStringList{QStringLiteral("song.m4a"), QStringLiteral("song.portal.mp3")}));
    }

    void programsGetAbsoluteNamesThatAreNeverOptions()
    {
        const QString log = tools->path() + QStringLiteral("/args");
        const QString wav = makeAudio(tools->path(), QStringLiteral("real.wav"), QStringLiteral("wav"), 1.0);
        const QString mp3 = makeAudio(tools->path(), QStringLiteral("real.mp3"), QStringLiteral("mp3"), 1.0);
        QVERIFY(!wav.isEmpty() && !mp3.isEmpty());
        // Both scripts append to one log, one argument per line, so the converter's arguments come
        // before the encoder's. The loop then leaves the output path in out.
        const QString record = QStringLiteral("printf '%s\\n' \"$@\" >> '") + log + QStringLiteral("'\nfor a; do out=$a; done\n");
        // Copies a genuine WAV to the output path, so the next step has real input. cp does not
        // know the file: prefix, so the shell strips it first.
        Settings().setString(QStringLiteral("ffmpegPath"),
                             writeScript(tools->path(), QStringLiteral("conv"),
                                         record + QStringLiteral("cp '") + wav + QStringLiteral("' \"${out#file:}\"")));
        Settings().setString(QStringLiteral("lamePath"),
                             writeScript(tools->path(), QStringLiteral("enc"),
                                         record + QStringLiteral("cp '") + mp3 + QStringLiteral("' \"$out\"")));
        const QString source = makeAudio(songs, QStringLiteral("-y:z.m4a"), QStringLiteral("m4a"), 1.0);
        QVERIFY(!source.isEmpty());

        const auto outcome = await(AudioCompatibility::prepare(source), 60000);
        QVERIFY2(!outcome.error, qPrintable(errorOf(outcome.error)));
        const QStringList args = QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
        // 13 arguments from the converter and 5 from the encoder; the slices below rely on this
        // split.
        QCOMPARE(args.size(), 13 + 5);

        const QStringList converter = args.mid(0, 13);
        // The working files carry an upper-case UUID between the title and the extension, so they
        // cannot be confused with the song's own files.
        const QString id = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
        const QString folder = QRegularExpression::escape(songs);
        QCOMPARE(converter.first(), QStringLiteral("-nostdin"));
        // If -i were missing, indexOf would give -1 and the index 0, which picks -nostdin and
        // fails the match without reading out of range.
        QCOMPARE(converter.at(converter.indexOf(QStringLiteral("-i")) + 1).contains(
                     QRegularExpression(QStringLiteral("^file:") + folder + QStringLiteral("/-y:z\\.") + id + QStringLiteral("\\.m4a$"))),
                 true);
        QVERIFY(converter.last().contains(
            QRegularExpression(QStringLiteral("^file:") + folder + QStringLiteral("/-y:z\\.") + id + QStringLiteral("\\.wav$"))));
        // The source's own path is not handed over in either form; the converter reads a working
        // name instead.
        QVERIFY(!converter.contains(source) && !converter.contains(QStringLiteral("file:") + source));

        const QStringList encoder = args.mid(13);
        QCOMPARE(encoder.mid(0, 3), (QStringList{QStringLiteral("--silent"), QStringLiteral("-b"), QStringLiteral("192")}));
        // mid(5) cuts off the five characters of "file:". The encoder gets plain absolute paths,
        // whose leading slash keeps them from being read as options.
        QCOMPARE(encoder.at(3), converter.last().mid(5)); // reads what the converter wrote
        QVERIFY(encoder.at(4).contains(
            QRegularExpression(u'^' + folder + QStringLiteral("/-y:z\\.") + id + QStringLiteral("\\.mp3$"))));
        QCOMPARE(*outcome.value, songs + QStringLiteral("/-y:z.portal.mp3"));
        QCOMPARE(readFile(*outcome.value), readFile(mp3));
    }

    // A relative setting, whether a bare name or a path with a folder, is passed over for the
    // absolute default, so the program run does not depend on the working folder or PATH.
    void relativeProgramSettingsAreNotUsed()
    {
        Settings().setString(QStringLiteral("ffmpegPath"), QStringLiteral("ffmpeg"));
        Settings().setString(QStringLiteral("lamePath"), QStringLiteral("bin/lame"));
        QCOMPARE(AudioCompatibility::converterProgram(), QStringLiteral("/usr/bin/ffmpeg"));
        QCOMPARE(AudioCompatibility::encoderProgram(), QStringLiteral("/usr/bin/lame"));
    }
};

// A core application without a GUI is enough, but it is needed: the QTimer above fires only from
// an event loop.
QTEST_GUILESS_MAIN(TestAudioCompatibility)
#include "tst_audiocompatibility.moc"
