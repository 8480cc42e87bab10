#pragma once

#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QUrl>

namespace hv::test {

// The release creator site as a peer on 127.0.0.1: its upload, works, artist, login and e-sign pages,
// served by Host ("fanqie.test" and the look-alike "other.test" show the site, "esign.test" the e-sign
// pages, each with or without "www."). Pages read the scenario at load from /__standin/scenario and post
// what they receive (rows, files, presses, choices, signatures) back; /__standin/state shows it.
class CreatorSiteStandin : public QObject
{
    Q_OBJECT
public:
    explicit CreatorSiteStandin(QObject *parent = nullptr);

    static constexpr auto siteHost = "fanqie.test";
    static constexpr auto esignHost = "esign.test";
    static constexpr auto lookAlikeHost = "other.test";

    quint16 port() const { return m_server.port(); }
    // http://www.fanqie.test:<port><path>, or on another host.
    QUrl url(const QString &path, const QString &host = QStringLiteral("www.fanqie.test")) const;
    QUrl controlUrl(const QString &name) const; // on 127.0.0.1

    // The scenario the pages read at load; keys are documented in creator_site/site.js by use.
    void setScenario(const QJsonObject &scenario) { m_scenario = scenario; }
    void setScenarioValue(const QString &key, const QJsonValue &value) { m_scenario.insert(key, value); }
    QJsonObject scenario() const { return m_scenario; }

    // What the site received: loads, rows of the current form (title, credit ids, producer tags, AI
    // choice, files with name, size and SHA-256), events in order, batches and works.
    QJsonObject state() const;
    QJsonArray events(const QString &type = {}) const;
    QJsonObject row(int n) const { return m_rows.value(QString::number(n)).toObject(); }
    QJsonArray batches() const { return m_batches; }
    QJsonArray works() const { return m_works; }
    int pageLoads(const QString &path) const;
    void resetState();

    // Works the list shows besides those created by submissions.
    void addWork(const QString &id, const QString &title, const QString &state, const QString &batch = {});
    void setWorkState(const QString &id, const QString &state);

    // With a login required, site pages without a session cookie go to the login page.
    void setRequireLogin(bool on) { m_requireLogin = on; }
    void setCredentials(const QString &account, const QString &password);
    bool hasSession() const { return !m_sessions.isEmpty(); }

    // The demo program's state between runs: sessions, batches and works.
    QJsonObject savedState() const;
    void restoreSavedState(const QJsonObject &state);

    // Declared uploads above this size are refused (413) before their bodies are read.
    void setMaxUploadBytes(qint64 bytes) { m_server.setMaxBodyBytes(bytes); }

    StandinServer &server() { return m_server; }

signals:
    void eventReceived(const QJsonObject &event);
    // The site has just made a batch of the submitted rows (its works now 待授权), before it answers.
    void batchMade(const QJsonObject &batch);

private:
    StandinReply answer(const StandinRequest &request);
    StandinReply control(const StandinRequest &request, const QString &host);
    StandinReply page(const StandinRequest &request, const QString &host);
    StandinReply submit(const QJsonObject &body);
    StandinReply image(const StandinRequest &request) const;
    bool signedIn(const StandinRequest &request) const;

    StandinServer m_server;
    QJsonObject m_scenario;
    QJsonArray m_loads;
    QJsonArray m_events;
    QString m_form;       // the page id of the upload form rows belong to
    QJsonObject m_rows;   // row number → row
    QJsonArray m_batches; // {id, rows, works}
    QJsonArray m_works;   // {id, title, state, batch}
    qint64 m_nextWork = 730000000001;
    int m_nextBatch = 1;
    bool m_requireLogin = false;
    QString m_account = QStringLiteral("13800000000");
    QString m_password = QStringLiteral("demo-password");
    QSet<QByteArray> m_sessions;
};

} // namespace hv::test
