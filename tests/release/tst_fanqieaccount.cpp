/*
 * Pins how account lists travel through JSON: the keys a fresh account writes, the ones it leaves
 * out, and the input that fails a whole list. Several decoding cases derive their bytes from one
 * minimal account text by inserting or removing a key, so that text has to decode by itself. The
 * last case covers equality and hashing of musicians, on which set membership rests.
 */
#include "base/Json.h"
#include "release/model/FanqieAccount.h"

#include <QJsonDocument>
#include <QUuid>
#include <QtTest>

using namespace hv;
using namespace Qt::StringLiterals;

namespace {
// Ends in its only closing brace, so replacing "}" in a copy adds keys inside the object. A nested
// object in this text would receive them too.
const QByteArray requiredAccount =
    R"({"id":"A","label":"番茄账号 1","portalName":"","musicianName":"","musicianID":"","lyricist":"","composer":"","coverPath":""})";
}

class TestFanqieAccount : public QObject
{
    Q_OBJECT

private slots:
    void makeWritesItsDefaultsAndLeavesTheSettingsAbsent()
    {
        const FanqieAccount a = FanqieAccount::make(3);
        QCOMPARE(a.label, u"番茄账号 3"_s);
        QVERIFY(!QUuid::fromString(a.id).isNull());
        // fromString takes either case, so the upper-case form needs a check of its own.
        QCOMPARE(a.id, a.id.toUpper());
        const QJsonObject o = a.toJson();
        QCOMPARE(o.value(u"musicians"_s), QJsonValue(QJsonArray()));
        QCOMPARE(o.value(u"musicianProfiles"_s), QJsonValue(QJsonObject()));
        QCOMPARE(o.value(u"producer"_s), QJsonValue(u""_s));
        QCOMPARE(o.value(u"automaticSubmit"_s), QJsonValue(false));
        QCOMPARE(o.value(u"isAIWork"_s), QJsonValue(false));
        QCOMPARE(o.value(u"aiDefaultNoApplied"_s), QJsonValue(true));
        for (const char *absent : {"automaticQueueSince", "useAccountSelf", "authorizationMode", "signingIdentity",
                                   "signingCompany", "randomNaming", "suffixPool", "firstVersionSuffix",
                                   "secondVersionSuffix", "albumSongLimit", "fastReleaseMode", "keepElectronicSignPage"})
            QVERIFY2(!o.contains(QLatin1StringView(absent)), absent);
        // Whole objects are compared: a round trip may neither add one of the absent keys nor lose
        // a default.
        QCOMPARE(FanqieAccount::fromJson(o).toJson(), o);
    }

    void decodingFailsTheWholeArrayOnOneBadAccount_data()
    {
        QTest::addColumn<QByteArray>("data");
        QByteArray noMusicianID = requiredAccount;
        noMusicianID.replace(R"("musicianID":"",)", "");
        QTest::newRow("no musicianID") << QByteArray('[' + requiredAccount + ',' + noMusicianID + ']');
        // The outer account is complete; the missing key sits one level down, in the profile
        // stored under "1".
        QTest::newRow("profile without producer")
            << QByteArray('[' + QByteArray(requiredAccount).replace("}", R"(,"musicianProfiles":{"1":{"lyricist":"","composer":"","coverPath":""}}})") + ']');
        QTest::newRow("not an array") << requiredAccount;
        QTest::newRow("not JSON") << QByteArray("[");
    }
    void decodingFailsTheWholeArrayOnOneBadAccount()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeFanqieAccounts(data));
    }

    void requiredOnlyAccountAndNullsDecode()
    {
        const QByteArray data = '[' + QByteArray(requiredAccount).replace("}", R"(,"suffixPool":null,"unknown":1,"musicianProfiles":{"1":{"lyricist":"a","composer":"b","producer":"","coverPath":""}}})") + ']';
        const FanqieAccount a = decodeFanqieAccounts(data).first();
        QVERIFY(!a.suffixPool);
        QVERIFY(!a.musicians);
        QVERIFY(!a.musicianProfiles->value(u"1"_s).coverSize);
        QCOMPARE(decodeFanqieAccounts(encodeFanqieAccounts({a})).first().toJson(), a.toJson());
    }

    void musicianEqualityAndHashSeeEveryField()
    {
        const FanqieMusician base{u"1234567890"_s, u"歌手"_s, std::nullopt, u"https://a/1.png"_s};
        FanqieMusician otherAvatar = base;
        otherAvatar.avatarURL = u"https://a/2.png"_s;
        // An absent profile address and an empty one are different values, for equality and for
        // the hash.
        FanqieMusician emptyProfile = base;
        emptyProfile.profileURL = u""_s;
        QVERIFY(!(base == otherAvatar));
        QVERIFY(!(base == emptyProfile));
        QVERIFY(qHash(base) != qHash(emptyProfile));
        QCOMPARE(qHash(base), qHash(FanqieMusician(base)));
        // Four entries, of which base appears twice, leave three.
        const QSet<FanqieMusician> set{base, otherAvatar, emptyProfile, base};
        QCOMPARE(set.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestFanqieAccount)
#include "tst_fanqieaccount.moc"
