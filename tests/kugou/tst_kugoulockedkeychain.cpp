#include "KugouFixture.h"

#include <QProcess>

using namespace hv;
using namespace hv::test;

namespace {
// Locks the default collection of the test keyring through its own tool.
bool lockKeyring()
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                 QStringLiteral("['/org/freedesktop/secrets/collection/login']")});
    return gdbus.waitForFinished(10000) && gdbus.exitCode() == 0;
}
} // namespace

// A locked keychain, in a test of its own: the test keyring cannot be unlocked again without a prompt.
class TestKugouLockedKeychain : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        forgetKugouSession();
    }
    void cleanup() { home.reset(); }

    void lockedKeychainNeverReplacesASavedLogin()
    {
        KugouSession login;
        login.mid = QStringLiteral("42");
        login.token = QStringLiteral("t");
        login.userID = QStringLiteral("1");
        QVERIFY(!await(KugouSessionStore::save(login)).error);
        if (!lockKeyring())
            QSKIP("the test keyring cannot be locked here");

        QCOMPARE(storedSession().state, KugouSessionStore::ReadState::Unavailable);
        const auto device = await(KugouClient::device());
        QCOMPARE(errorOf(device.error), QStringLiteral("无法读取酷狗本机登录信息，请确认系统钥匙串已解锁"));
        KugouSession other;
        const auto saved = await(KugouSessionStore::save(other));
        QCOMPARE(errorOf(saved.error), QStringLiteral("无法保存酷狗本机登录信息"));
        QCOMPARE(storedSession().state, KugouSessionStore::ReadState::Unavailable); // the saved login is still there
    }
};

QTEST_GUILESS_MAIN(TestKugouLockedKeychain)
#include "tst_kugoulockedkeychain.moc"
