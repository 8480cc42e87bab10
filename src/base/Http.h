#pragma once

#include "base/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QJsonObject;
class QNetworkAccessManager;
class QObject;

// The one way this program makes an HTTP call. Every peer (the maker's service, Kugou, downloads,
// the browser's DevTools endpoints) goes through send(), so the rules hold everywhere:
// - a transfer time-out on every request (the default below when the caller sets none);
// - cancelling the token aborts the reply;
// - no cookie jar: nothing one answer sets is replayed to anyone;
// - loopback addresses are always reached directly, never through a proxy;
// - a request that carries credentials (Authorization or Cookie header, user info in the address)
//   or a body (a 307 or 308 sends it again, a password with it) follows no redirect that changes
//   scheme, host or port; no request follows https to http.
namespace hv::http {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds defaultTimeout = 60s;

struct Request
{
    QNetworkRequest request; // address, headers and the transfer time-out (Qt's, in real time)
    QByteArray method = "GET";
    QByteArray body;
    // When set, the body goes here piece by piece instead of into Answer::body; returning false
    // stops the transfer (Answer::stopped).
    std::function<bool(const QByteArray &)> sink;
    // A bound of the whole transfer in clock time, beside Qt's inactivity time-out.
    std::optional<std::chrono::milliseconds> limit;

    Request() = default;
    Request(const QUrl &url, std::chrono::milliseconds timeout);

    void setTimeout(std::chrono::milliseconds timeout);
    void setHeader(const QByteArray &name, const QByteArray &value) { request.setRawHeader(name, value); }
    // POST with a compact JSON body and "Content-Type: application/json".
    void setJsonBody(const QJsonObject &object);
    bool carriesCredentials() const;
};

// What came back. A transport failure (no connection, TLS, time-out, an answer cut short) sets
// error; an HTTP answer of any status, complete, leaves error at NoError.
struct Answer
{
    int status = 0; // 0 when no HTTP answer arrived
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
    bool stopped = false;         // the sink refused more
    QUrl refusedRedirect;         // a redirect that was not followed; status is the 3xx then

    bool transportFailed() const { return error != QNetworkReply::NoError; }
    bool isSuccess() const { return !transportFailed() && status >= 200 && status <= 299; }
    // The value of a header (case-insensitive name), or empty.
    QByteArray header(const QByteArray &name) const;
    // The media type of "Content-Type", lower case, without parameters.
    QString mediaType() const;
};

// A manager set up by the rules above. Each long-lived owner may keep its own; shared() serves the rest.
std::unique_ptr<QNetworkAccessManager> makeManager(QObject *parent = nullptr);
QNetworkAccessManager &shared();

// Sends the request and waits for the whole answer. Throws CancelledError when the token was
// cancelled (the reply is aborted); every other outcome is in the answer.
QCoro::Task<Answer> send(QNetworkAccessManager &manager, Request request, CancelToken token = {});
QCoro::Task<Answer> send(Request request, CancelToken token = {});

// Whether a host is this machine (localhost or a loopback address).
bool isLoopbackHost(const QString &host);

} // namespace hv::http
