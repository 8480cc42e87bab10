/*
 * Runs the login session: signing in with a password, restoring a stored token, checking it and
 * signing out. Both ways in set the key and the authenticated flag; verifyLogin then tells a
 * rejected token from a passing failure by asking for the balance. The model may be destroyed
 * during any wait, so the coroutines hold a QPointer to it and test that before touching members
 * again.
 */
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "app/SessionStore.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace hv {

namespace {

// An integer member, or nullopt when it is absent or of another kind.
std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    return json::integerOf(object.value(key));
}

QString creditsText(qint64 balance) { return QStringLiteral("可用积分：") + QString::number(balance); }

// The sign-out notice holds only the old token, never the model.
QCoro::Task<> sendLogoutNotice(QPointer<QNetworkAccessManager> network, QUrl url, QString oldToken)
{
    // By now logout has cleared the model's key, so the header is built from the token passed in.
    // The reply is ignored.
    http::Request request(url, std::chrono::seconds(60));
    request.method = "POST";
    request.setHeader("Authorization", "Bearer " + oldToken.toUtf8());
    if (network)
        co_await http::send(*network, std::move(request));
}

} // namespace

QCoro::Task<> AppModel::login()
{
    // Both fields are copied before the first wait, as they can be edited while the request runs.
    const QString email = m_loginEmail.trimmed();
    const QString password = m_loginPassword;
    if (email.isEmpty() || password.isEmpty()) {
        setBalanceText(QStringLiteral("请输入网站账号和密码"));
        co_return;
    }

    QPointer self(this);
    ServiceRequest request = serviceRequest(QStringLiteral("/v1/auth/login"), 60);
    request.setJsonBody(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    QString token;
    qint64 balance = 0;
    try {
        const QJsonObject answer = co_await sendRequest(std::move(request));
        if (!self)
            co_return;
        const QJsonValue value = answer.value(u"access_token");
        token = value.isString() ? value.toString() : QString();
        // A missing balance shows as 0 and does not fail the login, whereas fetchBalance throws
        // for it.
        balance = integerMember(answer, QStringLiteral("balance")).value_or(0);
        // Only a token of the service's form that the keychain took is ever used.
        bool stored = false;
        // With the default prefix "hvs_", a token such as "abc" never reaches the keychain; stored
        // stays false and the login ends in the same error as a refused save.
        if (!token.isEmpty() && token.startsWith(sessionTokenPrefix()))
            stored = co_await SessionStore::save(token);
        if (!self)
            co_return;
        if (!stored)
            throw PelloAppError(QStringLiteral("登录会话无法保存到钥匙串"));
    } catch (...) {
        if (self)
            self->setBalanceText(QStringLiteral("登录失败：") + errorText(std::current_exception()));
        co_return;
    }

    // The key is set before the flag, so code reacting to the flag finds the key in place.
    setApiKey(token);
    setIsAuthenticated(true);
    m_shouldRestoreSession = false;
    setLoginEmail(email);
    setLoginPassword(QString());
    m_settings.setString(QStringLiteral("loginEmail"), email);
    setBalanceText(creditsText(balance));

    co_await refreshCreativePricing();
    if (self)
        startRecordPolling();
}

QCoro::Task<> AppModel::restoreSavedLogin()
{
    if (m_isAuthenticated)
        co_return;
    setBalanceText(QStringLiteral("正在读取系统钥匙串中的已保存登录…"));
    QPointer self(this);
    const QString token = co_await SessionStore::load(true);
    // The user may have signed in by hand while the keychain was being read; the stored token must
    // not replace the newer one.
    if (!self || m_isAuthenticated)
        co_return;
    if (token.isEmpty()) {
        setBalanceText(QStringLiteral("没有可读取的已保存登录，请登录或允许系统钥匙串访问"));
        co_return;
    }
    setApiKey(token);
    setIsAuthenticated(true);
    m_shouldRestoreSession = false;
    co_await verifyLogin();
}

QCoro::Task<> AppModel::verifyLogin()
{
    if (!m_isAuthenticated)
        co_return;
    QPointer self(this);
    qint64 balance = 0;
    // Stays -1 on success, holds the HTTP status of an error reply, and is 0 for any other
    // failure. So 401 ends the session, while 500 or a lost connection keeps it.
    int status = -1;
    try {
        balance = co_await fetchBalance();
    } catch (const APIRequestError &e) {
        status = e.status();
    } catch (...) {
        status = 0;
    }
    if (!self)
        co_return;
    if (status == 401) {
        logout();
        // Set after logout, which writes its own text and would overwrite this one.
        setBalanceText(QStringLiteral("登录已失效，请重新登录"));
    } else if (status >= 0) {
        setBalanceText(QStringLiteral("积分暂时无法刷新，登录会话已保留"));
    } else {
        setBalanceText(creditsText(balance));
        startRecordPolling();
    }
}

QCoro::Task<qint64> AppModel::fetchBalance(CancelToken token)
{
    QPointer self(this);
    co_await refreshCreativePricing(token);
    if (!self)
        throw CancelledError();
    // refreshCreativePricing swallows every request error, a cancellation included, so the token
    // is checked here before the balance is asked for.
    token.throwIfCancelled();
    ServiceRequest request = serviceRequest(QStringLiteral("/v1/balance"), 60);
    addAuth(request);
    const QJsonObject answer = co_await sendRequest(std::move(request), token);
    const auto balance = integerMember(answer, QStringLiteral("balance"));
    if (!balance)
        throw PelloAppError(QStringLiteral("积分数据异常"));
    co_return *balance;
}

QCoro::Task<> AppModel::refreshCreativePricing(CancelToken token)
{
    QPointer self(this);
    ServiceRequest request = serviceRequest(QStringLiteral("/v1/workflow/pricing"), 10);
    addAuth(request);
    QJsonObject answer;
    try {
        answer = co_await sendRequest(std::move(request), token);
    } catch (...) {
        // Prices are optional: on failure the earlier values and the loaded flag stay as they
        // were, and the caller carries on.
        co_return;
    }
    if (!self)
        co_return;
    // A price missing from the answer keeps its earlier value; the loaded flag is set all the
    // same.
    if (const auto lyric = integerMember(answer, QStringLiteral("price_per_lyric")))
        setLyricPrice(*lyric);
    if (const auto music = integerMember(answer, QStringLiteral("price_per_generation")))
        setMusicPrice(*music);
    setCreativePricingLoaded(true);
}

void AppModel::logout()
{
    m_shouldRestoreSession = false;
    // Copied before the key is cleared, because the notice to the service still needs it.
    const QString oldToken = m_apiKey;
    setApiKey(QString());
    setInspirations({});
    setSelectedInspirationIDs({});
    setSelectedInspirationItems({});
    setInspirationTotal(0);
    setInspirationPage(1);
    setInspirationPages(1);
    setIsAuthenticated(false);
    setBalanceText(QStringLiteral("尚未登录"));
    // The empty text deletes the keychain item. The task starts at once and is not awaited, so its
    // result is not looked at.
    SessionStore::save(QString());
    if (oldToken.isEmpty())
        return;
    // Only the URL is taken from this request. Without a valid address the local sign-out still
    // stands and no notice is sent.
    const QUrl url = serviceRequest(QStringLiteral("/v1/auth/logout"), 60).request.url();
    if (url.isValid())
        detach(sendLogoutNotice(m_network.get(), url, oldToken), "sendLogoutNotice");
}

} // namespace hv
