// Reading the selected account's musicians off the creator site's artist page in its Chrome.
#include "release/browser/ReleaseSite.h"
#include "release/model/FanqieUploadManager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at global scope, ahead
// of hv, for collectorScript() to call.
static void initModelResources() { Q_INIT_RESOURCE(release_model); }

namespace hv {

namespace {

// The collector's own worst case: 100 pages of up to 8.35 s each, plus the first page's waits.
constexpr std::chrono::milliseconds collectorTimeout{(100 * 8350) + 2 * 8350 + 60'000};

// Registers the resource set before opening the script, since the ":/" path resolves only once
// that is done. Yields an empty string when the file cannot be opened.
QString collectorScript()
{
    initModelResources();
    QFile file(QStringLiteral(":/release/model/musician-collector.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The creator site's domain rule for the artist page: the configured host or any sub-domain of it,
// with the configured scheme and port.
bool isOnCreatorSite(const std::optional<QJsonValue> &value, const ReleaseSite &site)
{
    // A missing answer, a non-string answer and an unconfigured site all count as off-site, so
    // without a configured site no collection gets past its first check.
    if (!value || !value->isString() || !site.isConfigured())
        return false;
    const QUrl url(value->toString(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    const QString domain = site.host.toLower();
    // The leading dot keeps the match on a label boundary: for the domain "a.b", "x.a.b" passes
    // and "xa.b" does not.
    return site.hasSiteSchemeAndPort(url) && (host == domain || host.endsWith(u'.' + domain));
}

} // namespace

void FanqieUploadManager::collectMusicianInfo()
{
    // The working flag admits one run at a time. It is raised here, before the coroutine starts,
    // and runCollection() lowers it through its finish lambda.
    if (isWorking())
        return;
    setIsCollectingMusicians(true);
    setIsWorking(true);
    setMessage(QStringLiteral("正在遍历官网音乐人分页…"));
    runCollection(selectedAccountID(), webView());
}

// Checks the page, runs the script, checks the page and the selection again, and writes account
// data only once the answer reports itself complete. accountID is taken by value so that the
// coroutine frame owns it across suspensions; view is only compared, never dereferenced.
QCoro::Task<> FanqieUploadManager::runCollection(QString accountID, ReleaseWebView *view)
{
    QPointer self(this);
    const auto finish = [self] {
        if (!self)
            return;
        self->setIsWorking(false);
        self->setIsCollectingMusicians(false);
    };
    const ReleaseSite site = ReleaseSite::fromSettings();
    const std::shared_ptr<ChromeSession> session = chromeSession(accountID);
    if (!session) {
        setMessage(QStringLiteral("读取音乐人资料失败：发行浏览器不可用"));
        finish();
        co_return;
    }
    const QString failed = QStringLiteral("读取音乐人资料失败：");
    const QString notOnSite = QStringLiteral("请先在当前账号的番茄官方页面登录");

    std::optional<QJsonValue> location;
    std::optional<QJsonValue> result;
    try {
        location = co_await session->evaluate(QStringLiteral("location.href"));
        // The manager can be destroyed while the coroutine is suspended, so self is tested after
        // every co_await, in the catch block too, before a member is touched.
        if (!self)
            co_return;
        setChromeConnected(true);
        if (!isOnCreatorSite(location, site)) {
            setMessage(notOnSite);
            finish();
            co_return;
        }
        // The limit works out at 835,000 + 16,700 + 60,000 = 911,700 ms, a little over 15 minutes.
        result = co_await session->evaluate(collectorScript(), collectorTimeout);
        if (!self)
            co_return;
        setChromeConnected(true);
        // The page may have moved while the walk ran: trust the result only from the site.
        location = co_await session->evaluate(QStringLiteral("location.href"));
        if (!self)
            co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setMessage(failed + errorText(e));
        finish();
        co_return;
    }
    // The user may have switched account or view during the walk. The result then belongs to the
    // old selection and is dropped without a message.
    if (selectedAccountID() != accountID || webView() != view) {
        finish();
        co_return;
    }
    if (!isOnCreatorSite(location, site)) {
        setMessage(notOnSite);
        finish();
        co_return;
    }

    // A non-string result becomes an empty object, which parses but lacks "complete", so it ends
    // in the incomplete branch and not in a parse error.
    const QByteArray text = result && result->isString() ? result->toString().toUtf8() : QByteArray("{}");
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setMessage(failed + parseError.errorString());
        finish();
        co_return;
    }
    if (!doc.isObject()) {
        finish();
        co_return;
    }
    const QJsonObject o = doc.object();
    // Only the JSON literal true passes; a missing key, 1 or "true" does not. Returning here,
    // before any setter for musicians or accounts, is what keeps the earlier data.
    if (o.value(QStringLiteral("complete")) != QJsonValue(true)) {
        const QJsonValue error = o.value(QStringLiteral("error"));
        setMessage(QStringLiteral("采集未完成：") + (error.isString() ? error.toString() : QStringLiteral("请检查官网音乐人列表"))
                   + QStringLiteral("；原有资料已保留。"));
        finish();
        co_return;
    }

    const QList<FanqieMusician> musicians = collectedMusicians(o.value(QStringLiteral("musicians")));
    const QString nickname = o.value(QStringLiteral("account")).toString();
    const bool loggedIn = o.value(QStringLiteral("loggedIn")).toBool(false);
    setChromeLoginStatus(loggedIn ? QStringLiteral("已登录 · ")
                                        + (nickname.isEmpty() ? QStringLiteral("已登录（昵称未获取）") : nickname)
                                  : QStringLiteral("登录已过期，请在当前账号 Chrome 登录"));
    setChromeLoginRequired(accountID, !loggedIn);
    if (!nickname.isEmpty())
        setPortalAccountName(nickname);
    Q_EMIT chromeConnectionInfoChanged();
    if (!musicians.isEmpty())
        setMusicianCandidates(musicians);
    // The edit is made on a local copy of the list, so it takes effect only through setAccounts().
    // An empty nickname or musician list leaves the stored value alone.
    FanqieAccountList list = accounts();
    const auto account = std::find_if(list.begin(), list.end(), [&](const FanqieAccount &a) { return a.id == selectedAccountID(); });
    if (account != list.end()) {
        if (!nickname.isEmpty())
            account->portalName = nickname;
        if (!musicians.isEmpty())
            account->musicians = musicians;
        setAccounts(list);
        persistAccounts();
    }
    const QJsonValue pages = o.value(QStringLiteral("pages"));
    // Accepts whole numbers only: 3 stays 3, while 2.5 truncates to 2, differs from itself and
    // falls back to 1, as does a missing value.
    const qint64 pageCount = pages.isDouble() && pages.toDouble() == double(qint64(pages.toDouble())) ? qint64(pages.toDouble()) : 1;
    setMessage(musicians.isEmpty()
                   ? QStringLiteral("未从当前页面读取到音乐人；请在番茄网页进入音乐人资料页后重试。")
                   : QStringLiteral("已完整采集 %1 位音乐人（%2 页），按完整 ID 去重。").arg(musicians.size()).arg(pageCount));
    finish();
}

} // namespace hv
