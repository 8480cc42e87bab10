#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "kugou/KugouClient.h"
#include "kugou/KugouSessionStore.h"

#include <QPointer>
#include <QUuid>

namespace hv {

using namespace std::chrono_literals;

namespace {
constexpr int maxQRChecks = 90;
const QString qrExpiredText = QStringLiteral("二维码已过期，请刷新");
} // namespace

void AppModel::startKugouLogin()
{
    m_kugouPollTask.cancel();
    setKugouLoginStatus(QStringLiteral("正在生成酷狗登录二维码…"));
    detach(createKugouQR(++m_kugouLoginSerial), "createKugouQR");
}

QCoro::Task<> AppModel::createKugouQR(qint64 serial)
{
    QPointer self(this);
    try {
        const KugouClient::QRCode qr = co_await KugouClient::createQR();
        // A newer start or a logout came first: its state wins, and only one poll may run.
        if (!self || m_kugouLoginSerial != serial)
            co_return;
        setKugouQRCode(qr.image);
        setKugouLoginStatus(QStringLiteral("请用酷狗音乐 App 扫码"));
        m_kugouPollTask = CancelToken::create();
        detach(pollKugouQR(qr.key, m_kugouPollTask), "pollKugouQR");
    } catch (...) {
        if (self && m_kugouLoginSerial == serial)
            setKugouLoginStatus(publicText(errorText(std::current_exception())));
    }
}

QCoro::Task<> AppModel::pollKugouQR(QString key, CancelToken token)
{
    QPointer self(this);
    for (int checks = 0;;) {
        if (token.isCancelled())
            co_return;
        QString state;
        try {
            state = co_await KugouClient::checkQR(key, token);
        } catch (...) {
            if (self && !token.isCancelled())
                setKugouLoginStatus(publicText(errorText(std::current_exception())));
            co_return;
        }
        // A check answered after a new login or a logout is dropped.
        if (!self || token.isCancelled())
            co_return;
        if (state == u"confirmed") {
            co_await confirmKugouLogin(token);
            co_return;
        }
        if (state == u"expired") {
            setKugouLoginStatus(qrExpiredText);
            co_return;
        }
        if (state == u"scanned")
            setKugouLoginStatus(QStringLiteral("已扫码，请在手机上确认"));

        co_await clock().sleep(2s, token);
        if (!self || token.isCancelled())
            co_return;
        if (++checks >= maxQRChecks) {
            setKugouLoginStatus(qrExpiredText);
            co_return;
        }
    }
}

QCoro::Task<> AppModel::confirmKugouLogin(CancelToken token)
{
    QPointer self(this);
    const KugouSession session = co_await KugouSessionStore::load();
    if (!self || token.isCancelled())
        co_return;
    setKugouLoggedIn(true);
    setKugouNickname(session.nickname);
    setKugouQRCode(QImage());
    setKugouLoginStatus(QStringLiteral("酷狗已登录：") + session.nickname);
    loadReferenceRanks();
}

QCoro::Task<> AppModel::logoutKugou()
{
    QPointer self(this);
    m_kugouPollTask.cancel();
    ++m_kugouLoginSerial; // a QR code still being made must not start a poll after this

    const KugouSessionStore::ReadResult stored = co_await KugouSessionStore::read();
    if (!self)
        co_return;
    try {
        // Saving a fresh identity over an item that could not be read would lose the device identity.
        if (stored.state == KugouSessionStore::ReadState::Unavailable)
            throw PelloAppError(QStringLiteral("无法读取酷狗本机登录信息，请确认系统钥匙串已解锁"));
        KugouSession session = stored.session;
        session.token.clear();
        session.userID.clear();
        session.nickname.clear();
        co_await KugouSessionStore::save(session);
    } catch (...) {
        if (self)
            setKugouLoginStatus(publicText(errorText(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;

    m_rankLoadTask.cancel();
    m_rankLoadEpoch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_rankCache.clear();
    setRankLoading(false);
    setKugouLoggedIn(false);
    setKugouNickname(QString());
    setKugouQRCode(QImage());
    setReferenceRanks({});
    setReferences({});
    setSelectedReference(std::nullopt);
    setSelectedReferenceIDs({});
    setSelectedReferences({});
    setReferenceLyrics(QString());
    setKugouLoginStatus(QStringLiteral("已退出酷狗"));
}

} // namespace hv
