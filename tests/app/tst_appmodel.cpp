/*
 * Checks AppModel against a home folder, settings and session of its own, with a test clock in
 * place of real time. What a test stores through Settings, SessionStore or a plain file before it
 * builds a model is what that model starts from, so the seeding has to come before the
 * constructor. The checks then compare the model's getters with what is stored, since several
 * rules concern only one of the two. Results that come in later, such as background loading and
 * the session read, are waited for with QTRY macros.
 */
#include "TestClock.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "base/Keychain.h"
#include "app/SessionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace hv;
using namespace hv::test;

class TestAppModel : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Declared after home, so it is also destroyed before it if cleanup() has not reset the two.
    std::unique_ptr<TestClock> clock;

private slots:
    // QtTest runs this before each test function and again before each data row, so no row sees
    // settings written by another.
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        clock = std::make_unique<TestClock>();
        // Overwrites a session an earlier test may have saved, such as "hvs_saved"; otherwise the
        // next model could restore it and start signed in.
        await(SessionStore::save(QString()));
    }
    void cleanup()
    {
        clock.reset();
        home.reset();
    }

    void freshStartHasTheDefaults()
    {
        AppModel model;
        QCOMPARE(model.style(), QStringLiteral("伤感情歌"));
        QCOMPARE(model.vocalGender(), QStringLiteral("auto"));
        QCOMPARE(model.mv(), QStringLiteral("chirp-hawk"));
        QCOMPARE(model.model(), QStringLiteral("pello_suno"));
        QCOMPARE(model.submitInterval(), 0);
        // The default folder is built from the isolated home's download folder, so the expected
        // path has to be built from it too.
        QCOMPARE(model.outputFolder(), home->downloads() + QStringLiteral("/澜禾音乐成品"));
        QVERIFY(model.negativeTags().isEmpty());
        QVERIFY(model.loginEmail().isEmpty());
        QCOMPARE(model.balanceText(), QStringLiteral("尚未验证"));
        // Read before the event loop has run: a new model reports that it is checking the session
        // until the stored one has been looked up.
        QVERIFY(model.checkingSession());
        QVERIFY(!model.isAuthenticated());
        QCOMPARE(model.lyricTemplateID(), QStringLiteral("system"));
        QCOMPARE(model.lyricTemplates(), LyricStyleTemplate::builtInCatalogue());
        QVERIFY(!model.rankLoadEpoch().isEmpty());
    }

    // Two old names are read as "chirp-hawk"; the rows after them pass through unchanged, even a
    // name that is not known. The empty row shows that a stored empty value is not replaced by the
    // default.
    void storedModelNamesMap_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("v3-5") << QVariant(QStringLiteral("chirp-v3-5")) << "chirp-hawk";
        QTest::newRow("v3-0") << QVariant(QStringLiteral("chirp-v3-0")) << "chirp-hawk";
        QTest::newRow("goose") << QVariant(QStringLiteral("chirp-goose")) << "chirp-goose";
        QTest::newRow("unknown") << QVariant(QStringLiteral("not-a-model")) << "not-a-model";
        QTest::newRow("empty") << QVariant(QString()) << "";
    }
    void storedModelNamesMap()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        Settings().setString(QStringLiteral("mv"), stored.toString());
        AppModel model;
        QCOMPARE(model.mv(), expected);
        // No row stores "?", so a key that had gone missing would show up here as a mismatch.
        QCOMPARE(Settings().string(QStringLiteral("mv"), QStringLiteral("?")), stored.toString()); // not written back
    }

    // The lower bound of 0 applies on the way in and on the way out, but not in the setter: a
    // stored -5 is read as 0, while -3 set on the model stays -3 there and is written as 0.
    void submitIntervalIsClampedAtReadAndSave()
    {
        Settings().setInteger(QStringLiteral("submitInterval"), -5);
        AppModel model;
        QCOMPARE(model.submitInterval(), 0);
        model.setSubmitInterval(-3);
        QVERIFY(model.saveSettings());
        QCOMPARE(model.submitInterval(), -3);
        QCOMPARE(Settings().integer(QStringLiteral("submitInterval")), 0);
    }

    // The application's own start decodes the settings on a worker while its window comes up; once
    // it is in, the model holds what the file holds, as a model reading at once does.
    void settingsSurviveARestart_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("read at once") << false;
        QTest::newRow("the application's start") << true;
    }
    // The first model lives in an inner block and is gone before the second is built, so values
    // can only pass between them through storage.
    void settingsSurviveARestart()
    {
        QFETCH(bool, inBackground);
        {
            AppModel model;
            model.setStyle(QStringLiteral("民谣"));
            model.setNegativeTags(QStringLiteral("rap"));
            model.setVocalGender(QStringLiteral("female"));
            model.setMv(QStringLiteral("chirp-goose"));
            model.setModel(QStringLiteral("pello_x"));
            model.setSubmitInterval(7);
            model.setOutputFolder(QStringLiteral("/elsewhere")); // not a setting saveSettings writes
            model.saveSettings();
            // The used topics have a save call of their own; saveSettings() above came before they
            // were set.
            model.setUsedTopicRequests({{QStringLiteral("record-1"), QStringLiteral("夜色")}});
            model.saveUsedTopicRequests();
        }
        AppModel again(inBackground ? AppModel::RecordsLoad::Background : AppModel::RecordsLoad::Now);
        // Needed for the background row, where the getters below could otherwise be read before
        // the worker has delivered.
        QTRY_VERIFY(!again.recordsLoading());
        QCOMPARE(again.style(), QStringLiteral("民谣"));
        QCOMPARE(again.negativeTags(), QStringLiteral("rap"));
        QCOMPARE(again.vocalGender(), QStringLiteral("female"));
        QCOMPARE(again.mv(), QStringLiteral("chirp-goose"));
        QCOMPARE(again.model(), QStringLiteral("pello_x"));
        QCOMPARE(again.submitInterval(), 7);
        // The "/elsewhere" set above was not stored, so the new model is back at the default
        // folder.
        QCOMPARE(again.outputFolder(), home->downloads() + QStringLiteral("/澜禾音乐成品"));
        QCOMPARE(again.usedTopicRequests(), StringMap({{QStringLiteral("record-1"), QStringLiteral("夜色")}}));
    }

    // At the application's start the used-topic history is read on a worker after the window's
    // settings. Until it is in, reading it waits for it and saving it keeps what is stored.
    void usedTopicsReadLateKeepTheStoredHistory_data()
    {
        QTest::addColumn<bool>("beforeTheRead");
        QTest::addColumn<QString>("action");
        QTest::newRow("read before the history is in") << true << "read";
        QTest::newRow("saved before the history is in") << true << "save";
        QTest::newRow("added before the history is in") << true << "add";
        QTest::newRow("added once it is in") << false << "add";
    }
    // Each row ends with the same checks after loading is over, so a late read that overwrote a
    // save or an added topic would be caught there.
    void usedTopicsReadLateKeepTheStoredHistory()
    {
        QFETCH(bool, beforeTheRead);
        QFETCH(QString, action);
        const StringMap stored{{QStringLiteral("record-1"), QStringLiteral("夜色")},
                               {QStringLiteral("record-2"), QStringLiteral("晚风")}};
        // The history is written straight to its file, without a model, so the model under test is
        // the first to read it.
        writeFile(AppModel::usedTopicsFileURL(), R"({"record-1":"夜色","record-2":"晚风"})");
        Settings().setString(QStringLiteral("style"), QStringLiteral("民谣"));
        AppModel model(AppModel::RecordsLoad::Background);
        // Only the last row waits here. The others go on at once, while the history may still be
        // on its way.
        if (!beforeTheRead)
            QTRY_VERIFY(!model.recordsLoading());
        StringMap expected = stored;
        if (action == u"read") {
            QCOMPARE(model.usedTopicRequests(), stored);
        } else if (action == u"save") {
            // Nothing was set on this model. Writing its map without first taking in the file
            // would replace two stored topics with none.
            model.saveUsedTopicRequests();
            QCOMPARE(storedUsedTopics(model), stored);
        } else {
            // Setting replaces the whole map, so the new topic is added to a copy of what the
            // getter returns: two stored entries plus "record-3" make three.
            StringMap used = model.usedTopicRequests();
            used.insert(QStringLiteral("record-3"), QStringLiteral("新题材"));
            model.setUsedTopicRequests(used);
            model.saveUsedTopicRequests();
            expected.insert(QStringLiteral("record-3"), QStringLiteral("新题材"));
        }
        QTRY_VERIFY(!model.recordsLoading());
        QCOMPARE(model.style(), QStringLiteral("民谣"));
        QCOMPARE(model.usedTopicRequests(), expected);
        QCOMPARE(storedUsedTopics(model), expected);
    }

    // The settings page's save on a full disk: the old file stays, the log and an alert say so, and
    // the next save writes it.
    void failedSettingsSaveIsSaid()
    {
        AppModel model;
        model.setStyle(QStringLiteral("民谣"));
        QVERIFY(model.saveSettings());
        // Kept as raw bytes, so the comparison after the failed save also notices a file that was
        // cut short or partly rewritten.
        const QByteArray before = readFile(Settings::fileName());
        QSignalSpy alerts(&model, &AppModel::alertRequested);
        // 65,536 characters cannot fit under the limit of 4,096 bytes set below, so the write has
        // to fail.
        model.setStyle(QString(64 * 1024, u'x'));
        {
            // The limit ends with this block, which lets the later save succeed without any change
            // to the model.
            const FileSizeLimit full(4096);
            QVERIFY(!model.saveSettings());
        }
        QCOMPARE(readFile(Settings::fileName()), before);
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().first().toString().startsWith(QStringLiteral("设置保存失败：")));
        QVERIFY(model.logText().contains(QStringLiteral("⚠️ 设置保存失败：")));
        // No setter is called in between: the model still holds the long style after the failure,
        // and saving again is enough to store it.
        QVERIFY(model.saveSettings());
        QCOMPARE(QSettings(Settings::fileName(), QSettings::IniFormat).value(QStringLiteral("style")).toString(),
                 QString(64 * 1024, u'x'));
    }

    // Each key holds a value of the wrong kind: a list for a text, a word for a number, a text for
    // the pending requests and a numeric id in the template catalogue. The model falls back to its
    // defaults, and the last check makes sure the unreadable catalogue stays stored as it was.
    void valuesOfAnotherKindReadAsAbsent()
    {
        Settings s;
        s.setStringList(QStringLiteral("style"), {QStringLiteral("a"), QStringLiteral("b")});
        s.setString(QStringLiteral("submitInterval"), QStringLiteral("soon"));
        s.setString(QStringLiteral("pendingLyricDraftRequests"), QStringLiteral("x"));
        s.setData(QStringLiteral("lyricTemplateCatalog"), QByteArray(R"([{"id":1}])"));
        AppModel model;
        QCOMPARE(model.style(), QStringLiteral("伤感情歌"));
        QCOMPARE(model.submitInterval(), 0);
        QVERIFY(model.pendingLyricIDs().isEmpty());
        QCOMPARE(model.lyricTemplates(), LyricStyleTemplate::builtInCatalogue());
        QCOMPARE(Settings().data(QStringLiteral("lyricTemplateCatalog")), QByteArray(R"([{"id":1}])"));
    }

    // The Chinese and the capitalised Latin spelling are both replaced, while the lower-case model
    // identifier has to come through unchanged.
    void publicTextReplacesTheCodeWord()
    {
        QCOMPARE(AppModel::publicText(QStringLiteral("佩洛积分 Pello 服务 pello_suno")),
                 QStringLiteral("澜禾积分 Halvora 服务 pello_suno"));
    }

    void appendLogStampsEachLine()
    {
        AppModel model;
        model.appendLog(QString());
        model.appendLog(QStringLiteral("佩洛 提交"));
        const QStringList lines = model.logText().split(u'\n');
        // Every entry ends with a line break, so two entries split into three parts, the last one
        // empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\] $)")).match(lines[0]).hasMatch());
        QVERIFY(lines[1].endsWith(QStringLiteral("] 澜禾 提交")));
        QVERIFY(lines[2].isEmpty());
    }

    // With idle advance off, time moves only through advance(), so exactly three seconds pass
    // between the start of the check and its end.
    void spinnerEndsAfterThreeSecondsOfClockTime()
    {
        clock->setIdleAdvance(false);
        AppModel model;
        // The keychain may answer at once; the spinner must end on its own all the same.
        model.setCheckingSession(true);
        clock->advance(std::chrono::seconds(3));
        QVERIFY(!model.checkingSession());
        QVERIFY(!model.isAuthenticated());
    }

    void savedSessionIsRestoredAtStart()
    {
        QVERIFY(await(SessionStore::save(QStringLiteral("hvs_saved"))).value.value_or(false));
        AppModel model;
        // The constructor does not wait for the stored session; it arrives through the event loop,
        // hence the retrying check.
        QTRY_VERIFY(model.isAuthenticated());
        QCOMPARE(model.apiKey(), QStringLiteral("hvs_saved"));
        QVERIFY(!model.checkingSession());
    }

    void lateKeychainReadDoesNotOverrideASignIn()
    {
        QVERIFY(await(SessionStore::save(QStringLiteral("hvs_saved"))).value.value_or(false));
        AppModel model;
        // the user signed in before the read came back
        model.setShouldRestoreSession(false);
        model.setApiKey(QStringLiteral("hvs_fresh"));
        model.setIsAuthenticated(true);
        // Waits for the check to end before looking at the key, so a stored session that came back
        // late has had its chance to overwrite "hvs_fresh".
        QTRY_VERIFY(!model.checkingSession());
        QCOMPARE(model.apiKey(), QStringLiteral("hvs_fresh"));
    }

    // No saveSettings() is called: the setter itself has to store the choice.
    void templateChoiceIsStoredOnEveryAssignment()
    {
        AppModel model;
        model.setLyricTemplateID(QStringLiteral("mass-market"));
        QCOMPARE(Settings().string(QStringLiteral("lyricTemplateID"), {}), QStringLiteral("mass-market"));
    }
};

QTEST_GUILESS_MAIN(TestAppModel)
#include "tst_appmodel.moc"
