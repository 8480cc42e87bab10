#include "TestSupport.h"
#include "base/Settings.h"

#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
const QString history = QStringLiteral("usedTopicRequests");
} // namespace

// The start-up snapshot: every key but the history is read from the rest of the file, as the file
// itself gives it, and the file is neither changed nor needed whole until the history is read.
class TestSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init() { home = std::make_unique<IsolatedHome>(); }
    void cleanup()
    {
        if (Settings::readIsDeferred()) {
            Settings keeper;
            Settings::endDeferredRead(keeper);
        }
        home.reset();
    }

    void deferredReadGivesEveryOtherKeyAsStored()
    {
        const StringMap topics{{QStringLiteral("record-1"), QStringLiteral("夜色")},
                               {QStringLiteral("record-2"), QStringLiteral("晚风, \"轻\"")}};
        {
            Settings s;
            s.setString(QStringLiteral("style"), QStringLiteral("民谣, 慢"));
            s.setInteger(QStringLiteral("submitInterval"), 7);
            s.setStringList(QStringLiteral("queuedDailyPlanIDs"), {QStringLiteral("a"), QStringLiteral("b")});
            s.setData(QStringLiteral("fanqieAccounts"), QByteArray(R"([{"id":"x","name":"甲;乙"}])"));
            s.setStringMap(history, topics);
            s.setStringMap(QStringLiteral("pendingLyricDraftRequests"), {{QStringLiteral("r"), QStringLiteral("d")}});
            s.setString(QStringLiteral("group/inner"), QStringLiteral("内"));
            s.sync();
        }
        const QString path = Settings().fileName();
        const QByteArray before = readFile(path);
        QVERIFY(before.contains("usedTopicRequests=")); // the history is in the file's main section

        QVERIFY(Settings::beginDeferredRead(history));
        QVERIFY(Settings::readIsDeferred());
        Settings s;
        QCOMPARE(s.string(QStringLiteral("style")), QStringLiteral("民谣, 慢"));
        QCOMPARE(s.integer(QStringLiteral("submitInterval")), 7);
        QCOMPARE(s.stringList(QStringLiteral("queuedDailyPlanIDs")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(s.data(QStringLiteral("fanqieAccounts")), QByteArray(R"([{"id":"x","name":"甲;乙"}])"));
        QCOMPARE(s.stringMap(QStringLiteral("pendingLyricDraftRequests")), StringMap({{QStringLiteral("r"), QStringLiteral("d")}}));
        QCOMPARE(s.string(QStringLiteral("group/inner")), QStringLiteral("内"));
        QVERIFY(!s.contains(QStringLiteral("loginEmail")));
        // The history itself is read from the file, whole.
        QCOMPARE(s.stringMap(history), topics);

        // What is written meanwhile reads back at once and reaches the file next to the history.
        s.setString(QStringLiteral("style"), QStringLiteral("摇滚"));
        s.remove(QStringLiteral("group"));
        QCOMPARE(Settings().string(QStringLiteral("style")), QStringLiteral("摇滚"));
        QVERIFY(!Settings().contains(QStringLiteral("group/inner")));

        Settings::endDeferredRead(s);
        QVERIFY(!Settings::readIsDeferred());
        s.sync();
        QCOMPARE(Settings().string(QStringLiteral("style")), QStringLiteral("摇滚"));
        QCOMPARE(Settings().stringMap(history), topics);
        QCOMPARE(Settings().integer(QStringLiteral("submitInterval")), 7);
    }

    void deferredReadIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("otherFile"); // relative to the config home; another file QSettings reads
        const QByteArray map = R"x(usedTopicRequests="@Variant(\0\0\0\b\0\0\0\0)")x";
        QTest::newRow("no history") << QByteArray("[General]\nstyle=a\n") << QString();
        QTest::newRow("history in another section") << QByteArray("[General]\nstyle=a\n\n[other]\n" + map + "\n")
                                                    << QString();
        QTest::newRow("history as a text") << QByteArray("[General]\nusedTopicRequests=abc\n") << QString();
        QTest::newRow("history twice") << QByteArray("[General]\n" + map + "\n" + map + "\n") << QString();
        QTest::newRow("line before continues") << QByteArray("[General]\nstyle=a\\\n" + map + "\n") << QString();
        QTest::newRow("organization file beside") << QByteArray("[General]\n" + map + "\n")
                                                  << QStringLiteral("Halvora.ini");
    }
    void deferredReadIsRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, otherFile);
        const QString path = Settings().fileName();
        writeFile(path, file);
        if (!otherFile.isEmpty())
            writeFile(home->configHome() + u'/' + otherFile, "[General]\nstyle=b\n");
        QVERIFY(!Settings::beginDeferredRead(history));
        QVERIFY(!Settings::readIsDeferred());
        QCOMPARE(readFile(path), file);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
