/*
 * Plays the creator site over local HTTP. One handler takes every GET and POST and splits them
 * into control calls under /__standin/ and pages chosen by the Host header. A page is a bare shell
 * that loads site.js; what the pages post back goes through control(), which records it in the
 * members. Rows and files gather for the current form, submit() joins them into a batch of new
 * works in state 待授权, and a signature moves those works to 审核中. state() and the other accessors
 * read the same members, so a test sees what the site has received.
 */
#include "CreatorSiteStandin.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUuid>

namespace hv::test {

namespace {

QString bareHost(const StandinRequest &request)
{
    QString host = QString::fromLatin1(request.header("host")).toLower();
    const int colon = host.lastIndexOf(u':');
    // A header ending in "]" is an IPv6 literal without a port, such as [::1], whose last colon
    // belongs to the address.
    if (colon > 0 && !host.endsWith(u']'))
        host.truncate(colon);
    if (host.startsWith(u"www."))
        host.remove(0, 4);
    return host;
}

StandinReply html(const QByteArray &body, int status = 200)
{
    return StandinReply::raw(body, status, "text/html; charset=utf-8");
}

// An empty or malformed body, or one that is no object, gives an empty object, so callers read
// missing fields as empty strings or 0 and need no error path.
QJsonObject objectOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

} // namespace

CreatorSiteStandin::CreatorSiteStandin(QObject *parent) : QObject(parent)
{
    // A file arrives as one request body, so up to 64 MiB (67108864 bytes) is accepted;
    // setMaxUploadBytes() changes this same limit.
    m_server.setMaxBodyBytes(64 * 1024 * 1024);
    m_server.setLoggedBodyLimit(4096); // files come back whole; the log keeps no copies
    // Both wildcard routes lead to answer(), because the choice of reply depends on the host as
    // well as the path.
    auto handler = [this](const StandinRequest &request) { return answer(request); };
    m_server.route(QStringLiteral("GET *"), handler);
    m_server.route(QStringLiteral("POST *"), handler);
}

QUrl CreatorSiteStandin::url(const QString &path, const QString &host) const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(host);
    u.setPort(port());
    // setPath() would encode a "?" as part of the path, so the query is split off: "/works?tab=1"
    // becomes the path "/works" and the query "tab=1".
    const int query = path.indexOf(u'?');
    u.setPath(query < 0 ? path : path.left(query));
    if (query >= 0)
        u.setQuery(path.mid(query + 1));
    return u;
}

QUrl CreatorSiteStandin::controlUrl(const QString &name) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/__standin/%2").arg(port()).arg(name));
}

QJsonObject CreatorSiteStandin::state() const
{
    QJsonArray rows;
    QStringList keys = m_rows.keys();
    // The keys are row numbers held as text and would come out as "10", "2"; comparing them as
    // numbers gives 2, 10.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (const QString &key : keys)
        rows.append(m_rows.value(key));
    return QJsonObject{{QStringLiteral("loads"), m_loads},     {QStringLiteral("rows"), rows},
                       {QStringLiteral("events"), m_events},   {QStringLiteral("batches"), m_batches},
                       {QStringLiteral("works"), m_works},     {QStringLiteral("loggedIn"), hasSession()},
                       {QStringLiteral("scenario"), m_scenario}};
}

QJsonArray CreatorSiteStandin::events(const QString &type) const
{
    if (type.isEmpty())
        return m_events;
    QJsonArray out;
    for (const QJsonValue &event : m_events)
        if (event[u"type"].toString() == type)
            out.append(event);
    return out;
}

int CreatorSiteStandin::pageLoads(const QString &path) const
{
    // Counts the load events that page scripts reported, not the GET requests served, so a page
    // whose script did not run is not counted.
    int count = 0;
    for (const QJsonValue &load : m_loads)
        count += load[u"path"].toString() == path;
    return count;
}

void CreatorSiteStandin::resetState()
{
    // Only what the site received is cleared. The scenario, the sessions, the credentials and both
    // ID counters stay, so works made after a reset do not take the numbers of those before it.
    m_loads = {};
    m_events = {};
    m_form.clear();
    m_rows = {};
    m_batches = {};
    m_works = {};
}

void CreatorSiteStandin::addWork(const QString &id, const QString &title, const QString &state, const QString &batch)
{
    m_works.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
                               {QStringLiteral("state"), state}, {QStringLiteral("batch"), batch}});
}

void CreatorSiteStandin::setWorkState(const QString &id, const QString &state)
{
    // at() gives a copy, so the changed object must be put back with replace(). The loop runs on
    // after a match, and an unknown ID changes nothing.
    for (qsizetype i = 0; i < m_works.size(); ++i) {
        QJsonObject work = m_works.at(i).toObject();
        if (work[u"id"].toString() == id) {
            work[QStringLiteral("state")] = state;
            m_works.replace(i, work);
        }
    }
}

void CreatorSiteStandin::setCredentials(const QString &account, const QString &password)
{
    m_account = account;
    m_password = password;
}

bool CreatorSiteStandin::signedIn(const StandinRequest &request) const
{
    // The header holds pairs parted by semicolons, as in "a=1; hv_site_session=abc"; mid(16) skips
    // the 16 characters of "hv_site_session=". Without a cookie header the single empty part
    // matches nothing.
    for (const QByteArray &part : request.header("cookie").split(';')) {
        const QByteArray cookie = part.trimmed();
        if (cookie.startsWith("hv_site_session=") && m_sessions.contains(cookie.mid(16)))
            return true;
    }
    return false;
}

StandinReply CreatorSiteStandin::answer(const StandinRequest &request)
{
    const QString host = bareHost(request);
    if (request.path.startsWith(u"/__standin/"))
        return control(request, host);
    if (host == QLatin1String(siteHost) || host == QLatin1String(lookAlikeHost) || host == QLatin1String(esignHost))
        return page(request, host);
    return html("<!doctype html><title>404</title>", 404);
}

StandinReply CreatorSiteStandin::page(const StandinRequest &request, const QString &host)
{
    if (request.method != "GET" || request.path == u"/favicon.ico")
        return html("", 404);
    const bool esign = host == QLatin1String(esignHost);
    // Both sides must agree: the e-sign host serves only paths under /v2/open/sign, the site hosts
    // everything else. A sign path on fanqie.test and "/" on esign.test therefore both give 404.
    if (esign != request.path.startsWith(u"/v2/open/sign"))
        return html("<!doctype html><title>404</title>", 404);
    // Login pages are exempt, as a visitor without a session could otherwise never sign in; e-sign
    // pages do not depend on the site's session.
    const bool gated = m_requireLogin && !esign && !request.path.contains(u"login") && !signedIn(request);
    QByteArray body = "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>番茄音乐人</title>"
                      "<link rel=\"stylesheet\" href=\"/__standin/assets/site.css\"></head><body>";
    // The server sends no redirect, just a flag for the page's script. It has to stand before
    // site.js, since scripts run in document order.
    if (gated)
        body += "<script>window.__standinLoginRequired = true;</script>";
    body += "<script src=\"/__standin/assets/site.js\"></script></body></html>";
    return html(body);
}

StandinReply CreatorSiteStandin::control(const StandinRequest &request, const QString &host)
{
    // Cuts the 11 characters of "/__standin/": "/__standin/assets/site.css" leaves
    // "assets/site.css", from which mid(7) below takes "site.css".
    const QString name = request.path.mid(11);
    const bool post = request.method == "POST";
    if (name.startsWith(u"assets/")) {
        // Assets are read from the Qt resources built into the program, so no folder on disk is
        // needed. A name that does not end in .css is sent as JavaScript.
        QFile file(QStringLiteral(":/creator-site/") + name.mid(7));
        if (name.contains(u"..") || !file.open(QIODevice::ReadOnly))
            return StandinReply::raw("", 404, "text/plain");
        return StandinReply::raw(file.readAll(), 200,
                                 name.endsWith(u".css") ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8");
    }
    // A POST replaces the whole scenario and merges nothing; pages already loaded keep the one
    // they read.
    if (name == u"scenario")
        return post ? (m_scenario = objectOf(request.body), StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}}))
                    : StandinReply::json(m_scenario);
    if (name == u"state")
        return StandinReply::json(state());
    if (name == u"reset" && post) {
        resetState();
        return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (name == u"image")
        return image(request);
    if (name == u"works")
        return StandinReply::json(m_works);
    if (name == u"batch") {
        // Looks for the batch that holds a work. Batches made by submit() come first; a work from
        // addWork() may be in none of them, so a batch with that single work is put together from
        // its stored batch ID. An unknown work gives an empty works list, not an error.
        const QString work = request.query.queryItemValue(QStringLiteral("work"), QUrl::FullyDecoded);
        for (const QJsonValue &batch : m_batches)
            for (const QJsonValue &w : batch[u"works"].toArray())
                if (w[u"id"].toString() == work)
                    return StandinReply::json(batch.toObject());
        for (const QJsonValue &w : m_works)
            if (w[u"id"].toString() == work)
                return StandinReply::json(QJsonObject{{QStringLiteral("id"), w[u"batch"]}, {QStringLiteral("works"), QJsonArray{w}}});
        return StandinReply::json(QJsonObject{{QStringLiteral("works"), QJsonArray{}}});
    }
    // The calls below take POST only.
    if (!post)
        return StandinReply::raw("", 404, "text/plain");

    const QJsonObject body = objectOf(request.body);
    if (name == u"event") {
        QJsonObject event = body;
        // Taken from the request's header and written over any host in the body, so events from
        // the site and from the look-alike can be told apart.
        event.insert(QStringLiteral("host"), host);
        // A load is kept twice: shortened in m_loads for pageLoads(), and whole in m_events with
        // the others.
        if (event[u"type"].toString() == u"load")
            m_loads.append(QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("path"), event[u"page"]},
                                       {QStringLiteral("href"), event[u"href"]}});
        m_events.append(event);
        emit eventReceived(event);
        return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (name == u"row" || name == u"file") {
        // A row is described by its JSON body. A file's body is the raw bytes, so its form, row,
        // slot and name travel in the query.
        const QString form = name == u"row" ? body[u"form"].toString() : request.query.queryItemValue(QStringLiteral("form"));
        // Another form ID means another upload form, whose numbering may repeat; the old rows are
        // dropped so that the two do not mix. Whichever request comes first, row or file, starts
        // the new form.
        if (form != m_form) {
            m_form = form;
            m_rows = {};
        }
        const QString key = name == u"row" ? QString::number(body[u"row"].toInt())
                                           : request.query.queryItemValue(QStringLiteral("row"));
        QJsonObject row = m_rows.value(key).toObject();
        // Taken out before the row is replaced and put back at the end. Otherwise a title edited
        // after an upload would wipe the row's recorded files.
        QJsonObject files = row.value(u"files").toObject();
        if (name == u"row") {
            QJsonObject fresh = body;
            fresh.remove(QStringLiteral("form"));
            row = fresh;
        } else {
            // The name as the browser gave it (never a local path), with the digest of the bytes received.
            files.insert(request.query.queryItemValue(QStringLiteral("slot")),
                         QJsonObject{{QStringLiteral("name"), request.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded)},
                                     {QStringLiteral("size"), request.body.size()},
                                     {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex())}});
        }
        // Set from the key, so a row that so far exists only through a file has its number too.
        row.insert(QStringLiteral("row"), key.toInt());
        row.insert(QStringLiteral("files"), files);
        m_rows.insert(key, row);
        return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (name == u"submit")
        return submit(body);
    if (name == u"sign") {
        // Keeps the whole posted body as the batch's signature. An unknown batch ID changes
        // nothing and is still answered with ok.
        const QString batchID = body[u"batch"].toString();
        for (qsizetype i = 0; i < m_batches.size(); ++i) {
            QJsonObject batch = m_batches.at(i).toObject();
            if (batch[u"id"].toString() != batchID)
                continue;
            batch.insert(QStringLiteral("signed"), body);
            m_batches.replace(i, batch);
            // The state lives in m_works alone; the entries inside a batch from submit() hold just
            // id and title.
            for (const QJsonValue &w : batch[u"works"].toArray())
                setWorkState(w[u"id"].toString(), QStringLiteral("审核中"));
        }
        return StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (name == u"login") {
        if (body[u"account"].toString() != m_account || body[u"password"].toString() != m_password)
            return StandinReply::json(QJsonObject{{QStringLiteral("ok"), false}});
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // signedIn() looks for this token in later requests, so it must be stored by the time the
        // browser has the cookie. Max-Age is 30 days (30 × 86400 = 2592000 seconds), which lets
        // the cookie outlive a browser restart.
        m_sessions.insert(token);
        StandinReply reply = StandinReply::json(QJsonObject{{QStringLiteral("ok"), true}});
        reply.headers.append({"Set-Cookie", "hv_site_session=" + token + "; Path=/; HttpOnly; Max-Age=2592000"});
        return reply;
    }
    return StandinReply::raw("", 404, "text/plain");
}

StandinReply CreatorSiteStandin::submit(const QJsonObject &body)
{
    const QString batchID = QStringLiteral("batch-%1").arg(m_nextBatch++);
    QJsonArray works;
    QJsonArray rows;
    for (const QJsonValue &submitted : body[u"rows"].toArray()) {
        const QString key = QString::number(submitted[u"row"].toInt());
        QJsonObject row = submitted.toObject();
        // The files came earlier in requests of their own, so they are joined by row number from
        // m_rows. A row the site never recorded gets no "files" entry, as inserting an undefined
        // value removes the key.
        row.insert(QStringLiteral("files"), m_rows.value(key)[u"files"]);
        rows.append(row);
        const QString id = QString::number(m_nextWork++);
        const QString title = row[u"title"].toString().trimmed();
        addWork(id, title, QStringLiteral("待授权"), batchID);
        works.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}});
    }
    const QJsonObject batch{{QStringLiteral("id"), batchID}, {QStringLiteral("rows"), rows}, {QStringLiteral("works"), works}};
    m_batches.append(batch);
    // Sent once the batch and its works are stored, so a directly connected slot can already read
    // them or call setWorkState(). The reply is built from the local batch and does not show such
    // changes.
    emit batchMade(batch);
    return StandinReply::json(batch);
}

StandinReply CreatorSiteStandin::image(const StandinRequest &request) const
{
    // A missing or non-numeric size reads as 0 and becomes 1; 5000 becomes 2000.
    const int size = std::clamp(request.query.queryItemValue(QStringLiteral("size")).toInt(), 1, 2000);
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(QColor(0x2a, 0x6f, 0x97));
    QPainter painter(&picture);
    // With size 100 this covers the top-left 50 by 50 pixels; with size 1 the half is 0 and the
    // picture keeps one colour.
    painter.fillRect(QRect(0, 0, size / 2, size / 2), QColor(0xf2, 0xa5, 0x41));
    // Ends painting before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    StandinReply reply = StandinReply::raw(bytes, 200, "image/png");
    reply.delayMs = std::clamp(request.query.queryItemValue(QStringLiteral("delay")).toInt(), 0, 10000);
    return reply;
}

} // namespace hv::test
