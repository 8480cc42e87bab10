#pragma once

#include "StandinServer.h"
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/browser/ChromeUploadSession.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>
#include <csignal>
#include <memory>

namespace hv::test {

// Real headless Chromium through the wrapper script, and a page server that answers every path of
// the test hosts with the page its "page" query names. Every browser a test starts is ended by
// Browser.close and then by its pid.
class ChromiumFixture
{
public:
    ChromiumFixture()
    {
        Settings().setString(QStringLiteral("chromiumPath"),
                             QStringLiteral(HV_TEST_SOURCE_DIR "/../scripts/chromium-wrapper"));
        pages.route(QStringLiteral("GET /*"), [this](const StandinRequest &request) {
            const QString name = request.query.queryItemValue(QStringLiteral("page"));
            return StandinReply::raw(html.value(name, QByteArrayLiteral("<html><body>站点</body></html>")), 200,
                                     "text/html; charset=utf-8");
        });
        site.scheme = QStringLiteral("http");
        site.host = QStringLiteral("fanqie.test");
        site.port = pages.port();
        site.esignHost = QStringLiteral("esign.test");
    }

    ~ChromiumFixture()
    {
        for (const auto &session : sessions)
            if (session)
                await(session->closeBrowser(), 10000);
        for (qint64 pid : std::as_const(pids)) {
            QDeadlineTimer gone(10000);
            while (QFile::exists(QStringLiteral("/proc/%1").arg(pid)) && !gone.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    ChromeUploadSession *session(const QString &accountID)
    {
        auto *s = new ChromeUploadSession(accountID, site);
        sessions.emplace_back(s);
        return s;
    }
    // Call after a step that may have launched a browser.
    void track(ChromeUploadSession *s)
    {
        if (s->processID())
            pids.insert(*s->processID());
    }

    QUrl page(const QString &path, const QString &name = {}, const QString &host = QStringLiteral("www.fanqie.test")) const
    {
        QUrl url(QStringLiteral("http://%1:%2%3").arg(host).arg(pages.port()).arg(path));
        if (!name.isEmpty())
            url.setQuery(QStringLiteral("page=") + name);
        return url;
    }

    StandinServer pages;
    QHash<QString, QByteArray> html;
    ReleaseSite site;
    std::vector<std::unique_ptr<ChromeUploadSession>> sessions;
    QSet<qint64> pids;
};

} // namespace hv::test
