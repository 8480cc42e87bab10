#pragma once

#include "TestSupport.h"
#include "base/Settings.h"
#include "release/model/FanqieUploadManager.h"

#include <QDir>
#include <QHash>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>

namespace hv::test {

// A web view that records what it was asked to show.
class CountingWebView final : public ReleaseWebView
{
public:
    explicit CountingWebView(QString accountID) : m_accountID(std::move(accountID)) {}
    QString accountID() const override { return m_accountID; }
    void loadHtml(const QString &html) override { pages << html; }
    bool hasURL() const override { return url; }
    QStringList pages;
    bool url = false;

private:
    QString m_accountID;
};

// A Chrome session that answers each evaluation from a script of answers, in order; an answer holding
// an exception pointer throws it. Records the expressions it was sent.
class ScriptedSession final : public ChromeSession
{
public:
    using Answer = std::function<std::optional<QJsonValue>()>;
    explicit ScriptedSession(QString id) : m_id(std::move(id)) {}
    QString accountID() const override { return m_id; }
    QCoro::Task<std::optional<QJsonValue>> evaluate(QString script, std::chrono::milliseconds timeout,
                                                    CancelToken) override
    {
        scripts << script;
        timeouts << timeout;
        if (answers.isEmpty())
            co_return std::nullopt;
        const Answer answer = answers.takeFirst();
        co_return answer();
    }
    QCoro::Task<> newUploadPage(QUrl) override { co_return; }
    QCoro::Task<bool> selectBatchPage(QStringList, std::optional<QString>) override { co_return false; }
    QCoro::Task<bool> resumeSigningPage() override { co_return false; }
    QCoro::Task<> navigate(QUrl) override { co_return; }
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<> show() override { co_return; }
    QCoro::Task<> closeCurrentUploadPage() override { co_return; }
    QCoro::Task<> closeBrowser() override { co_return; }
    void disconnect() override { ++disconnects; }
    QCoro::Task<> beginSigningObservation() override { co_return; }
    QCoro::Task<bool> electronicSignPageReady() override { co_return false; }
    QCoro::Task<> closeNewElectronicSignPages() override { co_return; }
    QCoro::Task<> attach(QString file, int, QString, bool, CancelToken) override
    {
        attached << file;
        co_return;
    }
    QStringList attached;

    void answer(const QJsonValue &value) { answers << [value] { return std::optional<QJsonValue>(value); }; }
    void fail(const QString &text)
    {
        answers << [text]() -> std::optional<QJsonValue> { throw ChromeSessionFailure::ofMessage(text); };
    }

    QList<Answer> answers;
    QStringList scripts;
    QList<std::chrono::milliseconds> timeouts;
    int disconnects = 0;

private:
    QString m_id;
};

// An isolated home with the release side's stored files, and a manager made over them.
struct ReleaseFixture
{
    IsolatedHome home;
    QStringList viewsMade;
    // Folders the manager asked the desktop to show.
    QStringList openedFolders;

    QString folder() const { return home.dataHome() + QStringLiteral("/澜禾音乐"); }
    QString jobsFile() const { return folder() + QStringLiteral("/fanqie-upload-jobs.json"); }
    QString receiptsFile() const { return folder() + QStringLiteral("/release-receipts.json"); }

    void storeAccounts(const FanqieAccountList &accounts, const QString &selected = {})
    {
        Settings s;
        s.setData(QStringLiteral("fanqieAccounts"), encodeFanqieAccounts(accounts));
        if (!selected.isEmpty())
            s.setString(QStringLiteral("fanqieSelectedAccountID"), selected);
    }
    void storeJobs(const FanqieUploadJobList &jobs) { writeFile(jobsFile(), encodeFanqieUploadJobs(jobs)); }
    std::optional<QByteArray> storedAccounts() const { return Settings().data(QStringLiteral("fanqieAccounts")); }

    QHash<QString, std::shared_ptr<ScriptedSession>> sessions;
    // The session an account's Chrome will have (made on first use by the manager too).
    ScriptedSession &session(const QString &accountID)
    {
        auto &s = sessions[accountID];
        if (!s)
            s = std::make_shared<ScriptedSession>(accountID);
        return *s;
    }

    std::unique_ptr<FanqieUploadManager> start()
    {
        FanqieUploadManager::Factories f;
        f.webView = [this](const QString &id) {
            viewsMade << id;
            return std::make_shared<CountingWebView>(id);
        };
        f.chromeSession = [this](const QString &id) {
            session(id);
            return sessions.value(id);
        };
        f.openFolder = [this](const QString &folder) { openedFolders << folder; };
        return std::make_unique<FanqieUploadManager>(f);
    }
};

inline FanqieAccount account(const QString &id, const QString &label = QStringLiteral("番茄账号 1"))
{
    FanqieAccount a = FanqieAccount::make(1);
    a.id = id;
    a.label = label;
    return a;
}

inline FanqieUploadJob releaseJob(const QString &account, const QString &record, qint64 version,
                                  const QString &state = QStringLiteral("待上传"))
{
    FanqieUploadJob j;
    j.id = account + u'-' + record + u'-' + QString::number(version);
    j.accountID = account;
    j.recordID = record;
    j.version = version;
    j.title = QStringLiteral("晴天");
    j.baseTitle = QStringLiteral("晴天");
    j.namingSuffix = version == 0 ? QString() : QStringLiteral("DJ版");
    if (version != 0)
        j.title = QStringLiteral("晴天（DJ版）");
    j.audioPath = QStringLiteral("/nonexistent/") + record + QStringLiteral("/a.mp3");
    j.lyrics = QStringLiteral("歌词");
    j.state = state;
    j.detail = QStringLiteral("原说明");
    return j;
}

} // namespace hv::test
