#include "app/AppModel.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "kugou/KugouClient.h"

#include <QtTest>

using namespace hv;

namespace {
QString cleaned(const QString &text, const QString &title, const QString &artist)
{
    try {
        return KugouClient::cleanLyrics(text, title, artist);
    } catch (const PelloAppError &e) {
        return u'!' + e.message();
    }
}
} // namespace

class TestKugouLyrics : public QObject
{
    Q_OBJECT

private slots:
    void lrcCleaning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString tooShort = QStringLiteral("!这首参考歌没有可用的完整歌词");
        // title 晚风, artist 歌手甲 in every row
        QTest::newRow("headers, credits, timing, repeats")
            << "[ti:晚风]\n[ar:歌手甲]\n[00:01.00]作词：某人\n[00:20.00]<0,500,0>第一句\n[00:25.00]第一句\n[00:30.00]第二句"
            << "第一句\n第二句";
        QTest::newRow("time tag forms") << "[1:02:03:456]甲\n[01:02]乙\n[1:2.3]丙\n[01:02.345][01:03.000]丁"
                                        << "甲\n乙\n丙\n丁";
        QTest::newRow("tags that are not times stay") << "[offset:500]\n[al:专辑]\n[0102]甲\n[01:02.3456]乙"
                                                      << "[offset:500]\n[al:专辑]\n[0102]甲\n[01:02.3456]乙";
        QTest::newRow("word timing") << "<120,340,0>风<340,200>吹\n<1>单个" << "风吹\n<1>单个";
        QTest::newRow("title and artist lines only as whole lines") << "晚风\n歌手甲\n晚风吹\n歌手甲唱"
                                                                    << "晚风吹\n歌手甲唱";
        QTest::newRow("header case is exact") << "[TI:晚风]\n[Ar:某]\n[ti:x]" << "[TI:晚风]\n[Ar:某]";
        QTest::newRow("credit words with either colon")
            << "作词:甲\n填词：乙\n作曲：丙\n编曲:丁\n制作人：戊\n版权：己\n作词 : 某人\n监制：庚"
            << "作词 : 某人\n监制：庚";
        QTest::newRow("only the line last appended is a repeat") << "A\nB\nA\n\nA" << "A\nB\nA";
        QTest::newRow("every line break") << QStringLiteral("一\r\n二\r三\v四\f五\u0085六\u2028七\u2029八")
                                          << "一\n二\n三\n四\n五\n六\n七\n八";
        QTest::newRow("trimmed") << " \t[00:01.00]  一  \n\u3000二\u3000" << "一\n二";
        QTest::newRow("placeholders dropped") << "纯音乐\n暂无歌词\n纯音乐，请欣赏\n一" << "纯音乐，请欣赏\n一";
        QTest::newRow("one line left") << "[00:01.00]只有一句\n[00:02.00]只有一句" << tooShort;
        QTest::newRow("instrumental") << "[ti:晚风]\n[00:00.00]纯音乐" << tooShort;
        QTest::newRow("empty") << "" << tooShort;
    }
    void lrcCleaning()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cleaned(text, QStringLiteral("晚风"), QStringLiteral("歌手甲")), expected);
    }

    void strictBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("padded") << "YWJjZA==" << true << QByteArray("abcd");
        QTest::newRow("no padding needed") << "YWJj" << true << QByteArray("abc");
        QTest::newRow("plus and slash") << "+/+/" << true << QByteArray::fromBase64("+/+/");
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("missing padding") << "YWJjZA" << false << QByteArray();
        QTest::newRow("line feed") << "YWJj\nZA==" << false << QByteArray();
        QTest::newRow("carriage return line feed") << "YWJj\r\n" << false << QByteArray();
        QTest::newRow("space") << "YW Jj" << false << QByteArray();
        QTest::newRow("url alphabet") << "-_-_" << false << QByteArray();
        QTest::newRow("padding inside") << "YQ==YWJj" << false << QByteArray();
        QTest::newRow("three padding") << "YQ===" << false << QByteArray();
    }
    void strictBase64()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto decoded = KugouClient::strictBase64(text);
        QCOMPARE(bool(decoded), valid);
        if (valid)
            QCOMPARE(*decoded, bytes);
    }

    void referenceSongMapping_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<bool>("ranked");
        QTest::addColumn<QString>("expected"); // "mid|title|artist", or empty for nothing
        const QString hash = QStringLiteral("0123456789abcdefABCDEF0123456789");
        const QJsonArray authors{QJsonObject{{"author_name", "甲"}}, QJsonObject{{"id", 3}},
                                 QJsonObject{{"author_name", "乙"}}};
        QTest::newRow("ranked") << QJsonObject{{"hash", hash}, {"songname", "晚风"}, {"authors", authors}} << true
                                << hash + "|晚风|甲、乙";
        QTest::newRow("ranked, empty authors") << QJsonObject{{"hash", hash}, {"songname", "晚风"}, {"authors", QJsonArray{}}}
                                               << true << hash + "|晚风|未知歌手";
        QTest::newRow("ranked ignores singername")
            << QJsonObject{{"hash", hash}, {"songname", "晚风"}, {"singername", "丙"}} << true << hash + "|晚风|未知歌手";
        QTest::newRow("search") << QJsonObject{{"hash", hash}, {"songname", "晚风"}, {"singername", "丙"}} << false
                                << hash + "|晚风|丙";
        QTest::newRow("search, empty singer") << QJsonObject{{"hash", hash}, {"songname", ""}, {"singername", ""}} << false
                                              << hash + "||未知歌手";
        QTest::newRow("no song name") << QJsonObject{{"hash", hash}, {"songname", 5}} << false << hash + "|未知歌曲|未知歌手";
        QTest::newRow("hash of 31") << QJsonObject{{"hash", hash.left(31)}, {"songname", "晚风"}} << false << "";
        QTest::newRow("hash of 33") << QJsonObject{{"hash", hash + "0"}, {"songname", "晚风"}} << true << "";
        QTest::newRow("hash not text") << QJsonObject{{"hash", 12345}} << false << "";
    }
    void referenceSongMapping()
    {
        QFETCH(QJsonObject, item);
        QFETCH(bool, ranked);
        QFETCH(QString, expected);
        const auto song = AppModel::referenceSong(item, ranked);
        QCOMPARE(song ? song->mid + u'|' + song->title + u'|' + song->artist : QString(), expected);
    }

    void referenceSongJsonNeedsAllThreeStrings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("drop");
        for (const char *key : {"mid", "title", "artist"}) {
            QTest::addRow("without %s", key) << QString::fromLatin1(key) << true;
            QTest::addRow("%s not a string", key) << QString::fromLatin1(key) << false;
        }
    }
    void referenceSongJsonNeedsAllThreeStrings()
    {
        QFETCH(QString, key);
        QFETCH(bool, drop);
        const ReferenceSong song{QStringLiteral("m"), QStringLiteral("晚风"), QStringLiteral("甲")};
        QJsonObject o = song.toJson();
        QCOMPARE(o.keys(), (QStringList{"artist", "mid", "title"}));
        QCOMPARE(ReferenceSong::fromJson(o), song);
        if (drop)
            o.remove(key);
        else
            o.insert(key, 1);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, ReferenceSong::fromJson(o));
    }
};

QTEST_GUILESS_MAIN(TestKugouLyrics)
#include "tst_kugoulyrics.moc"
