/*
 * Checks how a Kugou session identity is made, encoded, stored and restored. The first cases work
 * on plain values and JSON; the later ones save through the secret service and read back with
 * storedSession(), whose state tells Missing, Stored and Undecodable apart. On top of that come
 * the client's device step, which completes and stores the identity, and the model's start, which
 * restores a login from it. The stored session is forgotten before a case runs, so a case starts
 * from nothing but what it saves itself.
 */
#include "KugouFixture.h"
#include "app/AppModel.h"
#include "base/Clock.h"
#include "app/SessionStore.h"

#include <QRegularExpression>

using namespace hv;
using namespace hv::test;

namespace {
// Anchoring makes the pattern cover the whole text. Without it, 33 hex digits would pass a check
// for "[0-9a-f]{32}", because a part of them matches.
bool matches(const QString &text, const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

} // namespace

class TestKugouSession : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows cannot see
    // one another's stored session.
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
    }
    void cleanup() { home.reset(); }

    void freshIdentityHasTheDeviceShape()
    {
        // Two default-made sessions are compared because a single one could not show that guid and
        // dev differ from one identity to the next.
        const KugouSession a, b;
        QVERIFY(matches(a.guid, "[0-9a-f]{32}"));
        QVERIFY(matches(a.dev, "[0-9A-F]{10}"));
        // A lone dash stands in dfid from the start, while mid stays empty until the device step
        // fills it in.
        QCOMPARE(a.dfid, QStringLiteral("-"));
        QVERIFY(a.mid.isEmpty() && a.token.isEmpty() && a.userID.isEmpty() && a.nickname.isEmpty());
        QVERIFY(!a.isLoggedIn());
        QVERIFY(a.guid != b.guid);
        QVERIFY(a.dev != b.dev);
    }

    void machineIDIsTheDigestInDecimal_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("mid");
        // The MD5 of "abc" is 900150983cd24fb0d6963f7d28e17f72. Read as one 128-bit number and
        // written in decimal, that gives the 39 digits here, more than any 64-bit integer type can
        // hold.
        QTest::newRow("abc") << "abc" << "191415658344158766168031473277922803570";
        QTest::newRow("39 digits") << "0123456789abcdef0123456789abcdef" << "176905054734845483393488264506404844848";
        // digest 009e9a8a…: two leading zero digits, no leading zero in the decimal form
        QTest::newRow("digest starting with 0") << "502e4a16930e414107ee22b6198c578f"
                                                << "823517359260067492711991770747305592";
    }
    void machineIDIsTheDigestInDecimal()
    {
        QFETCH(QString, guid);
        QFETCH(QString, mid);
        QCOMPARE(KugouSession::machineID(guid), mid);
    }

    void jsonNeedsAllSevenStringMembers_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("wrongType");
        // Each key makes two rows, one with the member removed and one with it holding a number,
        // so seven keys give 14 rows.
        for (const char *key : {"guid", "mid", "dev", "dfid", "token", "userID", "nickname"}) {
            QTest::addRow("without %s", key) << QString::fromLatin1(key) << false;
            QTest::addRow("%s not a string", key) << QString::fromLatin1(key) << true;
        }
    }
    void jsonNeedsAllSevenStringMembers()
    {
        QFETCH(QString, drop);
        QFETCH(bool, wrongType);
        KugouSession s;
        s.token = QStringLiteral("t");
        QJsonObject o = QJsonDocument::fromJson(s.toJson()).object();
        // The count ties the key list of the data function to the real encoding: an eighth member
        // would fail here until it gets rows of its own.
        QCOMPARE(o.size(), 7);
        QCOMPARE(KugouSession::fromJson(s.toJson()), s);
        if (wrongType)
            o.insert(drop, 5);
        else
            o.remove(drop);
        // One missing or mistyped member makes fromJson() return no session at all, not one with a
        // gap filled in.
        QVERIFY(!KugouSession::fromJson(QJsonDocument(o).toJson()));
    }

    void sessionRoundTripsThroughTheSecretService()
    {
        // nothing stored: each load is a different fresh identity, and nothing is written
        const KugouSession first = *await(KugouSessionStore::load()).value;
        // load() hands out a new identity when nothing is stored but does not save it, so two
        // loads in a row disagree on guid. Storing is left to save() and the device step.
        const KugouSession second = *await(KugouSessionStore::load()).value;
        QVERIFY(first.guid != second.guid);
        QCOMPARE(storedSession().state, KugouSessionStore::ReadState::Missing);

        KugouSession s;
        s.mid = QStringLiteral("42");
        // The token carries characters that form encoding would change, and the nickname is not
        // ASCII; both have to come back unaltered.
        s.token = QStringLiteral("tok+en/&=");
        s.userID = QStringLiteral("987");
        s.nickname = QStringLiteral("夜听");
        QVERIFY(!await(KugouSessionStore::save(s)).error);
        QCOMPARE(storedSession().state, KugouSessionStore::ReadState::Stored);
        QCOMPARE(storedSession().session, s);

        // a later save replaces the item (a logout keeps the device fields)
        KugouSession loggedOut = s;
        loggedOut.token.clear();
        loggedOut.userID.clear();
        loggedOut.nickname.clear();
        QVERIFY(!await(KugouSessionStore::save(loggedOut)).error);
        // This read goes through load(). Since a fresh identity would have another guid, equality
        // proves that the stored item was used.
        QCOMPARE(*await(KugouSessionStore::load()).value, loggedOut);
    }

    void undecodableItemLoadsAsAFreshIdentity()
    {
        KugouSession s;
        QJsonObject o = QJsonDocument::fromJson(s.toJson()).object();
        o.remove(QStringLiteral("nickname"));
        // The item is written straight through the keychain, since save() takes a session and so
        // offers no way to leave a member out. The outer dereference checks the success flag that
        // the write returns.
        QVERIFY(*await(keychain::write(KugouSessionStore::service, KugouSessionStore::account,
                                       QString::fromUtf8(QJsonDocument(o).toJson())))
                     .value);
        const auto read = storedSession();
        QCOMPARE(read.state, KugouSessionStore::ReadState::Undecodable);
        // Even for an undecodable item the read carries a usable session: a new identity, with
        // nothing taken over from the broken item.
        QVERIFY(read.session.guid != s.guid);
        QVERIFY(read.session.mid.isEmpty());
    }

    void deviceStoresTheIdentityOnce()
    {
        const auto first = await(KugouClient::device());
        QVERIFY(!first.error);
        // device() derives mid from guid and has saved the result by the time it answers, which is
        // why the stored copy already equals the returned one.
        QCOMPARE(first.value->mid, KugouSession::machineID(first.value->guid));
        const KugouSession stored = storedSession().session;
        QCOMPARE(stored, *first.value);
        // A decimal number below 2^128 has at most 39 digits, and the first is never a zero, hence
        // one digit from 1 to 9 and up to 38 more.
        QVERIFY(matches(stored.mid, "[1-9][0-9]{0,38}"));

        const auto again = await(KugouClient::device());
        QCOMPARE(*again.value, stored);
    }

    void deviceKeepsAMachineIDAlreadySet()
    {
        KugouSession s;
        s.mid = QStringLiteral("123"); // not what the digest would give: must not be recomputed
        QVERIFY(!await(KugouSessionStore::save(s)).error);
        QCOMPARE(await(KugouClient::device()).value->mid, QStringLiteral("123"));
        QCOMPARE(storedSession().session.mid, QStringLiteral("123"));
    }

    // Being logged in takes both a token and a user id. The nickname comes back in every row, also
    // in those that do not count as logged in.
    void startTaskRestoresTheLogin_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("token and user id") << "t" << "987" << true;
        QTest::newRow("no user id") << "t" << "" << false;
        QTest::newRow("no token") << "" << "987" << false;
    }
    void startTaskRestoresTheLogin()
    {
        QFETCH(QString, token);
        QFETCH(QString, userID);
        QFETCH(bool, loggedIn);
        KugouSession s;
        s.token = token;
        s.userID = userID;
        s.nickname = QStringLiteral("夜听");
        QVERIFY(!await(KugouSessionStore::save(s)).error);

        AppModel model;
        // The spy is connected after the model is constructed and still sees the change, because
        // the stored session arrives through the event loop that QTRY_COMPARE runs.
        QSignalSpy nickname(&model, &AppModel::kugouNicknameChanged);
        QTRY_COMPARE(nickname.size(), 1);
        QCOMPARE(model.kugouLoggedIn(), loggedIn);
        QCOMPARE(model.kugouNickname(), QStringLiteral("夜听"));
        QCOMPARE(storedSession().session, s); // the restore writes nothing
    }
};

QTEST_GUILESS_MAIN(TestKugouSession)
#include "tst_kugousession.moc"
