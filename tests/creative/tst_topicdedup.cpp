/*
 * Checks the two functions of TopicDedupPolicy on plain values, without a model or server. key()
 * reduces a title to the form used for comparing, and select() takes up to a given number of
 * candidates whose keys are neither used nor already chosen. songs() and titles() convert between
 * titles and ReferenceSong, so the data rows can be written as titles alone.
 */
#include "creative/TopicDedupPolicy.h"

#include <QtTest>

using namespace hv;

namespace {
// The mid follows from the title, "Rain" giving "mid-Rain", so a changed field in a chosen song
// would show in the comparison with the input.
QList<ReferenceSong> songs(const QStringList &titles)
{
    QList<ReferenceSong> out;
    for (const QString &t : titles)
        out.append({QStringLiteral("mid-") + t, t, QStringLiteral("歌手")});
    return out;
}
QStringList titles(const QList<ReferenceSong> &list)
{
    QStringList out;
    for (const ReferenceSong &s : list)
        out << s.title;
    return out;
}
} // namespace

class TestTopicDedup : public QObject
{
    Q_OBJECT
private slots:
    // Letters and numbers remain, lower-cased and in their compatibility form; punctuation, spaces
    // and symbols go.
    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("punctuation and case") << "Hello, World!" << "helloworld";
        QTest::newRow("book-title marks") << "《夜空》" << "夜空";
        QTest::newRow("corner brackets and spaces") << "「 晚风 」【Live】" << "晚风live";
        QTest::newRow("full-width letters and digits") << "ＡＢＣ１２３" << "abc123";
        QTest::newRow("full-width punctuation") << "你好，世界！" << "你好世界";
        QTest::newRow("only punctuation and spaces") << " ，。!? —— " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("precomposed accent") << QString::fromUtf8("Caf\u00e9") << QString::fromUtf8("caf\u00e9");
        // "e" plus a combining accent must give the same key as the precomposed letter in the row
        // above, or the same title typed in two ways would count twice.
        QTest::newRow("combining accent") << QString::fromUtf8("Cafe\u0301") << QString::fromUtf8("caf\u00e9");
        // The single ligature character becomes the two letters "fi".
        QTest::newRow("ligature") << QString::fromUtf8("\ufb01ne") << "fine";
        QTest::newRow("mixed scripts") << "爱你 Forever 1314♥" << "爱你forever1314";
        QTest::newRow("emoji outside the BMP") << QString::fromUtf8("晴天\U0001F31E") << "晴天";
        // Outside the BMP a character takes two UTF-16 units, and neither half is a letter by
        // itself. Classifying unit by unit would lose it, so whole code points have to be
        // examined.
        QTest::newRow("letter outside the BMP") << QString::fromUtf8("\U00020000字") << QString::fromUtf8("\U00020000字");
        // The circled digit is turned into a plain 1 and kept, not dropped as a symbol.
        QTest::newRow("circled digit is a number") << QString::fromUtf8("第\u2460首") << "第1首";
        QTest::newRow("greek capital") << QString::fromUtf8("\u03a9mega") << QString::fromUtf8("\u03c9mega");
    }
    void keys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(TopicDedupPolicy::key(text), key);
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QStringList>("expected");
        // The first spelling wins: "rain!" has the key "rain" as well and is skipped without using
        // up the count, so "Snow" becomes the second choice and "Wind" is not reached.
        QTest::newRow("same key later in the list") << QStringList{"Rain", "rain!", "Snow", "Wind"} << 2 << QStringList{}
                                                    << QStringList{"Rain", "Snow"};
        QTest::newRow("used key skipped") << QStringList{"Rain", "Snow"} << 2 << QStringList{"rain"} << QStringList{"Snow"};
        QTest::newRow("count zero") << QStringList{"Rain", "Snow"} << 0 << QStringList{} << QStringList{};
        // Titles whose key is empty are passed over, even though the count of 3 is then not
        // filled.
        QTest::newRow("no letters never chosen") << QStringList{"!!!", "《》", "Rain"} << 3 << QStringList{}
                                                 << QStringList{"Rain"};
        QTest::newRow("full-width duplicate") << QStringList{"ＬＯＶＥ", "love", "《Love》"} << 3 << QStringList{}
                                              << QStringList{"ＬＯＶＥ"};
        QTest::newRow("title marks against used") << QStringList{"《夜空》", "夜空 ", "星河"} << 2 << QStringList{"夜空"}
                                                  << QStringList{"星河"};
        // The count is an upper limit; running out of candidates simply gives a shorter list.
        QTest::newRow("fewer than asked") << QStringList{"A", "B"} << 5 << QStringList{} << QStringList{"A", "B"};
    }
    void selection()
    {
        QFETCH(QStringList, candidates);
        QFETCH(int, count);
        QFETCH(QStringList, used);
        QFETCH(QStringList, expected);
        const QList<ReferenceSong> input = songs(candidates);
        // The used set holds keys, not titles: "rain" blocks "Rain", and "夜空" blocks "《夜空》".
        const QList<ReferenceSong> chosen = TopicDedupPolicy::select(input, count, QSet<QString>(used.begin(), used.end()));
        QCOMPARE(titles(chosen), expected);
        for (const ReferenceSong &s : chosen) // chosen candidates come back unchanged
            QVERIFY(input.contains(s));
    }
};

QTEST_GUILESS_MAIN(TestTopicDedup)
#include "tst_topicdedup.moc"
