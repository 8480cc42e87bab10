// Page targets of the account's Chromium: the batch's own window, the scans for an interrupted
// batch and for the signing step, navigation, reload, bringing to front, closing.
#include "release/browser/BrowserScripts.h"
#include "release/browser/ChromeUploadSession.h"

#include <QPointer>
#include <QSet>
#include <QWebSocket>

namespace hv {

namespace {
const QString kCreateTarget = QStringLiteral("Target.createTarget");
const QString kBringToFront = QStringLiteral("Page.bringToFront");
const QString kNavigate = QStringLiteral("Page.navigate");
const QString kReload = QStringLiteral("Page.reload");
const QString kBrowserClose = QStringLiteral("Browser.close");
const QString kSongNames = QStringLiteral("song-names.js");
const QString kStoredBatchID = QStringLiteral("stored-batch-id.js");
const QString kSigningButton = QStringLiteral("signing-button.js");
const QString kList = QStringLiteral("/json/list");
} // namespace

// Keeps the order of the target list. An entry that is not an object turns into an empty one, has
// no type and drops out. StrictMode makes a malformed address an invalid QUrl instead of a
// repaired one before the site judges it.
QList<QJsonObject> ChromeUploadSession::uploadPages(const QJsonArray &targets) const
{
    QList<QJsonObject> pages;
    for (const QJsonValue &entry : targets) {
        const QJsonObject target = entry.toObject();
        if (target.value(u"type").toString() != u"page" || !target.value(u"url").isString())
            continue;
        if (m_site.isUploadPage(QUrl(target.value(u"url").toString(), QUrl::StrictMode)))
            pages.append(target);
    }
    return pages;
}

// Two connections are used: connect() supplies a page through which the window is created, then
// the session moves to the new target. Ownership is recorded only after that attach succeeds, so
// an earlier failure leaves m_ownedUploadTargetID as it was.
QCoro::Task<> ChromeUploadSession::newUploadPage(QUrl url)
{
    // This state goes before the address is checked, so a refused address also leaves the session
    // detached and without a signing baseline.
    m_hasSigningBaseline = false;
    disconnect();
    m_targetID.reset();
    if (!m_site.isSitePage(url))
        throw Failure::ofMessage(QStringLiteral("上传页必须是番茄官方网站"));
    QPointer self(this);
    co_await connect();
    const QJsonObject window{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}, {QStringLiteral("newWindow"), true}};
    const QJsonObject created = co_await command(kCreateTarget, window);
    if (!self)
        throw Failure::interrupted();
    if (!created.value(u"targetId").isString())
        throw Failure::ofMessage(QStringLiteral("未能打开本批专属发行窗口"));
    const QString newID = created.value(u"targetId").toString();
    // The create reply is used only for its id; attachTarget() also needs the socket address,
    // which the target list carries.
    const QJsonValue list = co_await endpointJson(kList);
    if (!self)
        throw Failure::interrupted();
    QJsonObject target;
    if (list.isArray()) {
        for (const QJsonValue &entry : list.toArray()) {
            // One entry that is not an object voids the whole list, even if the new window was
            // already found.
            if (!entry.isObject()) {
                target = {};
                break;
            }
            // The isString() test matters because a missing id reads as an empty string and would
            // equal an empty newID. The first match is kept.
            if (target.isEmpty() && entry.toObject().value(u"id").toString() == newID
                && entry.toObject().value(u"id").isString())
                target = entry.toObject();
        }
    }
    if (target.isEmpty())
        throw Failure::ofMessage(QStringLiteral("未能打开本批专属发行窗口"));
    co_await attachTarget(target);
    if (!self)
        throw Failure::interrupted();
    m_ownedUploadTargetID = newID;
    co_await command(kBringToFront);
    if (!self)
        throw Failure::interrupted();
    // The start-up tab goes only once the new window is attached, and stays if both are the same
    // target. Its id is forgotten even when closing fails, so it is tried once.
    if (m_startupTargetID && *m_startupTargetID != newID) {
        const QString startup = *m_startupTargetID;
        try {
            const QString close = QStringLiteral("/json/close/") + encodeAll(startup);
            co_await endpointText(close);
        } catch (const std::exception &) {
            // the user may have closed the start-up tab already
        }
        if (self)
            m_startupTargetID.reset();
    }
}

// Attaches to the upload pages in turn and adopts one only if it is the single match; two matches
// give false just as none does. After false the ownership is unchanged and the session is not
// moved back to the page it had before.
QCoro::Task<bool> ChromeUploadSession::selectBatchPage(QStringList titles, std::optional<QString> batchID)
{
    m_hasSigningBaseline = false;
    QPointer self(this);
    co_await connect();
    const QList<QJsonObject> pages = uploadPages(co_await targetList());
    const QSet<QString> wanted(titles.cbegin(), titles.cend());
    QList<QJsonObject> matches;
    for (const QJsonObject &page : pages) {
        if (!self)
            throw Failure::interrupted();
        // Outside the try on purpose: a page that cannot be attached ends the scan, while a script
        // failure below merely skips that page.
        co_await attachTarget(page);
        std::optional<QJsonValue> names, stored;
        try {
            names = co_await evaluate(browserScript(kSongNames));
            stored = co_await evaluate(browserScript(kStoredBatchID));
        } catch (const Failure &failure) {
            // A document that cannot be read (an error page, one still loading) is not the batch's page.
            if (failure.isInterrupted() || !self)
                throw;
            continue;
        }
        bool match = false;
        if (batchID) {
            // With a batch ID the titles play no part: a page without a stored string never
            // matches.
            match = stored && stored->isString() && stored->toString() == *batchID;
        } else {
            QStringList shown;
            if (names && names->isArray()) {
                for (const QJsonValue &name : names->toArray())
                    if (name.isString())
                        shown.append(name.toString());
                    else {
                        // A single entry that is not a string discards the names gathered so far,
                        // so the page cannot match on a partial list.
                        shown.clear();
                        break;
                    }
            }
            // The page may show fewer songs than wanted, but no others: with titles A, B, C a page
            // showing A, B matches and one showing A, D does not. The empty test is needed because
            // all_of is true for an empty list.
            match = !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(),
                                                    [&](const QString &name) { return wanted.contains(name); });
        }
        if (match)
            matches.append(page);
    }
    if (matches.size() != 1)
        co_return false;
    // The scan moved on past the match, so it has to be attached again. The ownership set below is
    // what lets closeCurrentUploadPage() close it later.
    co_await attachTarget(matches.first());
    if (!self)
        throw Failure::interrupted();
    m_ownedUploadTargetID = m_targetID;
    co_return true;
}

// Scans like selectBatchPage(), but a script failure ends the scan instead of skipping the page,
// and neither the ownership nor the signing baseline is changed.
QCoro::Task<bool> ChromeUploadSession::resumeSigningPage()
{
    QPointer self(this);
    co_await connect();
    const QList<QJsonObject> pages = uploadPages(co_await targetList());
    QList<QJsonObject> matches;
    for (const QJsonObject &page : pages) {
        if (!self)
            throw Failure::interrupted();
        co_await attachTarget(page);
        const std::optional<QJsonValue> shown = co_await evaluate(browserScript(kSigningButton));
        if (shown && shown->isBool() && shown->toBool())
            matches.append(page);
    }
    if (matches.size() != 1)
        co_return false;
    co_await attachTarget(matches.first());
    co_return true;
}

QCoro::Task<> ChromeUploadSession::navigate(QUrl url)
{
    // Detaching comes first, so commands still waiting fail as interrupted even when the address
    // is then refused.
    disconnect();
    m_targetID.reset();
    // Only the configured site is ever loaded in the account's browser.
    if (!m_site.isSitePage(url))
        throw Failure::ofMessage(QStringLiteral("上传页必须是番茄官方网站"));
    co_await connect();
    const QJsonObject load{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    co_await command(kNavigate, load);
    co_await command(kBringToFront);
}

// The reload discards the page's window.hvUploader; until it is there again, evaluate() answers
// uploader calls with an interruption.
QCoro::Task<> ChromeUploadSession::reload()
{
    co_await connect();
    co_await command(kReload);
}

QCoro::Task<> ChromeUploadSession::show()
{
    QPointer self(this);
    try {
        co_await connect();
        co_await command(kBringToFront);
        co_return;
    } catch (const Failure &failure) {
        // Only an interruption earns the second attempt; a time-out, for one, goes to the caller,
        // as does a failure of the second attempt itself.
        if (!failure.isInterrupted() || !self)
            throw;
    }
    // The user quit the browser or closed the page: open the account's browser afresh, once.
    disconnect();
    m_targetID.reset();
    co_await connect();
    co_await command(kBringToFront);
}

QCoro::Task<> ChromeUploadSession::closeCurrentUploadPage()
{
    // Only the batch's own page is closed. disconnect() keeps m_targetID, so this also works after
    // the socket is gone, the request being an HTTP one.
    if (!m_targetID || !m_ownedUploadTargetID || *m_targetID != *m_ownedUploadTargetID)
        co_return;
    QPointer self(this);
    const QString close = QStringLiteral("/json/close/") + encodeAll(*m_ownedUploadTargetID);
    // If this throws, both ids survive and the call can be repeated; after success they are
    // cleared and a second call returns at the guard.
    co_await endpointText(close);
    if (!self)
        co_return;
    // Unlike disconnect(), commands still waiting are left to their own time-out.
    closeSocket(QWebSocketProtocol::CloseCodeNormal);
    m_targetID.reset();
    m_ownedUploadTargetID.reset();
}

QCoro::Task<> ChromeUploadSession::closeBrowser()
{
    QPointer self(this);
    try {
        // Sent without connect(), so a detached session does not start a browser merely to quit
        // it.
        co_await command(kBrowserClose);
    } catch (const std::exception &) {
        // the browser may already be gone, or closing it drops the socket before the reply
    }
    if (self)
        disconnect();
}

} // namespace hv
