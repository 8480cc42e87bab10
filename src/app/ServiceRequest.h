#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>

namespace hv {

// A request to the maker's service: Qt's request plus the method and body it goes with.
struct ServiceRequest
{
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;

    // POST with a JSON body; also sets "Content-Type" to "application/json".
    void setJsonBody(const QJsonObject &object);
};

// Plain http is accepted only for loopback peers (the local stand-in); anything else must be https.
bool isAcceptableServiceBase(const QUrl &base);

} // namespace hv
