#pragma once

// Small pages of a test's own, served on 127.0.0.1 for page-script tests in Chromium.

#include "StandinServer.h"

namespace hv::test {

// Serves one page, whose HTML a test sets, at every path of 127.0.0.1:<port>.
class PageServer
{
public:
    PageServer()
    {
        m_server.route(QStringLiteral("GET /*"), [this](const StandinRequest &) {
            return StandinReply::raw(m_html.toUtf8(), 200, "text/html; charset=utf-8");
        });
    }
    void setHtml(const QString &html) { m_html = html; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path); }

private:
    StandinServer m_server;
    QString m_html;
};

} // namespace hv::test
