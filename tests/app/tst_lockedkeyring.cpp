// Its own program: locking the test keyring cannot be undone without a prompt.
#include "TestClock.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "base/Keychain.h"
#include "app/SessionStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QtTest>

using namespace hv;
using namespace hv::test;

namespace {
QDBusMessage secretService(const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"), method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}
// Stands in for the keyring's unlock prompter: counts every call and refuses it at once.
class PromptWatch : public QDBusVirtualObject
{
public:
    int calls = 0;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++calls;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no prompts here")));
        return true;
    }
};
} // namespace

class TestLockedKeyring : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;

private slots:
    void lockedItemReadsAsNoSessionWithoutAPrompt()
    {
        home = std::make_unique<IsolatedHome>();
        PromptWatch prompter;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &prompter, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QVERIFY(await(SessionStore::save(QStringLiteral("hvs_locked"))).value.value_or(false));
        QCOMPARE(await(SessionStore::load(false)).value, QStringLiteral("hvs_locked"));

        const QDBusMessage lock = secretService(
            QStringLiteral("Lock"),
            {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")})});
        QCOMPARE(lock.type(), QDBusMessage::ReplyMessage);

        // The read without interaction ends by itself (a prompt left open would never end it).
        const auto read = await(SessionStore::load(false), 30000);
        QVERIFY(read.done);
        QCOMPARE(read.value, QString());
        QCOMPARE(prompter.calls, 0);

        // the item is still there, only locked
        const QMap<QString, QString> attributes{{QStringLiteral("user"), SessionStore::account},
                                                {QStringLiteral("server"), SessionStore::service}};
        const QDBusMessage search = secretService(QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
        QCOMPARE(search.type(), QDBusMessage::ReplyMessage);
        QVERIFY(qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(0)).isEmpty());
        QCOMPARE(qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(1)).size(), 1);

        // On a clock that never moves, the 3-second spinner limit cannot end the check: only the read can.
        TestClock still(TestClock::Advance::manual);
        AppModel model;
        QTRY_VERIFY_WITH_TIMEOUT(!model.checkingSession(), 30000);
        QVERIFY(!model.isAuthenticated());
        QVERIFY(model.apiKey().isEmpty());
        QCOMPARE(model.balanceText(), QStringLiteral("尚未验证"));
        QCOMPARE(prompter.calls, 0);

        // the read the user asked for may prompt; a refused prompt is no session, with no keyring text
        await(model.restoreSavedLogin(), 10000);
        QVERIFY(prompter.calls > 0);
        QCOMPARE(model.balanceText(), QStringLiteral("没有可读取的已保存登录，请登录或允许系统钥匙串访问"));
        QVERIFY(!model.isAuthenticated());
        bus.unregisterObject(QStringLiteral("/"));
    }
};

QTEST_GUILESS_MAIN(TestLockedKeyring)
#include "tst_lockedkeyring.moc"
