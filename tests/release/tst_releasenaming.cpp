/*
 * Checks the naming rules for songs with two released versions: how a suffix is cleaned and joined
 * to a title, how upload file names are built, and how a job takes or refuses a new name. The
 * static ReleaseNaming functions are tested first, then the FanqieUploadJob methods that take
 * suffixes from the same pool. Random picks come from one process-wide source, so a test that
 * needs a known pick sets it before the call, and cleanup() removes it afterwards. An empty suffix
 * and no suffix are different results throughout: empty is the plain first version, std::nullopt
 * means nothing could be chosen.
 */
#include "release/model/FanqieUploadJob.h"
#include "release/model/ReleaseNaming.h"

#include <QtTest>

using namespace hv;
using namespace Qt::StringLiterals;

namespace {
// Draws the given indices in turn.
void drawInTurn(QList<qsizetype> picks)
{
    // The counter lives inside the mutable lambda, so each drawInTurn() call starts again at the
    // first pick, and the modulo wraps after the last. The range passed in is ignored: picks must
    // be non-empty and each index must fit the candidates left at that draw.
    ReleaseNaming::setRandomSource([picks, at = qsizetype(0)](qsizetype) mutable { return picks.at(at++ % picks.size()); });
}

// baseTitle and namingSuffix stay unset, so a test can tell a job that was never named from one
// named with an empty suffix.
FanqieUploadJob job(qint64 version, const QString &state = u"待上传"_s)
{
    FanqieUploadJob j;
    j.id = u"a-r-"_s + QString::number(version);
    j.recordID = u"r"_s;
    j.version = version;
    j.title = u"晴天"_s;
    j.state = state;
    return j;
}
} // namespace

class TestReleaseNaming : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so scripted draws do not leak
    // into the next one.
    void cleanup() { ReleaseNaming::setRandomSource(nullptr); }

    void titlesAndSuffixes_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("title");
        QTest::newRow("full-width") << "晴天" << "（DJ版）" << "DJ版" << "晴天（DJ版）";
        // Outer spaces and brackets go, the inner space stays, and the title is rebuilt with
        // full-width brackets whatever the input used.
        QTest::newRow("half-width, spaces kept inside") << "晴天" << " (伤感 版) " << "伤感 版" << "晴天（伤感 版）";
        QTest::newRow("base trimmed") << "晴天 " << "(车载DJ)" << "车载DJ" << "晴天（车载DJ）";
        QTest::newRow("empty suffix") << "晴天" << "" << "" << "晴天";
        // Nothing is left after cleaning, so the title must not end in an empty pair of brackets.
        QTest::newRow("brackets only") << "晴天" << "（）()" << "" << "晴天";
        QTest::newRow("mixed widths") << "\n晴天\n" << "(DJ版）" << "DJ版" << "晴天（DJ版）";
    }
    void titlesAndSuffixes()
    {
        QFETCH(QString, base);
        QFETCH(QString, suffix);
        QFETCH(QString, cleaned);
        QFETCH(QString, title);
        QCOMPARE(ReleaseNaming::suffix(suffix), cleaned);
        // title() gets the raw suffix, not the cleaned one, so it has to do the cleaning itself.
        QCOMPARE(ReleaseNaming::title(base, suffix), title);
    }

    void uploadNames_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("name");
        // Bracket width decides: full-width brackets are dropped and their words kept, while a
        // half-width pair takes its content with it.
        QTest::newRow("full-width group keeps its words") << "晴天（DJ版）" << "晴天DJ版";
        QTest::newRow("half-width group goes whole") << "晴天 (Live)" << "晴天";
        QTest::newRow("punctuation only") << "……！？ ()" << "歌曲";
        QTest::newRow("digits and other scripts stay") << "Love 2 爱・ラブ" << "Love2爱ラブ";
        // Names of at most 255 bytes: a longer one is cut between characters and marked with the first
        // 8 hex digits of its whole text's SHA-256, so two titles with one start stay apart.
        QTest::newRow("a long title is cut and marked") << QStringLiteral("晴").repeated(100)
                                                        << QStringLiteral("晴").repeated(80) + "-cb156858";
        // 晴 is 3 bytes in UTF-8, so 80 of them are 240, the mark adds 9 and ".mp3" 4: 253 bytes.
        // One more character would make 256. The suffix here lies beyond the cut, so only the mark
        // separates the two names.
        QTest::newRow("another long title stays apart") << QStringLiteral("晴").repeated(100) + "（DJ版）"
                                                        << QStringLiteral("晴").repeated(80) + "-599585d5";
    }
    void uploadNames()
    {
        QFETCH(QString, base);
        QFETCH(QString, name);
        const auto names = ReleaseNaming::uploadNames(base, u"mp3"_s, u"封面.jpg"_s);
        QCOMPARE(names.value(u"audio"_s), name + u".mp3"_s);
        QCOMPARE(names.value(u"lyric"_s), name + u".txt"_s);
        // The cover keeps the file name it was given; base shapes only the audio and lyric names.
        QCOMPARE(names.value(u"cover"_s), u"封面.jpg"_s);
    }

    void randomDrawsSkipUsedAndNoSuffix()
    {
        drawInTurn({0, 1});
        // cleaned forms are compared: a bracketed exclusion removes the bare pool entry
        const QStringList pool{u"（DJ版）"_s, u"无后缀版"_s, u"伤感版"_s, u"深情版"_s};
        // With DJ版 excluded and 无后缀版 never a candidate, 伤感版 and 深情版 remain. Draw 0 gives the first
        // and draw 1, in the next call, the second; the last call has no candidate left.
        QCOMPARE(ReleaseNaming::randomSuffix({u"(DJ版)"_s}, pool), u"伤感版"_s);
        QCOMPARE(ReleaseNaming::randomSuffix({u"DJ版"_s}, pool), u"深情版"_s);
        QCOMPARE(ReleaseNaming::randomSuffix({u"DJ版"_s, u"伤感版"_s, u"深情版"_s}, pool), std::nullopt);
    }

    void nextSuffix_data()
    {
        QTest::addColumn<bool>("random");
        QTest::addColumn<QString>("second");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("first version") << true << "" << qint64(0) << QStringList{u"DJ版"_s} << "";
        // An empty string among the used suffixes means the plain first version exists already, so
        // version 0 gets none rather than a second plain title.
        QTest::newRow("first version taken") << true << "" << qint64(0) << QStringList{u""_s} << "-";
        QTest::newRow("random") << true << "" << qint64(1) << QStringList{u""_s} << "DJ版";
        QTest::newRow("fixed second") << false << "（回响版）" << qint64(1) << QStringList{u""_s} << "回响版";
        QTest::newRow("fixed second used") << false << "回响版" << qint64(1) << QStringList{u"(回响版)"_s} << "-";
        // "()" cleans to an empty text, which would give version 1 the same title as version 0, so
        // it counts as none.
        QTest::newRow("fixed second empty") << false << "()" << qint64(1) << QStringList{} << "-";
    }
    void nextSuffix()
    {
        QFETCH(bool, random);
        QFETCH(QString, second);
        QFETCH(qint64, version);
        QFETCH(QStringList, used);
        QFETCH(QString, expected);
        drawInTurn({0});
        // "首版" is offered as the first version's suffix, yet the version 0 rows expect an empty
        // one: version 0 keeps the plain title.
        const auto got = ReleaseNaming::nextSuffix(random, u"首版"_s, second, version, QSet<QString>(used.begin(), used.end()));
        QCOMPARE(got.value_or(u"-"_s), expected);
    }

    void poolTextKeepsFirstOfRepeats()
    {
        // Entries are split at line breaks only, so the comma stays inside "DJ版, 慢". Repeats are
        // found after cleaning, which is why "(伤感版)" falls to the earlier 伤感版.
        QCOMPARE(ReleaseNaming::parsePool(u"伤感版\n（DJ版）, 慢\r\n\n(伤感版)\nDJ版, 慢"_s),
                 QStringList({u"伤感版"_s, u"DJ版, 慢"_s}));
        // The built-in list must survive its own text form, so it can hold no repeats, blank
        // entries or bracketed entries.
        QCOMPARE(ReleaseNaming::parsePool(ReleaseNaming::scriptSuffixes().join(u'\n')), ReleaseNaming::scriptSuffixes());
    }

    void jobNamingKeepsBaseAndRespectsState()
    {
        drawInTurn({2});
        FanqieUploadJob second = job(1);
        second.applyRandomNaming({}, ReleaseNaming::scriptSuffixes());
        QCOMPARE(second.title, u"晴天（dj金曲）"_s);
        QCOMPARE(second.baseTitle, u"晴天"_s);
        // applyNaming() takes the suffixes of both versions and picks by the job's version; this
        // job is version 1 and uses the second.
        second.applyNaming(u""_s, u"回响版"_s);
        QCOMPARE(second.title, u"晴天（回响版）"_s); // renamed from the base, not from the suffixed title

        FanqieUploadJob first = job(0);
        first.applyRandomNaming({u""_s}, ReleaseNaming::scriptSuffixes());
        QVERIFY(!first.baseTitle); // version 0 is taken: unchanged
        first.applyNaming(u"首版"_s, u"回响版"_s);
        QCOMPARE(first.title, u"晴天"_s);
        // The suffix is now set but empty, unlike the unset one before the call.
        QCOMPARE(first.namingSuffix, u""_s);

        // Three ways for a name to be fixed: two states past the waiting one, and a job still in
        // 待上传 that already has an official work ID.
        for (FanqieUploadJob frozen : {job(1, u"待重试"_s), job(1, u"待核对"_s), [] {
                 FanqieUploadJob j = job(1);
                 j.officialWorkID = u"7000000000001"_s;
                 return j;
             }()}) {
            const FanqieUploadJob before = frozen;
            frozen.applyRandomNaming({}, ReleaseNaming::scriptSuffixes());
            frozen.applyNaming(u""_s, u"回响版"_s);
            // Comparing whole jobs also catches a changed baseTitle or namingSuffix, not just a
            // changed title.
            QCOMPARE(frozen, before);
        }

        // No suffix free: a second version keeps its name.
        FanqieUploadJob full = job(1);
        full.applyRandomNaming({u"伤感版"_s}, {u"无后缀版"_s, u"伤感版"_s});
        QCOMPARE(full.title, u"晴天"_s);
        QVERIFY(!full.namingSuffix);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated .moc has to be included after the class is
// complete.
QTEST_GUILESS_MAIN(TestReleaseNaming)
#include "tst_releasenaming.moc"
